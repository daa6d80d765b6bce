// The node and page bases of the setup branch's pairs. A node holds its
// caption (a string of the family module), tree image, help id and type id,
// owns its page, and prints its group into the project report when the
// setup print section is chosen; its page reads the registry type, revision
// and online state the rules of every setup page depend on.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

#include <initializer_list>
#include <vector>

class SetupNode : public UAppNodeBase {
public:
    ~SetupNode() override;
    int _Initialize() override;
    // The node's own group (setup print section, bit 0), then the children.
    void Print(PrintJob* job) override;

    int RegistryType() const;
    int ModuleRev() const;

protected:
    // helpDialog 0: the node has no help id of its own.
    SetupNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image,
              UINT helpDialog);
    // The rows under the section header; the tab stops are set already.
    virtual void PrintRows(PrintJob*) {}
    void SetTabStops(std::vector<int> stops) { m_tabStops = std::move(stops); }
    void SetFooter(bool footer) { m_footer = footer; }
    void SetHelpDialog(UINT dialog) { m_helpDialog = dialog; }

    // Print-table rows (AddParameter is the node base's): a heading line,
    // the end of a table.
    static void AddHeading(std::vector<tagPrintColumn>& rows, const char* text, short stop = 0);
    void PrintTable(PrintJob* job, std::vector<tagPrintColumn> rows);

private:
    UINT m_caption;
    int m_image;
    UINT m_helpDialog;
    bool m_footer = true;
    std::vector<int> m_tabStops;
};

class SetupPage : public BaseViewManager {
public:
    using BaseViewManager::BaseViewManager;

    int RegistryType() const;
    int ModuleRev() const;
    // The user application's online state (1 online).
    UINT Online() const;
    int ShowsAssignments() const;
    // Fills the page's tab control: the container, the Online tab from the
    // dialog online when the module holds its template (0: none), and the
    // Assignments tab from the dialog assignments (0: none) with the tab
    // context given. True when the Online tab was loaded.
    bool LoadOnlineTab(IViewkit* control, UINT online, UINT assignments = 0, UINT assignmentsContext = 0);
    // Enables (and shows, with show) each control to the condition.
    void EnableAll(std::initializer_list<UINT> ids, bool on);
    void ShowAll(std::initializer_list<UINT> ids, bool on);
    // Sizes a control to the area less a 5-pixel margin at the right and
    // bottom, its top-left corner kept; 0 without the control.
    int StretchControl(UINT id, const RECT& area);
    static constexpr int kMinStretched = 200;  // pixels a stretched control keeps at least
};
