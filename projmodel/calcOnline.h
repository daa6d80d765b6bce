// The container's online calculation: whether the device is online, and
// whether the user asked to see online-only views while offline. Re-run by
// every change of a subscribed parameter, on the thread that delivers it.
#pragma once
#include "corelib/KorBaseCalculationObject.h"

#include <atomic>
#include <string>

class CUApp;

class calcOnline : public KorBaseCalculationObject {
public:
    calcOnline();
    void SetUApp(CUApp* app) { m_pUApp = app; }
    // 1 while online or while the display override is on. Reports a change
    // of the registry's own online state to the container.
    UINT GetOnlineStatus();
    int GetDisplayOnline() const { return m_bDisplayOnline.load(); }
    virtual std::string GetPosString() { return "Error"; }
    virtual std::string GetVelString() { return "Error"; }

    void ReleaseRegistry() override {}
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;

protected:
    // Reads from the settings file whether the user wants the online-only
    // views shown while offline.
    void ReadDisplayOnline();
    // Reads the device's online state (row 0 of the table) and tells the
    // container when what it shows is no longer `before`.
    void ReadOnlineState(UINT before);

    std::atomic<UINT> m_fOnlineStatus{0};
    std::atomic<int> m_bDisplayOnline{0};
    CUApp* m_pUApp = nullptr;
};
