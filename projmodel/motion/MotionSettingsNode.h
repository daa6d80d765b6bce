// The node of a single motion object whose page edits its settings (gearing,
// torque mode, virtual master): the tree item of the setup nodes, and a
// print group of title and value lines under its own print-option bit,
// optionally on a page of its own.
#pragma once
#include "projmodel/setup/SetupNode.h"

#include <utility>
#include <vector>

class IViewkit;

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

// The page of such a node whose held buttons drive the device online: its
// rows flow in two columns above the tab control `tab`, whose first tab,
// Online, shows only while the page polls its lamps.
class MotionSettingsPage : public SetupPage {
public:
    int SetSize(UINT dialogId, RECT& area) override;
    bool IsIndicatorPolling() const { return m_polling; }

protected:
    MotionSettingsPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, UINT tab);
    // Shows and enables the Online tab as the page polls.
    void ShowOnlineTab();
    // The value of a held button: its flag `parameter` of `object` in the
    // project (0 when the registry has none), a whole number.
    int ReadFlag(RegistryIdType object, RegistryIdType parameter, AttributeIdEnum attribute, TqlVariant& value);

    bool m_polling = false;
    bool m_onlineTab = false;

private:
    UINT m_tab;
};
