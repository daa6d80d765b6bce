// The selector: how many select lines choose among 2^n outputs, and the
// selector's part of the wiring on the page's "Assignments" tab.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/io/WiringLists.h"

class vmSelector : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4047;
    static constexpr UINT kLines = 42156;  // the number of select lines (control-table entry of SelectLinesUsed)
    static constexpr UINT kTab = 44001;
    static constexpr int kGroup = 9;
    static constexpr RegistryIdType kSelector = 20492, kSelectInstance = 39167, kSelectionInstance = 45311;
    // The number of lines the selector's counter keeps its select-line and
    // selection instances at (Selector.LinesUsed).
    static constexpr RegistryIdType kLinesKept = 0x2546;
    static constexpr const char* kOnlineMessage = "You can not change the number of instances while online";
    static constexpr const char* kLoseWiresQuestion =
        "You are reducing the number of selector lines, and some of the lines are currently wired.\n\nDo you want "
        "to continue reducing the selector lines, and delete their associated wires?";

    vmSelector(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmSelector() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;

    // Whether going down from the page's count to `lines` would delete wires.
    int WouldLoseWires(long lines);
    long LineCount() const { return m_lines; }
    io::WiringLists& Lists() { return m_lists; }

private:
    // The wired state of instances [from, to) of the group's branch in one tree.
    bool AnyWired(bool destination, long from, long to);
    io::WiringLists m_lists;
    long m_lines = 0;
};

class UApp3Selector : public io::IoNode {
public:
    static constexpr UINT kCaption = 19012;
    UApp3Selector(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Selector() override;
};
