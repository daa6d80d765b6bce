// A device command that runs only while the user holds a button, a jog for
// example: the press starts it, and whatever ends the hold stops it (the
// button let go, the mouse capture or the focus lost, the page left, the
// device gone offline). The state follows only what the device
// acknowledged:
// - a start the device did not fully take is stopped all the same, as part
//   of it may have arrived;
// - a stop the device did not take is reported once and tried again on every
//   later press or end, and once when the device is online again after the
//   line was lost, until it is taken; no new start is made meanwhile. It is
//   not repeated on a timer: each try waits on the device, and a device that
//   does not answer would otherwise keep the line busy and the live values
//   unread.
// A device write pumps the GUI's events while it waits, so an end can arrive
// while the start is still being written: it is kept and acted on as soon
// as the start returns. Used on the GUI thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

class PressAndHold {
public:
    enum class State { Idle, Starting, Running, Stopping, StopFailed };
    enum class End { ButtonUp, CaptureLost, FocusLost, PageLeft, Offline, StopKey };
    // How a start went: every write acknowledged; refused before anything
    // reached the device (nothing runs); or refused part way (it may run).
    enum class Start { Done, NotSent, Failed };

    struct Device {
        std::function<Start(int command)> start;
        std::function<bool()> stop;  // true when the device acknowledged the stop
        // Told once per run of failed stops; empty: the trace and a message box.
        std::function<void(const std::string&)> report;
    };

    explicit PressAndHold(Device device);
    // Writes nothing: the owner ends the hold while its device is still there.
    ~PressAndHold();
    PressAndHold(const PressAndHold&) = delete;
    PressAndHold& operator=(const PressAndHold&) = delete;

    // Starts the command when nothing runs; false when it did not start. A
    // press while a start or stop is still being written is refused (it is
    // not kept for later): the user presses again once it is answered.
    bool Press(int command);
    // Stops what runs or is being started; nothing when idle.
    void Release(End why);
    // Tries a failed stop again.
    void RetryStop();
    // The page's online state: going offline ends the hold; online again
    // after that, a stop not yet taken is sent once more (posted, so that
    // it waits on the device outside the caller's notification).
    void SetOnline(bool online);

    State GetState() const { return m_state; }
    // The command started last while it runs or is not yet known stopped; -1 otherwise.
    int GetCommand() const { return m_command; }
    static const char* Name(End why);
    static const char* Name(State state);

private:
    void Stop(const char* why);

    Device m_device;
    State m_state = State::Idle;
    int m_command = -1;
    const char* m_endWanted = nullptr;  // an end that arrived while starting
    bool m_reported = false;
    bool m_offlineSeen = false;
    // False once the hold is deleted: a start or stop whose wait saw its
    // page deleted touches nothing of it afterwards.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
