// The jog page: four buttons that jog the drive forward or in reverse at
// the jog or the jog fast velocity while one is held, and an "Online" tab.
// The jog runs through one press-and-hold command: it is stopped when the
// button is let go or loses the mouse or the focus, when the page is left,
// when the device goes offline, and a stop the drive did not take is sent
// again until it is.
#pragma once
#include "altmodel/pages/vmQdPage.h"

#include <memory>

class PressAndHold;

class vmQdJog : public vmQdPage {
public:
    static constexpr UINT kDialog = 4405;
    // The buttons: reverse, forward, reverse fast, forward fast.
    static constexpr UINT kReverse = 46117;
    static constexpr UINT kForward = 46118;
    static constexpr UINT kReverseFast = 46119;
    static constexpr UINT kForwardFast = 46120;
    // What the drive's control panel is given: the jog command, and the
    // opcodes that start and stop it.
    static constexpr int kOpcodeJogStart = 0x8004;
    static constexpr int kOpcodeJogStop = 0x8005;

    vmQdJog(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdJog() override;

    int DisplayDialog(UINT instance) override;
    int _CleanUpNode() override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftButtonDown(UINT controlId, DWORD item) override;
    int LeftButtonUp(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    // The jog command of a button (0 to 3); -1 for any other control.
    static int CommandOf(UINT controlId);
    const PressAndHold& Hold() const { return *m_hold; }

protected:
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    // A direct write to the drive's control panel; true when acknowledged.
    bool WritePanel(RegistryIdType parameter, int value);

    std::unique_ptr<PressAndHold> m_hold;
};
