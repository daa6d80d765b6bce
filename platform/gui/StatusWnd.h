// A modeless progress window: a status text, a progress bar and a Cancel
// button. The work advances it and polls IsCanceled; the window never drives
// the work. Without a Qt application it keeps its state without showing.
#pragma once
#include "platform/wintypes.h"

#include <QObject>
#include <QDialog>
#include <QPointer>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class StatusWnd {
public:
    // flag1 and flag2 are accepted for callers' sake; the window always has
    // its Cancel button and shows at once.
    StatusWnd(const std::string& text, QWidget* parent, int range, BOOL flag1 = TRUE, BOOL flag2 = TRUE);
    ~StatusWnd();
    StatusWnd(const StatusWnd&) = delete;
    StatusWnd& operator=(const StatusWnd&) = delete;

    void SetMessage(const std::string& text);
    std::string GetMessage() const { return m_text; }
    // Shows the bar with this range.
    void EnableBar(int range);
    // Advances the position by n (0 only applies m_nRange and m_nPos) and redraws.
    void UpdateInfo(int n);
    BOOL IsCanceled() const { return m_canceled; }
    // Closes the window; later calls only keep the state.
    void DestroyWindow();
    // The Cancel button's action.
    void Cancel() { m_canceled = TRUE; }

    QDialog* Window() const { return m_dlg; }

    // Callers may set these before UpdateInfo(0).
    int m_nRange;
    int m_nPos = 0;

private:
    std::string m_text;
    BOOL m_canceled = FALSE;
    QPointer<QDialog> m_dlg;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};
