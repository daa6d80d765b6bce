// The user-application container of the register-mapped drive families
// (registry types 10 to 15, 18 and 19): its resource module and node tree,
// its online calculation and units assistant, the fault commands of the
// document menus with the fault dialog the drive asks for, the tick, the
// status-bar texts, the direct motion stop and the project report.
//
// Threads: the online calculation also runs on the registry's polling
// thread. What it hands over from there reaches the GUI thread only by
// posted messages (the online status, the fault-dialog command); the drive
// state and the status text are kept behind an atomic and a lock, and the
// status pane is painted by the tick on the GUI thread.
#pragma once
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"

#include <functional>
#include <mutex>
#include <string>

class calcOnlineQd;

class CUAppQd : public CUApp {
public:
    static constexpr UINT kCmdViewFaults = 14005;
    static constexpr UINT kCmdViewErrors = 14528;
    static constexpr UINT kCmdClearFaults = 14007;
    static constexpr UINT kCmdClearErrors = 14527;
    static constexpr UINT kCmdFaultDialog = 19255;
    static constexpr UINT kStandardBitmap = 4428;
    static constexpr UINT kProgramBitmap = 4429;
    static constexpr UINT kControlTable = 1;
    static constexpr UINT kHelpNoNode = 0x20FAC;

    CUAppQd();
    ~CUAppQd() override;

    // The container's slots.
    HRESULT ShutDown() override;
    HRESULT GetResourceDllName(std::string& name) override;
    UAppNodeBase* _CreateRootNode() override;
    void _PostInitializeRootTree() override {}
    void _PreDeleteRootTree() override {}
    int SetMotionStopped(int stopped) override;
    int InitializeDerived() override;
    HRESULT GetStatusBarProfilerString(std::string& text, UINT index) override;
    int _DoTick(UINT timerId) override;
    HRESULT OnCmdMsg(UINT id, int code) override;
    HRESULT F1Help() override;

    // Commands: 1 when handled (then no other handler runs them).
    int OnCommand(UINT id) override;
    int OnUpdateCommand(CCmdUI* ui) override;

    // Status-bar text: "Drive Ready", "Drive Disabled", "Polling Stopped" or
    // empty. SetStatusBarTextQd may run on any thread.
    int _UpdateStatusBarQd();
    int SetStatusBarTextQd(int driveEnabled);
    std::string GetStatusText() const;
    int UpdateUApp();

    int NotifyNewRegistry() { return 0; }

    calcOnlineQd* GetCalcOnlineQd() const;
    int IsFaultDialogOpen() const { return m_bFaultDialogOpen; }
    ZentarVariables& GetVariables() { return m_Variables; }

    // The fault dialog the device asks for; returns when it closed. The
    // program shows FaultsDlg; a test may answer in its place.
    using FaultDialogRunner = std::function<void(IRegistry*, QWidget*)>;
    void SetFaultDialogRunner(FaultDialogRunner runner) { m_faultDialog = std::move(runner); }

private:
    int _Category() const;
    int _FaultDialog();
    int _WriteDirect(const RegistryIdType* address, int value, const char* what);

    ZentarVariables m_Variables;
    int m_bTickBusy = 0;
    int m_bFaultDialogOpen = 0;
    mutable std::mutex m_StatusLock;
    std::string m_strStatus;
    FaultDialogRunner m_faultDialog;
};
