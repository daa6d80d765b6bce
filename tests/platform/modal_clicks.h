// Driving a modal dialog from a test: an action run once the dialog shows,
// and clicks on its buttons by control id.
#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/dialogbuilder.h"

// Runs action on the modal window once it shows.
inline void WhenShown(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        if (QWidget* dlg = QApplication::activeModalWidget()) action(dlg);
    });
}

// Clicks the button of the control id; a failure when the dialog has none.
inline void Click(QWidget* dlg, int id) {
    auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
}
