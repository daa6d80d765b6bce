/*
 * Drives one device test as a chain of timer steps. Start opens the log, downloads the project and
 * arms the first pass; after that _OnTimer picks the work for m_step, and a pass either arms the
 * next step with _After or heads for _End, once the program has been started by way of _LeaveLoop.
 * Var.0.Value is the device's answer and decides where _FollowPass goes. The holds m_force and
 * m_motionStop carry the undo of what the run changes on the device, and m_result reaches the
 * document in _End.
 */
#include "zentar/BatchTestRun.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/BatchTestAddress.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"

#include <cstdio>
#include <ctime>

namespace {
constexpr const char* P = "[ZentarBaseDoc::BatchTest]";

void Note(const char* text) { tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", text); }

// The format must contain exactly one conversion, for a long long; text beyond 159 characters is
// cut.
std::string Printf(const char* format, long long value) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}
}  // namespace

BatchTestRun::BatchTestRun(ZentarBaseDoc& doc, Options options) : m_doc(doc), m_options(options) {
    // A pass runs once per arming, so one that returns without calling _After leaves the run
    // standing still. The timer is also the context of the connection and a member, so the
    // captured this cannot be used after the run is gone.
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { _OnTimer(); });
}

BatchTestRun::~BatchTestRun() {
    m_timer.stop();
    // Given back before the log closes: an input stays forced, or motion
    // stopped, on no way out.
    m_force.Give();
    m_motionStop.Give();
}

// ---------------------------------------------------------------------------
// Device access

bool BatchTestRun::_Read(const char* name, TqlVariant& value, int storage, int take) {
    // A null registry, a name that cannot be turned into an address and a failed read all give the
    // same false.
    IRegistry* reg = m_doc.m_pRegistry;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    return reg && BatchAddress(m_doc.m_registry, name, address) &&
           reg->ReadDirect(address, value, static_cast<OnlineValueStorageEnum>(storage), take) == S_OK;
}

// On failure value keeps what the caller put there, so callers set a default first where they go
// on regardless.
bool BatchTestRun::_ReadInt(const char* name, long long& value, int storage, int take) {
    TqlVariant v;
    if (!_Read(name, v, storage, take)) return false;
    value = IntOr(v, 0);
    return true;
}

bool BatchTestRun::_Write(const char* name, long value) {
    IRegistry* reg = m_doc.m_pRegistry;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    TqlVariant v(value);
    return reg && BatchAddress(m_doc.m_registry, name, address) && reg->WriteDirect(address, v, 1) == S_OK;
}

// An empty box text means no message box, for failures that must not hold up the run; the log and
// the trace get the line either way.
void BatchTestRun::_Failed(const std::string& box, const std::string& line) {
    if (!box.empty()) plat::MessageBox(box);
    m_log.Line(line);
    tqlTraceDlg::PostMsg("%s", line.c_str());
}

bool BatchTestRun::_Connected() { return m_doc.IsConnected() != FALSE; }

// Measured from m_since, which is set once after the download and again when the program is
// started, so the same function serves both time limits.
int BatchTestRun::_ElapsedMs() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_since).count());
}

std::string BatchTestRun::_Clock() {
    char buf[32] = {};
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // If the local time cannot be had, the zeroed buffer gives an empty string and the log line
    // simply has no time.
    if (localtime_r(&t, &tm)) std::strftime(buf, sizeof buf, "%I:%M %p", &tm);
    return buf;
}

// Starting a running timer restarts it, so at most one step is pending. A negative wait becomes 0,
// which fires on the next turn of the event loop.
void BatchTestRun::_After(Step next, int ms) {
    m_step = next;
    m_timer.start(ms < 0 ? 0 : ms);
}

void BatchTestRun::_OnTimer() {
    switch (m_step) {
    case Step::StartUp: return _StartUpPass();
    case Step::Follow: return _FollowPass();
    case Step::ForceLow:
    case Step::ForceHigh:
    case Step::ForceLowAgain:
    case Step::ForceRelease: return _PulseStep(m_step);
    case Step::WaitBreakPoint: return _WaitBreakPointPass();
    // A time-out stops motion twice: this release ends the first stop, then _LeaveLoop makes its
    // checks and, if still connected, stops motion again on the way to EndMotionRelease.
    case Step::TimeoutMotionRelease:
        m_motionStop.Give();
        return _LeaveLoop();
    case Step::EndMotionRelease:
        m_motionStop.Give();
        return _End();
    case Step::Done: return;
    }
}

