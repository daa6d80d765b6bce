// The faults page of the register-mapped drives: the fault counts and the
// drive's fault log as tree lists of live cells, buttons that reset the
// faults and clear the counts or the log on the drive (a failed write is
// told), the power-up counters, and a one-second page timer that rebuilds
// the log when the drive reports a new entry. While the page is shown
// online the registry polls the fault counts, the log entries and the
// power-up counters; it stops when the page is left or goes offline.
//
// Threads: the log watcher is told of a new entry on the registry's thread.
// There it only suspends polling and sets the pending mark (both atomic);
// the log is rebuilt on the GUI thread by the page timer, which clears the
// mark before it gives polling back, so a new entry's notice is never lost.
#pragma once
#include "altmodel/calc/calcOnlineTime.h"
#include "altmodel/pages/QdPageSupport.h"
#include "altmodel/pages/vmQdPage.h"
#include "corelib/IDataSubscriber.h"
#include "projmodel/diag/CalcLogObjects.h"

#include <atomic>
#include <memory>

class IKor3Variables;
class IDataPublisher;
class ITreeList;

class vmQdFaults : public vmQdPage {
public:
    static constexpr UINT kDialog = 4408;
    static constexpr UINT kCountTree = 44546;
    static constexpr UINT kLogTree = 44548;
    static constexpr UINT kResetFaults = 44146;
    static constexpr UINT kClearCounts = 44549;
    static constexpr UINT kClearLog = 44550;
    // The time a clear command stays set on the drive.
    static constexpr UINT kPulseMs = 2000;

    vmQdFaults(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdFaults() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    // The watcher's notice of a new log entry (any thread).
    void _OnFaultLogChanged();
    // The page timer's tick (GUI thread).
    void _OnTimer();

    // The fault's help id; -1 for a fault without one.
    static int FaultHelpId(int fault);

    bool IsRebuildPending() const { return m_rebuildPending.load() != 0; }
    // Whether the log entries, the fault counts and the power-up counters
    // are polled now.
    bool IsPolling() const { return m_polling; }
    WORD GetTimerId() const { return m_timerId; }
    qd::TreeRow* GetCountRows() const { return m_pCountRows; }
    qd::TreeRow* GetLogRows() const { return m_pLogRows; }

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    int SizeTabAboveButtons(RECT& rect);
    // Subscribes to the last log entry's power-up time while online.
    class LogWatcher : public IDataSubscriber {
    public:
        explicit LogWatcher(vmQdFaults& page) : m_page(page) {}
        HRESULT QueryInterface(const GUID&, void** out) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
        HRESULT OnClose(ULONG cookie) override;

    private:
        vmQdFaults& m_page;
    };

    bool _VariablesReady();
    void _BuildCountRows();
    void _BuildLogRows();
    void _WatchLog(bool on);
    // A button's write to the drive: reset the faults, or a clear command
    // set under the guard value and taken back after kPulseMs.
    void _ResetFaults();
    void _StartClear(UINT button, RegistryIdType object, RegistryIdType parameter, const char* what);
    void _EndClear();
    // Whether a clear button may be pressed: while online, and the clear of
    // the fault log at the system level only.
    BOOL _ClearAllowed(UINT button) const;
    bool _Write(RegistryIdType object, RegistryIdType parameter, long value);
    int _ReleaseTrees();
    // The pollers of the log entries, the fault counts and the power-up
    // counters on (shown online) or off.
    void _Poll(bool on);

    IKor3Variables* m_pVariables = nullptr;
    ITreeList* m_pCountList = nullptr;
    ITreeList* m_pLogList = nullptr;
    qd::TreeRow* m_pCountRows = nullptr;
    qd::TreeRow* m_pLogRows = nullptr;
    LogWatcher m_watcher{*this};
    IDataPublisher* m_pWatched = nullptr;
    WORD m_timerId = 0;
    std::atomic<int> m_rebuildPending{0};
    std::atomic<int> m_busy{0};
    // The clear command being pulsed (0 when none) and its timer.
    UINT m_clearButton = 0;
    RegistryIdType m_clearObject = 0, m_clearParameter = 0;
    const char* m_clearWhat = "";
    WORD m_clearTimer = 0;
    // Each poller numbers the rows of its own table.
    CalcPublisherItem m_logRows[4];
    CalcPublisherItem m_countRows[2];
    CalcOnlineInstances m_logPoller;
    CalcOnlineInstances m_countPoller;
    calcOnlineTime m_timePoller;
    bool m_polling = false;
};
