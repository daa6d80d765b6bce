// The user-application container of the motion-module family: its online
// calculation, its commands (faults and errors, feedhold, stop motion,
// where-am-I, the fault report), the tick that makes page changes and the
// status line that tells what every program task and motion profiler does.
#pragma once
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QWidget;
class calcOnlineKor3;
class ZentarWireing;

class CUAppKor3 : public CUApp {
public:
    static constexpr UINT kCmdViewFaults = 14005;
    static constexpr UINT kCmdViewErrors = 14528;
    static constexpr UINT kCmdResetFaults = 14007;
    static constexpr UINT kCmdResetErrors = 14527;
    static constexpr UINT kCmdFeedhold = 14083;
    static constexpr UINT kCmdWhereAmI = 14516;
    static constexpr UINT kCmdFaultReport = 19255;
    // The collections' own New and Delete commands (index, program, cam table).
    static constexpr UINT kCmdNewIndex = 19268;
    static constexpr UINT kCmdNewProgram = 19272;
    static constexpr UINT kCmdNewCamTable = 19351;
    static constexpr UINT kCmdDeleteIndex = 19275;
    static constexpr UINT kCmdDeleteProgram = 19283;
    static constexpr UINT kCmdDeleteCamTable = 19350;

    CUAppKor3();
    ~CUAppKor3() override;

    HRESULT GetResourceDllName(std::string& name) override;
    UAppNodeBase* _CreateRootNode() override;
    int SetMotionStopped(int stopped) override;
    int _DoTick(UINT timerId) override;
    HRESULT OnCmdMsg(UINT id, int code) override;
    int OnCommand(UINT id) override;
    int OnUpdateCommand(CCmdUI* ui) override;

    // Family class of the project: 1 faults, 2 errors, 0 neither.
    int FamilyClass() const;
    ZentarVariables& GetVariables() { return m_Variables; }
    calcOnlineKor3* GetCalcOnlineKor3() const;
    ZentarWireing* GetWireing() const { return m_pWireing.get(); }

    // Each setter changes only its own state; any thread.
    void SetFeedholdStatus(int feedhold) { m_bFeedholdStatus.store(feedhold); }
    int GetFeedholdStatus() const { return m_bFeedholdStatus.load(); }
    void SetGlobalWhereAmI(UINT state, int task);
    void SetMotionState(UINT state, int profiler);

    // Status line.
    HRESULT GetStatusBarProfilerString(std::string& text, UINT profiler) override;
    int UpdateStatusBarWithProgramControllerAndMotionProfile() override;
    std::string _GetGlobalProfilerProgControllerStatus();
    void _ClearStatusBarWithProgramControllerAndMotionProfile();
    UINT _GetGlobalWhereAmI(unsigned short task);
    std::string GetStatusText();
    // Builds the status text again from the drive's enable state and the
    // stored texts (a drive without tasks or profilers still has a line).
    void RefreshStatusText();
    int _SelectThreadForGlobalWhereAmI();
    // Shows the page of the program the followed task runs, with the line
    // of its program address marked.
    int _ExecuteGlobalWhereAmI();
    // Bit 26 of a task's state word: the task runs a program.
    static constexpr UINT kTaskRunning = 1u << 26;
    int IsWhereAmIOn() const { return m_bWhereAmIOn; }
    unsigned short GetSelectedTask() const { return m_nSelectedTask; }

    // Whether the dialog of the drive's fault report is open (GUI thread).
    int IsFaultReportOpen() const { return m_bFaultReportOpen; }
    // The active fault (class 1) or error (class 2) dialog; returns when it
    // closed. The program shows FaultsDlg or ErrorDlg modally.
    using FaultDialogRunner = std::function<void(int familyClass, IRegistry*, QWidget*)>;
    void SetFaultDialogRunner(FaultDialogRunner runner) { m_faultDialog = std::move(runner); }

private:
    int _WriteFlag(const RegistryIdType* address, int value, const char* what);
    int _ExecuteFeedhold(int feedhold);
    int _FaultReport();
    // The tree menu's New: the current instance's collection, or the
    // current collection, gets its own New command.
    int _NewInstance();
    // Delete of the current instance: its collection is shown, the
    // instance made current there, and the collection gets its command.
    int _DeleteInstance(UINT command);
    void _RebuildStatusText();  // with the status lock held

    ZentarVariables m_Variables;
    int m_bTickBusy = 0;
    std::unique_ptr<ZentarWireing> m_pWireing;  // the project's wiring, handed to the base as its IUAppWiring
    std::atomic<int> m_bFeedholdStatus{0};
    int m_bFaultReportOpen = 0;
    FaultDialogRunner m_faultDialog;

    int m_bWhereAmIOn = 0;
    UINT m_nLastWhereAmI = 0;
    unsigned short m_nSelectedTask = 0;
    std::mutex m_StatusLock;
    std::vector<UINT> m_aTaskStates;
    std::vector<UINT> m_aProfilerStates;
    std::vector<std::string> m_aTaskTexts;
    std::vector<std::string> m_aProfilerTexts;
    std::string m_strStatus;
};