// ---------------------------------------------------------------------------
// Before the program starts

bool BatchTestRun::Start() {
    IRegistry* reg = m_doc.m_pRegistry;
    RegTypeEnum type = REG_INVALID;
    if (reg) reg->GetCurrentRegistryType(type);
    // Settled before anything else because it selects the revision item below, the branch in
    // _LogDeviceInfo and the input used to release a breakpoint.
    m_xol4 = type == 7 || type == 21 || type == 22;
    if (!m_log.Open()) return false;
    m_step = Step::StartUp;  // running from here on

    // The configuration's own interface revision, from the project.
    const char* revItem = m_xol4 ? "ProductRevInfo.UserAppRegRev" : "ProductRevInfo.RegistryRevision";
    TqlVariant rev;
    if (reg && reg->GetAttribute(revItem, ATTR_cvxValue, rev) == S_OK)
        m_log.Traced(Printf(" Configuration File Interface Rev: %lld", static_cast<unsigned short>(IntOr(rev, 0))));
    else
        m_log.Traced(m_xol4 ? " UserAppRegRev: -failed to read from registry -"
                            : " RegistryRevision: -failed to read from registry -");

    if (CUApp* app = m_doc.GetUApp()) app->SetBatchTestMode(1);
    m_doc.OnDownload();
    if (!_Connected()) {
        m_log.Traced(" - ERROR- Not Connected after Download");
        // The run is over here but the result is still true, since the log was opened; the caller
        // sees the end through IsRunning, with Result at 0.
        _End();
        return true;
    }
    Note("[Batch Test] => Downloaded & Connected.");
    if (m_options.logDeviceInfo) _LogDeviceInfo();
    // Taken after the download, so the time the download needs does not count against
    // startUpLimit.
    m_since = Clock::now();
    _After(Step::StartUp, 0);
    return true;
}

void BatchTestRun::_LogDeviceInfo() {
    m_log.Traced(" App's Drive: " + m_doc.GetDriveTypeString());
    CDWordArray addresses;
    // format must contain exactly one %s, which receives the text of the value; a failed read logs
    // the failed text instead.
    const auto revisionText = [&](const char* item, const char* format, const char* failed) {
        TqlVariant v;
        if (_Read(item, v, 0, 0)) {
            char buf[160];
            std::snprintf(buf, sizeof buf, format, v.GetText().c_str());
            m_log.Traced(buf);
            return static_cast<long long>(static_cast<unsigned short>(IntOr(v, 0)));
        }
        m_log.Traced(failed);
        return -1LL;
    };
    if (!m_doc._GetAddresses(addresses)) {
        plat::MessageBox("Unable to get Device Modbus address ID from the registry.");
    } else if (!m_xol4) {
        WORD drive = 0, module = 0;
        // A failed query zeroes both revisions, which leads into the branch below that logs
        // nothing for 0 and 0.
        if (!m_doc.GetDeviceRevision(drive, module, addresses)) drive = module = 0;
        if (module < 8) {
            if (drive || module) {
                char buf[120];
                std::snprintf(buf, sizeof buf, " Drive Interface Rev: %d, Module Interface Rev: %d", drive, module);
                m_log.Traced(buf);
            }
        } else {
            TqlVariant v;
            long long moduleRev = 0;
            if (!_Read("ProductRevInfo.ModuleInterfaceRevision", v, 0, 0)) {
                m_log.Traced(" ModuleInterfaceRevision: -failed to read from registry -");
            } else {
                moduleRev = static_cast<unsigned short>(IntOr(v, 0));
                if (moduleRev > 11) m_log.Traced(" Module Interface Rev: " + v.GetText());
            }
            // A revision of 12 or more has been logged above. For 9, say, or after a failed read
            // that left moduleRev at 0, the line comes from RegistryDatabaseRevision instead.
            if (moduleRev <= 11)
                revisionText("ProductRevInfo.RegistryDatabaseRevision", " Module Interface Rev: %s",
                             " RegistryDatabaseRevision: -failed to read from registry -");
            revisionText("ProductRevInfo.ModuleFirmwareRevision", " Module Firmware Rev: %s",
                         " ModuleFirmwareRevision: -failed to read from registry -");
        }
    } else {
        long long max = 0;
        if (_ReadInt("ProductRevInfo.FWMaxRegRev", max, 0, 0))
            m_log.Traced(Printf(" Module Interface Rev: %lld", static_cast<unsigned short>(max)));
        else
            m_log.Traced(" Module Interface Rev: -failed to read from registry -");
        revisionText("ProductRevInfo.ModuleFirmwareRevision", " Module Firmware Rev: %s",
                     " ModuleFirmwareRevision: -failed to read from registry -");
    }
    m_log.Line(std::string(62, '-'));
}

