/*
 * Turns block type numbers into names and gathers the Case values of a Switch, where a linear
 * search by scaled value keeps each one unique.
 */
#include "projmodel/prg/PrgBreak.h"

bool PrgBreak::GetTypeName(int type, const char*& name) {
    static const char* const kNames[] = {"none", "ForCount", "DoWhile", "DoLoop", "Switch", "For<var>"};
    if (type < 0 || type > 5) {
        name = "unknown";
        return false;
    }
    name = kNames[type];
    return true;
}

bool PrgBreak::AddCaseValue(Kor3FLOAT value) {
    for (const Kor3FLOAT& v : m_caseValues)
        if (v.Value() == value.Value()) return false;
    m_caseValues.push_back(value);
    return true;
}
