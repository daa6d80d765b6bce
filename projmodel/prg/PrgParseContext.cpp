/*
 * Collects token text in a fixed buffer without a terminator and reports errors and statement
 * positions to the node.
 */
#include "projmodel/prg/PrgParseContext.h"

#include "projmodel/prg/IPrgProgramNode.h"

void PrgParseContext::PushToken(char c) {
    if (m_tokenLength >= kTokenTextSize) {
        ErrorHook("Internal Error: Parser Character Stack Overflow");
        return;
    }
    m_token[m_tokenLength++] = c;
}

void PrgParseContext::ErrorHook(const std::string& text) {
    // The engine sets code 2 before calling here, so it stays 2; an action's error turns 0 into 5.
    if (CompilingKind() && exitCode == PRG_RUNNING) exitCode = PRG_SEMANTIC_ERROR;
    if (m_node) {
        m_node->SetLineError(TRUE);
        m_node->SetLineMessage(text);
    }
}

void PrgParseContext::LineHook(int position) {
    if (CompilingKind() && m_node) m_node->GetInstrMsg(line, position);
}
