// The base of the firmware dialogs: a one-second timer, the idle and busy
// flags, a channel to the serial communications server with blocking
// requests that keep the GUI's messages flowing while they wait, the
// devices' diagnostic counters, a drive's axis name, and the way every flash
// failure reaches the user: the exception dialog followed by Exception (the
// choice) or CUserException (abort this device).
//
// GUI thread only. Requests are never nested; a wait ends after the wait
// limit (30 s), or at once when the channel is lost.
#pragma once
#include "commhub/CommChannel.h"
#include "commhub/FshDevInfo.h"
#include "commhub/MsgItem.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class MainFrame;
class QTimer;

class ComDlg : public QdCommonDlgWithKorBaseHelp {
public:
    // Statuses the helpers write into a request item.
    enum { kStatusNoAnswer = 14, kStatusNotFlash = 15 };
    static constexpr DWORD kWaitLimitMs = 30000;
    static constexpr DWORD kFeedbackAfterMs = 450;
    static constexpr UINT kTimerMs = 1000;

    ComDlg(UINT templateId, QWidget* parent);
    ~ComDlg() override;

    void OnInitDialog() override;
    void OnCancel() override;
    virtual BOOL Initialize() { return TRUE; }
    virtual void OnTimer() {}
    // Stages: 0 sent or answered, 1 still waiting after 450 ms, 2 timed out.
    virtual void Feedback(int stage) { (void)stage; }
    virtual LRESULT OnDisconnect(WPARAM, LPARAM);
    LRESULT OnResponse(WPARAM, LPARAM lParam);

    CONNECT_STATE ForceConnectToDevice(DWORD address, BOOL flag);
    // Connects nothing and reports "connected".
    virtual CONNECT_STATE ConnectToDevice(DWORD address, BOOL flag);
    void DisconnectFromDevice();
    void CleanUp();

    BOOL Write(MsgItem* item);
    BOOL Read(MsgItem* item);
    BOOL WriteDirect(MsgItem* item, UINT address);
    BOOL ReadDirect(MsgItem* item, UINT address);

    void ReadAxisName(FshDevInfo& device, std::string& name);
    void ClearDiagCounts(std::list<FshDevInfo*>& devices);
    void VerifyDiagCounts(std::list<FshDevInfo*>& devices);
    static int ValidDevCount(const std::list<FshDevInfo*>& devices);
    // Tells the main frame that a flash window closed (clears its exit guard).
    static void PostFlashExit();
    // Arms the main frame's exit guard for its lifetime: the program is not
    // closed in the middle of an upgrade.
    class UpgradeGuard {
    public:
        UpgradeGuard();
        ~UpgradeGuard();
        UpgradeGuard(const UpgradeGuard&) = delete;
        UpgradeGuard& operator=(const UpgradeGuard&) = delete;

    private:
        MainFrame* m_frame;
    };
    // The communications result's text ("Time-out", "No device", ...).
    static std::string StatusText(int32_t status);

    CommChannel* GetChannel() const { return m_pLink; }
    BOOL IsBusy() const { return m_bBusy; }
    BOOL IsIdle() const { return m_bIdle; }
    void SetIdle(BOOL idle) { m_bIdle = idle; }
    BOOL IsTimerRunning() const;
    void KillTimer();
    const std::string& GetMessageText() const { return m_strMessage; }
    size_t QueuedAnswers() const { return m_responses.size(); }
    // The longest wait of a request; tests shorten it.
    void SetWaitLimit(DWORD ms) { m_nWaitLimitMs = ms; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Where the flash dialogs' own messages go (FLASH_CLOSE and the others).
    virtual LRESULT OnFlashMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Shows the exception dialog with the message text; CUserException for
    // Abort, Exception(1) for Abort All.
    [[noreturn]] void _ReportAndThrow(UINT solutionId);
    BOOL _Request(MsgItem* item, UINT address, bool direct, bool feedback);

    CommChannel* m_pLink = nullptr;
    std::string m_strWork;
    UINT m_nTimerId = 0;
    BOOL m_bInitialized = FALSE;
    std::vector<DWORD> m_addresses;
    BOOL m_bBusy = FALSE;
    int m_nReserved1 = 0;
    int m_nReserved2 = 0;
    std::list<std::unique_ptr<MsgItem>> m_responses;
    std::string m_strMessage;
    std::unique_ptr<MsgItem> m_pRequest;
    BOOL m_bConnecting = FALSE;
    BOOL m_bIdle = TRUE;
    DWORD m_nWaitLimitMs = kWaitLimitMs;
    QTimer* m_timer = nullptr;
};
