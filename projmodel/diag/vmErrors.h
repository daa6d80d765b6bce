// The option module's error log page: the host drive's trip log, the
// module's error log and error counts in tabs while online, the drive's
// power-up and run times, the error code of the module in each slot, and
// buttons that reset the current errors, re-read the error log and write
// the error report.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/diag/vmLogPage.h"

class vmErrors : public vmLogPage {
public:
    static constexpr UINT kDialog = 4159;
    static constexpr UINT kReread = kLogButton;

    vmErrors(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmErrors() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int Subscribe(HWND window, AttributeIdEnum attribute, int poll, DWORD cookie) override;
    int _CleanUpNode() override;
    // The reference field shows the module's own error text, which the
    // module keeps apart from the drive's fault text.
    int _FirstChangeMapping(UINT controlId) override;

    // A new error is logged and counted: the log and the counts are read again.
    void OnModuleLogChanged() {
        LogChanged(1);
        LogChanged(2);
    }
    // Runs on the GUI thread (the slot error watcher posts its changes
    // there): the three slot error-code controls re-read their value.
    int OnSlotErrorChanged(AttributeIdEnum attribute, ULONG cookie);
    void _EnableOnlineControls(BOOL online) override;
    int _CreateErrorReport() { return _CreateReport(); }

    static std::string _GetTripText(unsigned short code);
    static int _GetErrorHelpId(int code);

protected:
    void SetExtraPolling(BOOL enable) override { m_slotErrors.SetPollingEnable(enable); }

private:
    CalcPublisherItem m_tripRows[3];
    CalcPublisherItem m_errorRows[2];
    CalcPublisherItem m_countRows[2];
    CalcOnlineError m_slotErrors;
    CalcOnlineInstances m_tripPoller;
    CalcOnlineInstances m_errorPoller;
    CalcOnlineInstances m_countPoller;
    CalcVroErrorLogUpdate m_moduleWatcher;
    HWND m_slotWindows[3] = {nullptr, nullptr, nullptr};
};
