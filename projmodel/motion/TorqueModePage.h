// Torque mode: the axis runs under a commanded torque, optionally bounded by
// a velocity limit with its own ramps and a hysteresis. The page edits the
// settings, shows six state lamps (CalcOnlineTorqueMode) and an Online tab,
// and activates torque mode on the device while its button is held, with
// the same fail-safe end as the gear's button: it is live only online, and
// whatever ends the hold writes TorqueMode.SerialActivate = 0.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/motion/MotionSettingsNode.h"

#include <memory>

class PressAndHold;

class vmTorqueMode : public MotionSettingsPage {
public:
    static constexpr UINT kDialog = 4279, kTab = 44001, kActivate = 44825, kAccelEnable = 42765,
                          kDecelEnable = 42776, kVelocityLimitEnable = 42793;

    vmTorqueMode(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmTorqueMode() override;

    static UINT OnlineDialog(int type);

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftButtonDown(UINT controlId, DWORD item) override;
    int LeftButtonUp(UINT controlId, DWORD item) override;
    // The stop key (Pause, Ctrl+Break) ends what the page holds.
    int StopImmediateCommand() override;
    int _FirstChangeMapping(UINT controlId) override;

    // The enabled and shown states of the velocity limit, ramp and hysteresis controls.
    void UpdateTorqueModeControls();
    const PressAndHold& Hold() const { return *m_hold; }

private:
    void ClearLamps();
    CalcOnlineTorqueMode m_indicators;
    static bool ActivateFlag(int command, RegistryIdType address[5]);
    std::unique_ptr<PressAndHold> m_hold;
};

class UApp3TorqueMode : public MotionSettingsNode {
public:
    static constexpr UINT kCaption = 19074;
    UApp3TorqueMode(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
