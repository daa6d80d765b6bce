// A small progress window: a message and an optional bar. It shows itself
// when constructed and closes when destroyed. Callers hand one window down
// through nested operations; the range and the position are theirs to set.
#pragma once
#include "platform/wintypes.h"

#include <string>

class QLabel;
class QProgressBar;
class QWidget;

class StatusWnd {
public:
    // The last three arguments are kept for the callers' sake; the window
    // always shows at once.
    StatusWnd(const char* message, QWidget* parent, int = 0, int = 0, int = 1);
    ~StatusWnd();
    StatusWnd(const StatusWnd&) = delete;
    StatusWnd& operator=(const StatusWnd&) = delete;

    void SetMessage(const char* text);
    std::string GetMessage() const { return m_message; }
    void EnableBar(int range);
    // Redraws; step 1 also advances the position by one.
    void UpdateInfo(int step);
    QWidget* Window() const { return m_window; }

    int m_nRange = 0;
    int m_nPos = 0;

private:
    std::string m_message;
    QWidget* m_window = nullptr;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};
