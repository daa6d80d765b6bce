// Answering the modal dialogs a GUI test opens: the action runs on the next
// modal dialog once it shows, from the event loop the dialog itself runs.
#pragma once
#include "platform/gui/dialogbuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <functional>

inline void OnModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || !timer->isActive()) return;
        timer->stop();
        timer->deleteLater();
        action(dlg);
    });
    timer->start();
}

// Clicks the dialog's button with this control id, if it has one.
inline void Click(QWidget* dlg, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id))) b->click();
}
