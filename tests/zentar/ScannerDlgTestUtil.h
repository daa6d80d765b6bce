// Helpers of the scanner dialog tests: running a modal dialog while a test
// acts in it, its buttons and edits, and pictures of it.
#pragma once
#include "../platform/qt_app.h"
#include "platform/gui/QdCommonDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/msgloop.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace scandlg {

// Runs the dialog modally; `during` acts in it once it is shown and must end it.
inline int RunModal(QdCommonDlg& dlg, const std::function<void()>& during) {
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(ProcessUntil([&] { return dlg.Window() && dlg.Window()->isVisible(); }));
        during();
    });
    return dlg.DoModal();
}

inline QWidget* Ctrl(QdCommonDlg& dlg, int id) { return plat::FindControl(dlg.Window(), id); }

inline void Click(QdCommonDlg& dlg, int id) {
    auto* b = qobject_cast<QAbstractButton*>(Ctrl(dlg, id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

inline std::string Text(QdCommonDlg& dlg, int id) { return plat::GetControlText(Ctrl(dlg, id)); }

// Types text into an edit and lets it lose the focus.
inline void Type(QdCommonDlg& dlg, int id, const std::string& text) {
    auto* e = qobject_cast<QLineEdit*>(Ctrl(dlg, id));
    ASSERT_NE(e, nullptr) << id;
    e->setText(QString::fromStdString(text));
    emit e->editingFinished();
}

inline void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
    }
}

}  // namespace scandlg