void BatchTestRun::_StartUpPass() {
    long long started = 0;
    if (!_ReadInt("MotorAxis.StartUp", started)) {
        _Failed("Internal Error: ReadDirect(Axis.StartUp) failed.\n",
                std::string(P) + " - ERROR- failed DirectRead of Axis.StartUp.");
        return _End();
    }
    // With the default timing the item is read again every 20 ms until more than 5000 ms have
    // passed; after that control falls through to _StartProgram instead of ending the run.
    if (started == 0) {
        if (_ElapsedMs() <= m_doc.m_batchTiming.startUpLimit) return _After(Step::StartUp, m_doc.m_batchTiming.startUpPoll);
        // A drive that never says so may still run the test.
        _Failed({}, std::string(P) + " - ERROR- Timeout(5 sec) waiting for axis.StartUp to be set.");
    }
    Note("[Batch Test] => Waited for Axis.Startup == True.");
    _StartProgram();
}

// Checks faults first, then the enable state, and only then writes Initiate. Exits up to that
// point go straight to _End, because no program has been started whose motion _LeaveLoop would
// have to look at.
void BatchTestRun::_StartProgram() {
    if (!m_doc.CheckFaults(m_log, m_options.ignoreFaults)) return _End();
    Note("[Batch Test] => CheckFaults Passed.");
    long long enabled = 0;
    if (!_ReadInt("MotorAxis.DriveEnableStatus", enabled)) {
        _Failed("Internal Error: failed ReadDirect of DriveEnable .\n", std::string(P) + " - ERROR- failed ReadDirect of DriveEnable.");
        return _End();
    }
    // A disabled drive is accepted only if program 0 has RunAnytimeEnable set; an enabled one
    // skips that read.
    if (enabled == 0) {
        long long anytime = 0;
        if (!_ReadInt("Program.0.RunAnytimeEnable", anytime)) {
            _Failed("Internal Error: ReadDirect(Program.0.RunAnytimeEnable) failed.\n",
                    std::string(P) + " - ERROR- failed ReadDirect of Program.0.RunAnytimeEnable.");
            return _End();
        }
        if (anytime == 0) {
            _Failed("FYI: Drive must be enabled to run a program.\n",
                    std::string(P) + " FYI: Drive is not enabled (& RunAnytimeEnable not set).");
            return _End();
        }
    }
    Note("[Batch Test] => Drive Enable or run anytime.");
    m_log.Traced("          Start: " + _Clock() + " ");
    if (!_Write("Program.0.Initiate", 1)) {
        _Failed("Internal Error: failed WriteDirect of program.0.Initiate.",
                std::string(P) + " - ERROR- failed WriteDirect of program.0.Initiate.");
        return _End();
    }
    // Restarts the clock, so m_batchTestTimeout counts from the start of the program and not from
    // the download.
    m_since = Clock::now();
    _After(Step::Follow, m_options.pollWaitMs);
}

// ---------------------------------------------------------------------------
// Following the program

void BatchTestRun::_FollowPass() {
    if (!_Connected()) {
        _Failed({}, std::string(P) + " - ERROR- Lost Connection.");
        return _LeaveLoop();
    }
    if (!m_doc.m_batchTestRunning) return _LeaveLoop();
    if (!m_doc.CheckFaults(m_log, m_options.ignoreFaults)) return _LeaveLoop();
    if (_ElapsedMs() > m_doc.m_batchTestTimeout) {
        _Failed({}, std::string(P) + " - ERROR- Timeout waiting for Var.0 < 0.");
        return _StopMotion(Step::TimeoutMotionRelease);
    }
    long long value = 0;
    if (!_ReadInt("Var.0.Value", value, 1, 1)) {
        // A result that cannot be read is not taken for "still running".
        _Failed({}, std::string(P) + " - ERROR- failed ReadDirect of Var.0.Value.");
        return _LeaveLoop();
    }
    // Reduces the value to a signed 32-bit number, so that -1 is recognised even if it arrives as
    // 4294967295; 4294967294 likewise becomes -2, a failure code.
    const long long code = static_cast<int32_t>(value);
    if (code == 0) return _After(Step::Follow, m_options.pollWaitMs);
    if (code == -1) {
        m_log.Traced(" - Passed-");
        m_result = 1;
        return _LeaveLoop();
    }
    if (code <= -2) {
        m_log.Traced(Printf(" - Failed-  Test reports %lld the failure code.", code));
        m_result = 1;
        return _LeaveLoop();
    }
    m_log.Line(Printf(" - Break-  Test reports %lld a breakpoint code.", code));
    // With stopOnError the breakpoint is left for a person to clear. Otherwise the input is pulsed
    // and following resumes; if the code is still positive at that poll, it is logged and pulsed
    // again.
    if (m_options.stopOnError) return WaitBreakPoint();
    if (m_xol4) return ClearBreakPointXol4();
    return ClearBreakPoint();
}

