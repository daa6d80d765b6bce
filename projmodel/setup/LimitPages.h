// The axis limit and ramp pages of the setup branch: position, velocity,
// acceleration, torque and (for the option-module family, in place of
// torque) current. Each page carries a tab control with an "Online" tab,
// shown only while online, and an "Assignments" tab with the page's part of
// the wiring, present only while the user application shows assignments.
// The five pages are one class told apart by a table of what differs.
#pragma once
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

class vmLimitPage : public SetupPage {
public:
    enum Kind { Position, Velocity, Acceleration, Torque, Current };
    static constexpr UINT kTab = 44001;

    vmLimitPage(Kind kind, UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmLimitPage() override;

    Kind GetKind() const { return m_kind; }
    // The page's dialog and its Online tab dialog (0: none) for a registry
    // type and revision; `acceleration4234`: the registry has
    // MotorAxis.AutoCalcRampsEnable.
    static UINT PageDialog(Kind kind, int rev, bool acceleration4234);
    static UINT OnlineDialog(Kind kind, int type, int rev);
    static uint16_t CompleteMask(Kind kind);
    const setup::SubDialogMask& Mask() const { return m_mask; }

    int DisplayDialog(UINT instance) override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

private:
    bool Claims(UINT controlId) const;
    uint16_t OnlineBit() const { return m_kind == Velocity ? 2 : 8; }

    Kind m_kind;
    bool m_onlineTab = false;  // the module has the Online tab's template
    setup::SubDialogMask m_mask;
    setup::AssignmentsTab m_assignments;
};

// The five nodes: caption, print table and page differ.
class UApp3LimitNode : public SetupNode {
public:
    UApp3LimitNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, vmLimitPage::Kind kind);
    ~UApp3LimitNode() override;

protected:
    void PrintRows(PrintJob* job) override;

private:
    vmLimitPage::Kind m_kind;
};

class UApp3Position : public UApp3LimitNode {
public:
    UApp3Position(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3LimitNode(u, v, r, vmLimitPage::Position) {}
};
class UApp3Velocity : public UApp3LimitNode {
public:
    UApp3Velocity(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3LimitNode(u, v, r, vmLimitPage::Velocity) {}
};
class UApp3Acceleration : public UApp3LimitNode {
public:
    UApp3Acceleration(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3LimitNode(u, v, r, vmLimitPage::Acceleration) {}
};
class UApp3Torque : public UApp3LimitNode {
public:
    UApp3Torque(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3LimitNode(u, v, r, vmLimitPage::Torque) {}
};
class UApp3Current : public UApp3LimitNode {
public:
    UApp3Current(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3LimitNode(u, v, r, vmLimitPage::Current) {}
};
