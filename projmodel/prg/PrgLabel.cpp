/*
 * Keeps the GoTo lines waiting for a label in a set, so a line with several of them is reported
 * once.
 */
#include "projmodel/prg/PrgLabel.h"

#include "projmodel/prg/IPrgProgramNode.h"

void PrgLabel::SetDefined(bool flag) {
    m_defined = flag;
    if (flag) m_gotoLines.clear();
}

void PrgLabel::AddGotoLine(int line) {
    if (!m_defined) m_gotoLines.insert(line);
}

void PrgLabel::ReportUndefined(IPrgProgramNode& node) const {
    if (m_defined) return;
    for (int line : m_gotoLines) node.MarkLineError(line, "Error: No Label found for this GoTo");
}