void BatchTestRun::ClearBreakPoint() { _ClearBreakPoint("DriveInput.1.", "DriveInput"); }

void BatchTestRun::ClearBreakPointXol4() { _ClearBreakPoint("VrzConnect.VrzInput.1.", "VrzInput"); }

void BatchTestRun::_ClearBreakPoint(const char* prefix, const char* shown) {
    if (!_Connected()) return _LeaveLoop();
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "    == BatchTest - Clearing BreakPoint");
    m_forcePrefix = prefix;
    m_forceShown = shown;
    // Held from before the first write: a force the device took although the
    // answer was lost is given back as well.
    m_forcedHigh = false;
    // The undo reads the members when it runs, not when it is made. It drops the input only if
    // m_forcedHigh is set, then clears ForceEnable even if that write failed, and reports success
    // only when both worked.
    m_force = BatchTestHold([this] {
        bool ok = true;
        if (m_forcedHigh) ok = _Write((m_forcePrefix + "Force").c_str(), 0);
        if (ok) m_forcedHigh = false;
        return _Write((m_forcePrefix + "ForceEnable").c_str(), 0) && ok;
    });
    if (!_Write((m_forcePrefix + "ForceEnable").c_str(), 1)) {
        _Failed("Internal Error: failed to set " + m_forceShown + ".1.ForceEnable.\n",
                " - ERROR- failed to set " + m_forceShown + ".1.ForceEnable.");
        m_force.Give();
        return _LeaveLoop();
    }
    _After(Step::ForceLow, m_doc.m_batchTiming.forceSettle);
}

// One pulse is low, high, low, release. With the default timing the levels start 10, 1010 and 2010
// ms after ForceEnable was written, the release comes at 3010 ms, and the next Follow pass one
// poll period later.
void BatchTestRun::_PulseStep(Step step) {
    const std::string force = m_forcePrefix + "Force";
    const std::string name = m_forceShown + ".1.";
    const auto failed = [&](const std::string& box, const std::string& line) {
        _Failed(box, line);
        m_force.Give();
        _LeaveLoop();
    };
    const int pulse = m_doc.m_batchTiming.pulse;
    switch (step) {
    case Step::ForceLow:
    case Step::ForceLowAgain:
        if (!_Write(force.c_str(), 0))
            return failed("Internal Error: failed to Clear " + name + "ForceBit.\n", " - ERROR- failed to set " + name + "ForceBit.");
        // Cleared only once the low level is written; if the second low write fails, the flag is
        // still set and the undo tries the input again.
        m_forcedHigh = false;
        return _After(step == Step::ForceLow ? Step::ForceHigh : Step::ForceRelease, pulse);
    case Step::ForceHigh:
        // Set before the write, so that a high level the device took despite a reported failure is
        // still undone.
        m_forcedHigh = true;
        if (!_Write(force.c_str(), 1))
            return failed("Internal Error: failed to set " + name + "ForceBit.\n", " - ERROR- failed to set " + name + "ForceBit.");
        return _After(Step::ForceLowAgain, pulse);
    case Step::ForceRelease:
        if (!m_force.Give()) {
            _Failed("Internal Error: failed to clear " + name + "ForceEnable.\n", " - ERROR- failed to set " + name + "ForceEnable.");
            return _LeaveLoop();
        }
        return _After(Step::Follow, m_options.pollWaitMs);
    default: return;
    }
}

