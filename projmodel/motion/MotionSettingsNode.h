// The node of a single motion object whose page edits its settings (gearing,
// torque mode, virtual master): the tree item of the setup nodes, and a
// print group of title and value lines under its own print-option bit,
// optionally on a page of its own.
#pragma once
#include "projmodel/setup/SetupNode.h"

#include <utility>
#include <vector>

class MotionSettingsNode : public SetupNode {
public:
    // One printed parameter: its address and the stops of its title and value.
    struct Row {
        RegistryIdType object, parameter;
        short titleStop, valueStop;
    };

    void Print(PrintJob* job) override;

protected:
    MotionSettingsNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image,
                       UINT helpDialog, DWORD printBit, bool newPage, std::vector<int> stops, std::vector<Row> rows);

private:
    DWORD m_printBit;
    bool m_newPage;
    std::vector<int> m_stops;
    std::vector<Row> m_rows;
};
