// A block context of the code generator (For Count, Do While, Switch,
// For <variable>): its type, the number of its end label and, for a
// Switch, the values of its Case statements.
#pragma once
#include <vector>

#include "projmodel/prg/Kor3FLOAT.h"

class PrgBreak {
public:
    enum Type { None = 0, ForCount = 1, DoWhile = 2, DoLoop = 3, Switch = 4, ForVar = 5 };

    PrgBreak(int type, int label) : m_type(type), m_label(label) {}

    int GetType() const { return m_type; }
    int GetLabel() const { return m_label; }
    // "none", "ForCount", ... ; "unknown" and FALSE for any other type.
    static bool GetTypeName(int type, const char*& name);
    // Refuses a value equal to an earlier one after scaling (1 and 1.0).
    bool AddCaseValue(Kor3FLOAT value);

private:
    int m_type;
    int m_label;
    std::vector<Kor3FLOAT> m_caseValues;
};
