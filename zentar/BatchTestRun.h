// One test of a batch-test script on the device of a document: the project
// is downloaded, its revisions logged, and the device's user program 0 is
// started and followed through the user variable Var.0 (0 running, -1
// passed, -2 or less failed with that code, 1 or more a breakpoint with that
// code) until it ends, a fault shows, the connection goes, the runner aborts
// or the time-out passes.
//
// The run is a state machine stepped by a single-shot timer on the GUI
// thread: every wait (start-up, poll period, the breakpoint release pulse,
// the motion stop) is a timer interval, so the program stays responsive and
// the runner's abort is seen. Device reads and writes are the registry's
// direct accesses. What the run forces on the device (input 1 for a
// breakpoint, the motion stop) is held by a BatchTestHold and given back on
// every way out, the run's destruction included.
#pragma once
#include "zentar/BatchTestHold.h"
#include "zentar/BatchTestLog.h"

#include <QTimer>

#include <chrono>
#include <string>

class TqlVariant;
class ZentarBaseDoc;

class BatchTestRun {
public:
    struct Options {
        int logDeviceInfo = 1;
        bool ignoreFaults = false;
        bool stopOnError = false;
        int pollWaitMs = 1000;
    };

    BatchTestRun(ZentarBaseDoc& doc, Options options);
    ~BatchTestRun();
    BatchTestRun(const BatchTestRun&) = delete;
    BatchTestRun& operator=(const BatchTestRun&) = delete;

    // Opens the log, records the revisions, downloads and starts waiting for
    // the drive; false when the log cannot be opened (nothing else is done).
    bool Start();
    bool IsRunning() const { return m_step != Step::Done; }
    // 1 when the program reported pass or failure, else 0.
    int Result() const { return m_result; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Step {
        StartUp,
        Follow,
        ForceLow,
        ForceHigh,
        ForceLowAgain,
        ForceRelease,
        WaitBreakPoint,
        TimeoutMotionRelease,
        EndMotionRelease,
        Done,
    };

    void _After(Step next, int ms);
    void _OnTimer();
    void _LogDeviceInfo();
    void _StartUpPass();
    void _StartProgram();
    void _FollowPass();
    // The breakpoint release by a pulse on input 1 of the drive or, for the
    // option-module registries, of the module.
    void ClearBreakPoint();
    void ClearBreakPointXol4();
    void _ClearBreakPoint(const char* prefix, const char* shown);
    void _PulseStep(Step step);
    void WaitBreakPoint();
    void _WaitBreakPointPass();
    void _LeaveLoop();
    void _StopMotion(Step then);
    void _End();

    bool _Read(const char* name, TqlVariant& value, int storage, int take);
    bool _ReadInt(const char* name, long long& value, int storage = 0, int take = 1);
    bool _Write(const char* name, long value);
    // Shows a failed device access, logs and traces its line.
    void _Failed(const std::string& box, const std::string& line);
    bool _Connected();
    int _ElapsedMs() const;
    static std::string _Clock();

    ZentarBaseDoc& m_doc;
    Options m_options;
    BatchTestLog m_log;
    QTimer m_timer;
    Step m_step = Step::Done;
    Clock::time_point m_since;
    bool m_xol4 = false;
    int m_result = 0;
    long long m_breakPoint = 0;
    // The pulse: the item names and the texts in which the input is named.
    std::string m_forcePrefix;
    std::string m_forceShown;
    bool m_forcedHigh = false;
    BatchTestHold m_force;
    BatchTestHold m_motionStop;
};
