// File > New as a user answers it in the tests: the kind is picked in the
// tree of families once the dialog shows.
#pragma once
#include "platform/gui/dialogbuilder.h"
#include "platform/wintypes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Picks the row of the File > New tree with this text once the dialog shows.
inline void ChooseInNewDialog(const QString& kind) {
    QTimer::singleShot(0, [kind] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* tree = qobject_cast<QTreeWidget*>(plat::FindControl(dlg, 37028));
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem*> rows = tree->findItems(kind, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(rows.isEmpty()) << kind.toStdString();
        tree->setCurrentItem(rows.front());
        qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))->click();
    });
}
