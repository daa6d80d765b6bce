// The e-mail and HTML nodes of the Network branch, beside the Ethernet node.
// The e-mail page keeps the module's e-mail instances as the tabs of a sheet
// ("Email #n"), adds and deletes them with their wires and binds the relay
// host, addresses, subject and message of the selected one. The HTML page
// shows the HTTP settings; its password is edited in a password field and
// never shown in clear.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

class ISheet;

class UApp3EthernetEmail : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4181, kCaption = 19057;
    static constexpr int kImage = 59;
    UApp3EthernetEmail(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
};

class UApp3EthernetHtml : public UAppNodeBase {
public:
    static constexpr UINT kDialogVyxP = 4244, kDialog = 4182, kCaption = 19058;
    static constexpr int kImage = 60;
    UApp3EthernetHtml(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
    // The page's dialog for a registry type: 4244 for the Vyx-P drives, else 4182.
    static UINT DialogFor(int registryType);
};

class vmEthernetEmail : public BaseViewManager {
public:
    static constexpr UINT kSheet = 44403, kFrame = 44602;
    static constexpr UINT kRelayHost = 44398, kAddress = 44399, kSubject = 44400, kMessage = 44401, kReply = 44402;

    vmEthernetEmail(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmEthernetEmail() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int LeftClick(UINT controlId, DWORD reference) override;
    int GetAttribute(UINT, AttributeIdEnum, TqlVariant&) override { return 1; }
    int SetAttribute(UINT, AttributeIdEnum, TqlVariant&) override { return 1; }

    int CurrentInstance() const { return m_nCurrent; }
    int PageCount() const;

private:
    void FillSheet();
    void ShowInstanceControls(BOOL show);

    ISheet* m_pSheet = nullptr;
    unsigned short m_nCurrent = 0;
};

class vmEthernetHtml : public BaseViewManager {
public:
    vmEthernetHtml(UAppNodeBase* node, CSoftView* view, HINSTANCE resources, UINT dialog);
    int DialogLoaded(UINT dialogId) override;
};
