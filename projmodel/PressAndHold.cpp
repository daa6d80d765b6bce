/*
 * Runs a held device command as a small state machine: Press goes from Idle through Starting to
 * Running, and Stop goes through Stopping to Idle or StopFailed. The device calls may run other
 * events before they return, so the state is set before each call, and the shared alive flag is
 * tested after it, before any member is touched.
 */
#include "projmodel/PressAndHold.h"

#include "platform/gui/msgbox.h"
#include "trace/tqlTraceDlg.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

constexpr const char* kStopFailed =
    "The drive did not acknowledge the command that stops the motion: it may still be moving.\n\n"
    "Possible Solution:\nStop the drive with its own stop or disable input. The command is sent again "
    "when the button is pressed or let go.";

}  // namespace

PressAndHold::PressAndHold(Device device) : m_device(std::move(device)) {}

PressAndHold::~PressAndHold() { *m_alive = false; }

const char* PressAndHold::Name(End why) {
    switch (why) {
    case End::ButtonUp: return "button up";
    case End::CaptureLost: return "mouse capture lost";
    case End::FocusLost: return "focus lost";
    case End::PageLeft: return "page left";
    case End::Offline: return "offline";
    case End::StopKey: return "stop key";
    }
    return "?";
}

const char* PressAndHold::Name(State state) {
    switch (state) {
    case State::Idle: return "Idle";
    case State::Starting: return "Starting";
    case State::Running: return "Running";
    case State::Stopping: return "Stopping";
    case State::StopFailed: return "StopFailed";
    }
    return "?";
}

bool PressAndHold::Press(int command) {
    if (m_state == State::StopFailed) {
        // Nothing new starts before the device has taken the stop.
        RetryStop();
        return false;
    }
    if (m_state == State::Starting || m_state == State::Stopping) {
        tqlTraceDlg::PostMsg("[PressAndHold] command %d refused: command %d is still being %s", command, m_command,
                             m_state == State::Starting ? "started" : "stopped");
        return false;
    }
    if (m_state != State::Idle || !m_device.start) return false;
    m_state = State::Starting;
    m_command = command;
    m_endWanted = nullptr;
    // A copy on the stack, because m_alive itself goes with the object if that is deleted during
    // the start.
    const std::shared_ptr<bool> alive = m_alive;
    const Start started = m_device.start(command);
    if (!*alive) return false;
    if (started == Start::NotSent) {
        tqlTraceDlg::PostMsg("[PressAndHold] command %d refused by the device; nothing started", command);
        m_state = State::Idle;
        m_command = -1;
        return false;
    }
    if (started == Start::Failed) {
        tqlTraceDlg::PostMsg("[PressAndHold] command %d not acknowledged; stopping it", command);
        Stop("start not acknowledged");
        return false;
    }
    m_state = State::Running;
    // An end that came during the start stops the command at once; true is still returned, as the
    // command did start.
    if (const char* why = std::exchange(m_endWanted, nullptr)) Stop(why);
    return true;
}

void PressAndHold::Release(End why) {
    switch (m_state) {
    case State::Idle:
    case State::Stopping: return;
    // Only the name is kept, so a second end before the start returns replaces the first.
    case State::Starting: m_endWanted = Name(why); return;
    case State::Running:
    case State::StopFailed: Stop(Name(why)); return;
    }
}

void PressAndHold::RetryStop() {
    if (m_state == State::StopFailed) Stop("retry");
}

void PressAndHold::SetOnline(bool online) {
    if (!online) {
        m_offlineSeen = true;
        Release(End::Offline);
        return;
    }
    // The flag is cleared before the other tests, so one return online posts at most one retry and
    // a repeated online notice posts none.
    if (!std::exchange(m_offlineSeen, false) || m_state != State::StopFailed || !QCoreApplication::instance()) return;
    QTimer::singleShot(0, [this, alive = m_alive] {
        if (*alive) RetryStop();
    });
}

void PressAndHold::Stop(const char* why) {
    // Set before the device call, so that a press or an end arriving meanwhile is turned away and
    // cannot send a second stop.
    m_state = State::Stopping;
    const std::shared_ptr<bool> alive = m_alive;
    // A missing stop function counts as not acknowledged.
    const bool taken = m_device.stop && m_device.stop();
    if (!*alive) return;
    if (taken) {
        tqlTraceDlg::PostMsg("[PressAndHold] command %d stopped (%s)", m_command, why);
        m_state = State::Idle;
        m_command = -1;
        m_reported = false;
        return;
    }
    m_state = State::StopFailed;
    // Three failed stops in a row give one report; m_reported goes back to false only when a stop
    // is taken, so a later failure is told again.
    if (m_reported) return;
    m_reported = true;
    tqlTraceDlg::PostMsg("[PressAndHold] stop of command %d (%s) not acknowledged", m_command, why);
    if (m_device.report) {
        m_device.report(kStopFailed);
    } else {
        plat::MessageBoxRequest box;
        box.text = kStopFailed;
        box.type = MB_OK | MB_ICONERROR;
        plat::PostMessageBox(box);
    }
}
