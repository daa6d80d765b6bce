// Gearing: the axis follows a master at a ratio (or, from interface revision
// 33, at a scale of numerator and denominator) with optional ramps. The
// page edits the settings, shows an Online tab and the gear's wiring, and
// activates the gear on the device while its button is held: the press
// writes Gear.SerialActivate = 1, whatever ends the hold (the button let go,
// the capture lost, the page left or rebuilt, the line gone) writes 0, and
// the button is live only while online.
#pragma once
#include "projmodel/motion/MotionSettingsNode.h"
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

#include <memory>

class PressAndHold;

class vmGear : public SetupPage {
public:
    static constexpr UINT kTab = 44001, kActivate = 44097, kActivateAlt = 44098, kAccelEnable = 41083,
                          kDecelEnable = 41096, kUseScale = 41136;
    static constexpr int kWiringGroup = 30;

    vmGear(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmGear() override;

    // The main dialog of a module interface revision.
    static UINT DialogFor(int rev);
    // The Online tab's dialog of a registry type and revision.
    static UINT OnlineDialog(int type, int rev);

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftButtonDown(UINT controlId, DWORD item) override;
    int LeftButtonUp(UINT controlId, DWORD item) override;
    // The stop key (Pause, Ctrl+Break) ends what the page holds.
    int StopImmediateCommand() override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    const PressAndHold& Hold() const { return *m_hold; }
    bool OnlineComplete() const { return m_mask.Complete(); }

private:
    static bool ActivateFlag(int command, RegistryIdType address[5]);
    std::unique_ptr<PressAndHold> m_hold;
    setup::SubDialogMask m_mask{0xF};
    setup::AssignmentsTab m_assignments;
    bool m_onlineTab = false;
};

class UApp3Gear : public MotionSettingsNode {
public:
    static constexpr UINT kCaption = 19033, kDialog = 4114;
    UApp3Gear(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
