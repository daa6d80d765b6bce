// The virtual master: a master position the device generates itself, which
// gearing and cams can follow. The page edits its settings (hidden while the
// virtual master is disabled) and drives it while online: initiate, jog
// minus and plus while a button is held, and stop while "Stop" is held.
// Each hold writes its serial flag (SerialMinus, SerialPlus, SerialStop) to
// 1 on the press and back to 0 on whatever ends it (button up, capture lost,
// page left or rebuilt, line gone); pressing the other jog button while one
// is held writes the old direction's 0 before the new one's 1.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/motion/MotionSettingsNode.h"

#include <memory>

class PressAndHold;

class vmVirtualMaster : public MotionSettingsPage {
public:
    static constexpr UINT kDialog = 4281, kTab = 44001, kEnable = 43039, kInitiate = 44096, kMinus = 44097,
                          kPlus = 44098, kStop = 44867;
    // Jog commands (the jog state of the page): 1 minus, 2 plus.
    enum Jog { kStopped = 0, kJogMinus = 1, kJogPlus = 2 };

    vmVirtualMaster(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmVirtualMaster() override;

    static UINT OnlineDialog(int type);

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    // Lays the rows out as when every setting shows (see UpdateVirtualMasterControls).
    int SetSize(UINT dialogId, RECT& area) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftButtonDown(UINT controlId, DWORD item) override;
    int LeftButtonUp(UINT controlId, DWORD item) override;
    // The stop key (Pause, Ctrl+Break) ends what the page holds.
    int StopImmediateCommand() override;
    int _FirstChangeMapping(UINT controlId) override;

    // The jog to a new state: stopped, minus or plus.
    void SetVirtualJogState(int state);
    // The stop flag held (1) or released (0).
    void SetVirtualStop(int state);
    // Shows and enables the setting groups by VirtualMasterEnable.
    void UpdateVirtualMasterControls();
    const PressAndHold& JogHold() const { return *m_jog; }
    const PressAndHold& StopHold() const { return *m_stop; }

private:
    bool Enabled() const;
    static bool JogFlag(int command, RegistryIdType address[5]);
    static bool StopFlag(int command, RegistryIdType address[5]);
    CalcOnlineVirtual m_calc;
    std::unique_ptr<PressAndHold> m_jog;
    std::unique_ptr<PressAndHold> m_stop;
};

class UApp3VirtualMaster : public MotionSettingsNode {
public:
    static constexpr UINT kCaption = 19075;
    UApp3VirtualMaster(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};
