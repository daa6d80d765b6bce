// The page of one jog: its parameters, the instance selector, and two
// buttons that jog the axis minus ("<") and plus (">") while one is held,
// online only. The jog runs through the one press-and-hold command: the
// press writes 1 to the jog's serial minus or plus command and the end of
// the hold writes 0 to it, whatever ends it: the button let go or its mouse
// capture lost, the page left or bound again, the project gone offline. The
// state follows only what the device acknowledged, and a stop the device
// did not take is sent again until it is.
#pragma once
#include "projmodel/PressAndHold.h"
#include "projmodel/motion/MotionKit.h"

#include <memory>
#include <string>

class vmJog : public motion::MotionInstancePage {
public:
    static constexpr UINT kDialog = 4019;
    static constexpr UINT kName = 41431, kMinus = 44097, kPlus = 44098, kSelector = 44120;
    static constexpr UINT kOnline = 4024, kOnlineOption = 4169, kCalculations = 4120;
    static constexpr uint16_t kCompleteMask = 7;
    static constexpr RegistryIdType kPlusInitiate = 52, kSerialPlus = 8205, kSerialMinus = 8214;
    enum JogState { kStopped = 0, kJogMinus = 1, kJogPlus = 2 };

    vmJog(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmJog() override;

    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftButtonDown(UINT controlId, DWORD item) override;
    int LeftButtonUp(UINT controlId, DWORD item) override;
    // The stop key (Pause, Ctrl+Break) ends what the page holds.
    int StopImmediateCommand() override;
    int _FirstChangeMapping(UINT controlId) override;
    int _CleanUpNode() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // Moves the jog to a state: from one direction to the other the running
    // one is stopped first; stopped ends the hold.
    void SetJogState(int state);
    // The state the device acknowledged (stopped while a stop is pending).
    int GetJogState() const;
    const PressAndHold& Hold() const { return *m_hold; }

protected:
    void ApplyOnline(UINT online) override;

private:
    // Writes a value to the jog's serial command of a direction; `sent`:
    // whether the device may have taken it, `error`: why it did not.
    bool WriteSerial(int state, long value, bool* sent = nullptr, std::string* error = nullptr);

    std::unique_ptr<PressAndHold> m_hold;
};
