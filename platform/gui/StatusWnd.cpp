/*
 * Holds the progress state in members and mirrors it into a modeless dialog while one exists. The
 * setters change the member first and the widgets second, so the state stays right without a
 * window. Cancelling only sets a flag, and the window itself is removed by DestroyWindow, which
 * the destructor also calls.
 */
#include "platform/gui/StatusWnd.h"

#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

StatusWnd::StatusWnd(const std::string& text, QWidget* parent, int range, BOOL, BOOL)
    : m_nRange(range), m_text(text) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    m_dlg = new QDialog(parent);
    m_dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    m_dlg->setModal(false);
    // Titled as the program's boxes are (the window manager would show the
    // executable's name).
    m_dlg->setWindowTitle(plat::ToQString(plat::ApplicationTitle()));
    auto* layout = new QVBoxLayout(m_dlg);
    m_label = new QLabel(plat::ToQString(text), m_dlg);
    m_bar = new QProgressBar(m_dlg);
    // Qt shows a busy indicator for a range of 0 to 0, so a range of 0 or less becomes 0 to 1.
    m_bar->setRange(0, range > 0 ? range : 1);
    m_bar->setValue(0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_dlg);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(cancel);
    QObject::connect(cancel, &QPushButton::clicked, m_dlg, [this] { Cancel(); });
    QObject::connect(m_dlg, &QDialog::rejected, m_dlg, [this] { Cancel(); });
    m_dlg->show();
}

StatusWnd::~StatusWnd() { DestroyWindow(); }

void StatusWnd::SetMessage(const std::string& text) {
    m_text = text;
    // The label is a child of the dialog, so its plain pointer is valid only while m_dlg is not
    // null.
    if (m_dlg && m_label) m_label->setText(plat::ToQString(text));
}

void StatusWnd::EnableBar(int range) {
    m_nRange = range;
    if (m_dlg && m_bar) {
        m_bar->setRange(0, range > 0 ? range : 1);
        m_bar->setVisible(true);
    }
}

void StatusWnd::UpdateInfo(int n) {
    m_nPos += n;
    // With range 100 and position 95, an advance of 10 stops at 100.
    if (m_nPos > m_nRange) m_nPos = m_nRange;
    if (m_dlg && m_bar) {
        m_bar->setRange(0, m_nRange > 0 ? m_nRange : 1);
        m_bar->setValue(m_nPos);
        // Paints at once, since the working caller may not return to the event loop for a while.
        m_bar->repaint();
    }
}

void StatusWnd::DestroyWindow() {
    if (!m_dlg) return;
    QDialog* dlg = m_dlg;
    // Cleared first, so a repeated call returns early; the disconnect keeps the teardown from
    // being taken for a cancel.
    m_dlg = nullptr;
    dlg->disconnect();
    dlg->hide();
    delete dlg;
}
