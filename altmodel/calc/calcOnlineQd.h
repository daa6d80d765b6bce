// The online calculation of the register-mapped families: follows the
// device's online state, reports drive enable, sets the status-bar text or
// asks for the fault dialog, and formats the status bar's position and
// velocity texts.
//
// Its work runs on the GUI thread only: the tick calls Invoke there, and a
// change of a polled row notified on the registry's thread is posted there.
// The display-online switch of the INI file is read at the first run and
// again only when the user changes it (ReloadDisplayOnline), not each tick.
#pragma once
#include "projmodel/calcOnline.h"
#include "projmodel/diag/GuiPost.h"

#include <atomic>
#include <string>

class CUAppQd;

class calcOnlineQd : public calcOnline {
public:
    static constexpr UINT kCmdFaultDialog = 19255;

    calcOnlineQd();
    ~calcOnlineQd() override;
    void SetFamily(CUAppQd* family) { m_pFamily = family; }

    int Invoke() override;
    void ReleaseRegistry() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    std::string GetPosString() override { return _ValueText(2, 3, 4); }
    std::string GetVelString() override { return _ValueText(4, 5, 1); }

    void ReloadDisplayOnline() { m_bReloadDisplayOnline = 1; }
    // The state as last read, without asking the registry.
    int IsOnlineNow() const { return m_fOnlineStatus.load() == 1 || m_bDisplayOnline.load() == 1 ? 1 : 0; }

private:
    std::string _ValueText(unsigned valueRow, unsigned decimalsRow, int defaultDecimals);

    CUAppQd* m_pFamily = nullptr;
    std::atomic<int> m_bReloadDisplayOnline{1};
    diag::GuiPoster m_poster;
};
