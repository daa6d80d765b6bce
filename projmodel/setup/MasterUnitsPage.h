// The master (follower) encoder input of a device: where the master position
// comes from, its polarity and interpretation, the master position set-up,
// the master distance, velocity and acceleration units and the master
// position filter. A module or custom source variable is typed as a dotted
// name or dragged from the variables pop-up.
#pragma once
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

#include <memory>
#include <string>

class PrgWndCtrl;
class UApp3MasterUnits;

class vmMasterUnits : public SetupPage {
public:
    static constexpr UINT kTab = 44001, kPopupButton = 44700, kModuleSource = 41572, kCustomSource = 41536;

    vmMasterUnits(UINT dialogId, UApp3MasterUnits* node, CSoftView* view, HINSTANCE resources);
    ~vmMasterUnits() override;

    static UINT DialogFor(int type, int rev, UINT kept);
    static UINT OnlineDialog(int type, int rev);
    // The source selection that names the virtual master (-1: none) and the
    // one that makes the master input position-only, by registry type.
    static long VirtualMasterSelection(int type);
    static long PositionOnlySelection(int type);

    int DisplayDialog(UINT instance) override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

    // The dotted name the address variable points to ("Unknown Variable"
    // without a target); false when it cannot be read.
    bool SourceName(std::string& name) const;
    // Points the address variable at a dotted name; false (after a message)
    // when the registry refuses it.
    bool AssignSource(const std::string& name);

private:
    RegistryIdType SourceParameter() const;
    void ApplyVirtualMasterRule();
    void ApplySourceRules(int type, long selection);
    void ApplyDualLoopRule(int type);
    UApp3MasterUnits* m_masterNode;
    setup::SubDialogMask m_mask{15};
    setup::AssignmentsTab m_assignments;
    bool m_onlineTab = false;
};

class UApp3MasterUnits : public SetupNode {
public:
    static constexpr UINT kCaption = 19002;
    UApp3MasterUnits(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3MasterUnits() override;
    PrgWndCtrl& PopUps() { return *m_popups; }

protected:
    void PrintRows(PrintJob* job) override;

private:
    std::unique_ptr<PrgWndCtrl> m_popups;
};
