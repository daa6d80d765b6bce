// A small floating window with a thin caption of its own (drag it to move
// the window, a close box at its right end) above a client area. The
// floating watch window is made on it; messages the derived window does not
// handle go to ItsyWnd::WindowProc.
#pragma once
#include "platform/rect.h"
#include "platform/winmsg.h"

#include <QWidget>

#include <string>

class QLabel;
class QToolButton;

class ItsyWnd : public QWidget, public plat::Window {
public:
    static constexpr int kCaptionHeight = 14;

    explicit ItsyWnd(QWidget* owner = nullptr, const std::string& caption = {});
    ~ItsyWnd() override;

    // Where the window's contents go.
    QWidget* Client() const { return m_client; }
    void SetCaption(const std::string& caption);
    std::string GetCaption() const;
    QToolButton* CloseBox() const { return m_close; }

    // WM_CLOSE closes the window; other messages answer 0.
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_caption;
    QLabel* m_title;
    QToolButton* m_close;
    QWidget* m_client;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// The window rectangle that gives the window the client rectangle rect
// (the caption and the border are added around it), in place.
void ibAdjustWindowRect(HWND window, RECT* rect);
