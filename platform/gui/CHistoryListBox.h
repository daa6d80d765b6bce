// The small progress-message list of the scan dialogs: it keeps only the
// newest five lines and draws them in a small font. Other threads add lines
// with LB_ADDSTRING through its window handle; the owner thread handles them.
#pragma once
#include "platform/winmsg.h"

#include <QListWidget>
#include <memory>

class CHistoryListBox : public QListWidget {

public:
    static constexpr int kMaxLines = 5;
    static constexpr int kItemHeight = 9;  // the least; a line gets its type's height
    static int LineHeight();

    explicit CHistoryListBox(QWidget* parent = nullptr);
    ~CHistoryListBox() override;

    HWND GetSafeHwnd() const;
    // The list-box messages: add, insert, delete, reset, count, text. After an
    // add the oldest line goes when there are more than five.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    void PreSubclassWindow();

private:
    class Window;
    class Delegate;
    std::unique_ptr<Window> m_window;
};
