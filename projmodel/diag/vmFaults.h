// The fault log page: the module's fault log, its fault counts and the drive
// fault log (on the Vyx-P drives the second module's) in tabs while online,
// the power-up figures, and buttons that reset the current fault, clear the
// counts and the log, and write the fault report.
#pragma once
#include "projmodel/diag/vmLogPage.h"

class vmFaults : public vmLogPage {
public:
    static constexpr UINT kDialog = 4038;
    static constexpr UINT kClearLog = kLogButton;

    vmFaults(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmFaults() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;

    // A fault the drive takes goes into both its logs and is counted: a
    // change either watcher sees has the logs and the counts read again (the
    // two follow the same fault bitmaps, and one may take a change in before
    // the other follows the log's newest entry).
    void OnModuleLogChanged() { ReadFaultsAgain(); }
    void OnDriveLogChanged() { ReadFaultsAgain(); }
    void ReadFaultsAgain() {
        LogChanged(0);
        LogChanged(1);
        LogChanged(2);
    }
    void _EnableOnlineControls(BOOL online) override;
    int _CreateFaultReport() { return _CreateReport(); }

    static int _GetFaultHelpId(int code);
    static int _GetDriveFaultHelpId(int code);

private:
    bool SecondModule() const;

    CalcPublisherItem m_logRows[6];
    CalcPublisherItem m_driveRows[4];
    CalcPublisherItem m_countRows[2];
    CalcOnlineInstances m_logPoller;
    CalcOnlineInstances m_drivePoller;
    CalcOnlineInstances m_countPoller;
    CalcModuleFaultLogUpdate m_moduleWatcher;
    CalcDriveFaultLogUpdate m_driveWatcher;
};
