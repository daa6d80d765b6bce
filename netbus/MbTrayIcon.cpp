/*
 * Shows one notification-area icon through a Qt tray object made on first use. The other SetIcon
 * overloads and SetStandardIcon choose a picture and tip, then end in the QIcon overload, which
 * does the showing and hiding. A click is posted to the owner window, which passes it to
 * OnTrayNotification to open the menu or send a WM_COMMAND back. Until SetNotificationWnd has
 * given an owner and a message, clicks are dropped.
 */
#include "netbus/MbTrayIcon.h"

#include "platform/resmodule.h"
#include "trace/tqlTraceDlg.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace {
constexpr size_t kTipSize = 128;  // characters, terminating zero included

// A text of 128 characters is cut to 127, which leaves room for the terminating zero.
std::string Clip(const std::string& s) { return s.size() < kTipSize ? s : s.substr(0, kTipSize - 1); }
}  // namespace

MbTrayIcon::MbTrayIcon(UINT id) : m_id(id), m_tip(Clip(plat::LoadChainString(id))) {}

MbTrayIcon::~MbTrayIcon() { SetIcon(static_cast<UINT>(0)); }

bool MbTrayIcon::IsAvailable() {
    return QApplication::instance() != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

void MbTrayIcon::SetNotificationWnd(HWND owner, UINT callbackMessage) {
    m_owner = owner;
    m_callback = callbackMessage;
}

BOOL MbTrayIcon::SetIcon(const QIcon& icon, const char* tip) {
    // Stored before the early returns, so TipText changes even when the icon is removed or cannot
    // be shown.
    if (tip) m_tip = Clip(tip);
    if (icon.isNull()) {
        if (!m_shown) return TRUE;
        if (m_tray) m_tray->hide();
        m_shown = false;
        return TRUE;
    }
    if (!IsAvailable()) {
        tqlTraceDlg::PostMsg("[MbTrayIcon::SetIcon] no notification area on this desktop; icon %u not shown", m_id);
        m_shown = false;
        return FALSE;
    }
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        // Clicks reach the owner as its callback message, as the owner expects.
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason r) {
            if (!m_owner || !m_callback) return;
            // 0 marks the other kinds of activation, such as a single click, which are not passed
            // on.
            LPARAM mouse = r == QSystemTrayIcon::DoubleClick ? WM_LBUTTONDBLCLK
                           : r == QSystemTrayIcon::Context     ? WM_RBUTTONUP
                                                               : 0;
            if (mouse) PostMessage(m_owner, m_callback, m_id, mouse);
        });
    }
    m_tray->setIcon(icon);
    m_tray->setToolTip(QString::fromLatin1(m_tip.c_str()));
    m_tray->show();
    m_shown = m_tray->isVisible();
    return m_shown ? TRUE : FALSE;
}

BOOL MbTrayIcon::SetIcon(const char* iconName, const char* tip) {
    if (!iconName) return SetIcon(QIcon(), tip);
    return SetIcon(QIcon(QString::fromLocal8Bit(iconName)), tip);
}

BOOL MbTrayIcon::SetStandardIcon(const char* name, const char* tip) {
    if (!QApplication::instance()) {
        if (tip) m_tip = Clip(tip);
        return FALSE;
    }
    const std::string n = name ? name : "";
    // Stays in force for a null or unlisted name, "IDI_APPLICATION" included.
    QStyle::StandardPixmap sp = QStyle::SP_DesktopIcon;
    if (n == "IDI_INFORMATION" || n == "IDI_ASTERISK")
        sp = QStyle::SP_MessageBoxInformation;
    else if (n == "IDI_WARNING" || n == "IDI_EXCLAMATION")
        sp = QStyle::SP_MessageBoxWarning;
    else if (n == "IDI_ERROR" || n == "IDI_HAND")
        sp = QStyle::SP_MessageBoxCritical;
    else if (n == "IDI_QUESTION")
        sp = QStyle::SP_MessageBoxQuestion;
    return SetIcon(QApplication::style()->standardIcon(sp), tip);
}

BOOL MbTrayIcon::SetIcon(UINT id) {
    if (id == 0) return SetIcon(QIcon(), nullptr);
    m_tip = Clip(plat::LoadChainString(id));
    QIcon icon = QApplication::instance() ? QApplication::windowIcon() : QIcon();
    // A null icon would count as a removal below, so an application without a window icon gets the
    // desktop one.
    if (icon.isNull() && QApplication::instance()) icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    return SetIcon(icon, nullptr);
}

LRESULT MbTrayIcon::OnTrayNotification(WPARAM id, LPARAM mouseMessage) {
    if (id != m_id || (mouseMessage != WM_RBUTTONUP && mouseMessage != WM_LBUTTONDBLCLK)) return 0;
    if (m_menu.empty()) return 0;
    const UINT first = m_menu.front().first;
    if (mouseMessage == WM_RBUTTONUP) {
        if (!QApplication::instance()) return 0;
        auto* menu = new QMenu();
        // popup returns while the menu is still open, so the menu has to delete itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        bool isFirst = true;
        for (const auto& [cmd, text] : m_menu) {
            if (cmd == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(QString::fromLatin1(text.c_str()));
            if (isFirst) {
                menu->setDefaultAction(a);
                isFirst = false;
            }
            // Copied for the lambda, which runs after this call has returned and so must not lean
            // on this object or the loop variables.
            HWND owner = m_owner;
            UINT command = cmd;
            QObject::connect(a, &QAction::triggered, [owner, command] {
                if (owner) SendMessage(owner, WM_COMMAND, command, 0);
            });
        }
        menu->popup(QCursor::pos());
    } else if (m_owner) {
        SendMessage(m_owner, WM_COMMAND, first, 0);
    }
    return 1;
}
