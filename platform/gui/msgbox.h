// The one function through which every message box of the program goes.
//
// In the program it shows a modal Qt message box. Tests and batch runs
// install an answerer: the box is then not shown, the answerer sees what
// would have been shown and returns the button pressed.
#pragma once
#include "platform/wintypes.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace plat {

struct MessageBoxRequest {
    std::string text;     // Windows-1252
    std::string caption;  // Windows-1252; empty means the application title
    UINT type = MB_OK;    // MB_ buttons | MB_ICON…
    UINT helpId = 0;
    // A choice box (the motor dialog): the options offered (an empty text is
    // an option that can't be chosen), the chosen one (in: preselected; out:
    // the answer's choice) and the text of its edit field (in and out). An
    // answerer answers IDOK or IDCANCEL and may change both.
    std::vector<std::string> options{};
    int* option = nullptr;
    std::string* edit = nullptr;
};

using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;

// Installs (or, with an empty function, removes) the answerer; returns the previous one.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// True while an answerer is installed: a dialog of the program then asks it
// instead of showing itself.
bool HasMessageBoxAnswerer();

// The caption used when a box has none (the application title).
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// Shows the box and returns IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or
// IDIGNORE. Without an answerer and without a Qt application (no window can
// be shown) the text goes to standard error and the box's default button
// (the first one) is the answer. A box asked for by a thread other than the
// GUI thread is shown on the GUI thread; the caller waits for the answer.
int MessageBox(const MessageBoxRequest& request, QWidget* owner = nullptr);
int MessageBox(const std::string& text, const std::string& caption = {}, UINT type = MB_OK, UINT helpId = 0,
               QWidget* owner = nullptr);

// A box that only tells (a single button, nothing to choose) is first
// offered to the deferral, if one is installed: when it keeps the box (it
// returns true), MessageBox answers IDOK at once and the deferral shows the
// box later, once the calling thread holds nothing that no box may be shown
// under. Installs the deferral (null removes it); returns the previous one.
using MessageBoxDeferral = bool (*)(const MessageBoxRequest& request);
MessageBoxDeferral SetMessageBoxDeferral(MessageBoxDeferral deferral);

// Shows an information box (MB_OK) without waiting for it: the box is shown
// on the GUI thread once the caller's event has been handled, so a thread
// that holds a lock the GUI thread may need never waits on the GUI. Without
// a running application it is answered at once, as MessageBox does.
void PostMessageBox(const MessageBoxRequest& request);

// The answer a box of the given type gives when its first button is pressed.
int DefaultAnswer(UINT type);

// Answers every box with a fixed button and records what was shown; for
// tests. Installs itself on construction and restores the previous
// answerer when it goes.
class ScopedMessageBoxAnswer {
public:
    explicit ScopedMessageBoxAnswer(int answer = -1);  // -1: the default button
    ~ScopedMessageBoxAnswer();
    ScopedMessageBoxAnswer(const ScopedMessageBoxAnswer&) = delete;
    ScopedMessageBoxAnswer& operator=(const ScopedMessageBoxAnswer&) = delete;
    const std::vector<MessageBoxRequest>& Shown() const { return m_shown; }
    void SetAnswer(int answer) { m_answer = answer; }

private:
    int m_answer;
    std::vector<MessageBoxRequest> m_shown;
    MessageBoxAnswerer m_previous;
};

}  // namespace plat
