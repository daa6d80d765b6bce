// Three small pages of the setup branch: distance recovery (the move that
// recovers the distance lost while the axis stood), the shunt resistor of
// the Vyx-P drives and the advanced drive settings (ambient temperature and
// fault enables).
#pragma once
#include "projmodel/setup/SetupNode.h"

class vmRecovery : public SetupPage {
public:
    static constexpr UINT kDialog = 4254;
    static constexpr UINT kEnable = 40774;
    using SetupPage::SetupPage;
    int DialogLoaded(UINT dialogId) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;

private:
    void ApplyEnableRule();
};

class vmShunt : public SetupPage {
public:
    static constexpr UINT kDialog = 4245;
    using SetupPage::SetupPage;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int _UpdateControls() override;
};

class vmAdvance : public SetupPage {
public:
    static constexpr UINT kDialog = 4089;
    using SetupPage::SetupPage;
    static UINT DialogFor(int rev) { return rev < 14 ? 4089 : rev <= 33 ? 4111 : 4294; }
    int DisplayDialog(UINT instance) override;
};

// The three nodes: caption, page and print table differ by kind.
class UApp3SmallSetupNode : public SetupNode {
public:
    enum Kind { Recovery, Shunt, Advance };
    UApp3SmallSetupNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, Kind kind);

protected:
    void PrintRows(PrintJob* job) override;

private:
    Kind m_kind;
};

class UApp3Recovery : public UApp3SmallSetupNode {
public:
    static constexpr UINT kCaption = 19066;
    UApp3Recovery(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3SmallSetupNode(u, v, r, Recovery) {}
};
class UApp3Shunt : public UApp3SmallSetupNode {
public:
    static constexpr UINT kCaption = 19349;
    UApp3Shunt(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3SmallSetupNode(u, v, r, Shunt) {}
};
class UApp3Advance : public UApp3SmallSetupNode {
public:
    static constexpr UINT kCaption = 19025;
    UApp3Advance(CUApp* u, CSoftView* v, HINSTANCE r) : UApp3SmallSetupNode(u, v, r, Advance) {}
};
