#include "platform/gui/StatusWnd.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

StatusWnd::StatusWnd(const char* message, QWidget* parent, int, int, int) : m_message(message ? message : "") {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    m_window = new QWidget(parent, Qt::Dialog);
    auto* layout = new QVBoxLayout(m_window);
    m_label = new QLabel(QString::fromLatin1(m_message.c_str()), m_window);
    m_bar = new QProgressBar(m_window);
    m_bar->hide();
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    m_window->show();
}

StatusWnd::~StatusWnd() { delete m_window; }

void StatusWnd::SetMessage(const char* text) {
    m_message = text ? text : "";
    if (m_label) m_label->setText(QString::fromLatin1(m_message.c_str()));
}

void StatusWnd::EnableBar(int range) {
    m_nRange = range;
    m_nPos = 0;
    if (m_bar) {
        m_bar->setRange(0, range);
        m_bar->setValue(0);
        m_bar->show();
    }
}

void StatusWnd::UpdateInfo(int step) {
    if (step == 1) ++m_nPos;
    if (m_bar) {
        m_bar->setRange(0, m_nRange);
        m_bar->setValue(m_nPos < m_nRange ? m_nPos : m_nRange);
    }
}