void BatchTestRun::WaitBreakPoint() {
    // Nothing is reported here; _FollowPass finds the lost connection itself and ends the run.
    if (!_Connected()) return _After(Step::Follow, m_options.pollWaitMs);
    tqlTraceDlg::PostMsgWithFilter(TRACE_BATCH_TEST, "    == BatchTest - Waiting For Cleared BreakPoint");
    m_log.Line("    == BatchTest - Waiting For Cleared BreakPoint");
    // After a failed read the 0 cannot cause a wait: the pass below sees either a different value
    // or one that is not positive, and both go back to Follow.
    if (!_ReadInt("Var.0.Value", m_breakPoint, 1, 1)) m_breakPoint = 0;
    _WaitBreakPointPass();
}

void BatchTestRun::_WaitBreakPointPass() {
    // The program goes on once someone clears the breakpoint by hand; the
    // run then follows it again, whatever ended the wait.
    long long now = 0;
    // A change of the code ends the wait as much as an error does. From breakpoint 3, a 0 means
    // the program runs on and a 5 is a new breakpoint, and _FollowPass sorts out which; an
    // unchanged 3 is polled again.
    if (!_Connected() || !m_doc.CheckFaults(m_log, 0) || !_ReadInt("Var.0.Value", now, 1, 1) ||
        static_cast<int32_t>(now) != static_cast<int32_t>(m_breakPoint))
        return _After(Step::Follow, m_options.pollWaitMs);
    if (static_cast<int32_t>(now) <= 0) return _After(Step::Follow, m_options.pollWaitMs);
    _After(Step::WaitBreakPoint, m_doc.m_batchTiming.breakPointPoll);
}

// ---------------------------------------------------------------------------
// After the program

void BatchTestRun::_StopMotion(Step then) {
    CUApp* app = m_doc.GetUApp();
    if (!app) return _After(then, 0);
    app->SetMotionStopped(1);
    // The undo keeps the bare pointer, so the application object must outlive the hold. A non-zero
    // return counts as motion released.
    m_motionStop = BatchTestHold([app] { return app->SetMotionStopped(0) != 0; });
    _After(then, m_doc.m_batchTiming.motionStop);
}

void BatchTestRun::_LeaveLoop() {
    // The forced input goes back before the checks, so they look at the device without it.
    m_force.Give();
    std::string finding;
    long long v = 0;
    // The checks stop at the first finding: commanded motion, then an active program, and only if
    // none is active the Blocked flags. A failed read adds no finding.
    if (_ReadInt("MotorAxis.CommandingMotion", v) && v != 0) {
        finding = "Commanding Motion=TRUE, ";
    } else if (_ReadInt("Program.AnyActive", v)) {
        if (v != 0) {
            finding = "Program.AnyActive=TRUE";
        } else {
            IRegistry* reg = m_doc.m_pRegistry;
            TqlVariant probe;
            // True means the next kind may be checked: this one has no Blocked item, or its flag
            // was read. False, for an empty table or a failed read, skips the next kind as well.
            // If both flags read 0, both texts end up in finding.
            const auto blocked = [&](const char* kind, const char* missing) {
                const std::string object(kind);
                if (!reg || reg->GetAttribute((object + ".0.Blocked").c_str(), ATTR_cvxUserAddr, probe) != S_OK) return true;
                long long size = 0, on = 0;
                if (!_ReadInt((object + ".TableSize").c_str(), size, 1, 1) || size == 0) return false;
                if (!_ReadInt((object + ".0.Blocked").c_str(), on, 1, 1)) return false;
                if (on == 0) finding += missing;
                return true;
            };
            if (blocked("RealTimeProgram", " RealTimeProgram.0.Blocked is not active."))
                blocked("CyclicProgram", " CyclicProgram.0.Blocked is not active.");
        }
    }
    if (!finding.empty()) m_log.Traced("ERROR At end of test Detected- " + finding);
    if (_Connected() && m_doc.GetUApp()) return _StopMotion(Step::EndMotionRelease);
    _End();
}

// The holds are given back and the end time is written while the log is still open, because Line
// drops text after Close. Setting Done makes IsRunning false, and the document gets the result
// last.
void BatchTestRun::_End() {
    m_timer.stop();
    m_force.Give();
    m_motionStop.Give();
    m_log.Traced("          End: " + _Clock() + " ");
    m_log.Close();
    m_step = Step::Done;
    m_doc.m_batchTestResult = m_result;
}
