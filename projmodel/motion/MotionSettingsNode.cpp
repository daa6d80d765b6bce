#include "projmodel/motion/MotionSettingsNode.h"

#include "appframe/PrintJob.h"
#include "projmodel/CUApp.h"

MotionSettingsNode::MotionSettingsNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id,
                                       UINT caption, int image, UINT helpDialog, DWORD printBit, bool newPage,
                                       std::vector<int> stops, std::vector<Row> rows)
    : SetupNode(uapp, view, resources, id, caption, image, helpDialog), m_printBit(printBit), m_newPage(newPage),
      m_stops(std::move(stops)), m_rows(std::move(rows)) {}

void MotionSettingsNode::Print(PrintJob* job) {
    if (job && m_pUApp && (m_pUApp->GetPrintOptions() & m_printBit)) {
        if (m_newPage) job->CreateNewPage();
        job->AddLineAtCP(nullptr, 0, nullptr);
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = m_stops;
        std::vector<tagPrintColumn> table;
        for (const Row& r : m_rows) AddParameter(table, {r.object, r.parameter}, r.titleStop, r.valueStop);
        PrintTable(job, std::move(table));
    }
    UAppNodeBase::Print(job);
}
