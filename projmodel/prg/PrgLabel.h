// A label of a program: a user label (Label statement) or a system label
// (the end of a block). Numbered 1 upward in order of creation; its
// position is found by the label pass.
#pragma once
#include <set>

class IPrgProgramNode;

class PrgLabel {
public:
    PrgLabel(int number, bool defined, bool system) : m_number(number), m_defined(defined), m_system(system) {}

    int GetNumber() const { return m_number; }
    bool IsDefined() const { return m_defined; }
    bool IsSystem() const { return m_system; }
    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }

    // Defining a label forgets the GoTo lines that waited for it.
    void SetDefined(bool flag);
    // Remembers a GoTo line while the label is not defined.
    void AddGotoLine(int line);
    // "Error: No Label found for this GoTo" on each waiting GoTo line.
    void ReportUndefined(IPrgProgramNode& node) const;

private:
    int m_number;
    bool m_defined;
    bool m_system;
    int m_position = -1;
    std::set<int> m_gotoLines;
};
