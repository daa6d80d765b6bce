// Upload All as the user answers its dialog: the row of the device picked
// once the scan lists it, then Upload.
#pragma once
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "tests/platform/qt_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <string>

namespace uploadall {

// The Upload All dialog's list of what the scan finds and its Upload button.
constexpr int kDeviceList = 39076;
constexpr int kUploadButton = 39067;

// In the Upload All dialog the next command opens: the row of the device at
// that address and unit is clicked once the scan lists it, then Upload.
// Whether the row came is kept in listed.
inline void InUploadAllPick(bool* listed, const std::string& address) {
    QTimer::singleShot(0, [listed, address] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        QTreeWidgetItem* row = nullptr;
        *listed = ProcessUntil([&] {
            dlg = QApplication::activeModalWidget();
            list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, kDeviceList)) : nullptr;
            for (int i = 0; list && i < list->GetItemCount() && !row; ++i)
                if (list->GetItemText(i, 0) == address && list->GetItemText(i, 1) == "1" &&
                    !list->GetItemText(i, 2).empty())
                    row = list->topLevelItem(i);
            return row != nullptr;
        });
        EXPECT_TRUE(*listed) << "Upload All did not list " << address;
        if (!dlg) return;
        if (row) {
            list->scrollToItem(row);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
            EXPECT_TRUE(row->isSelected());
        }
        if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, row ? kUploadButton : IDCANCEL)))
            QTest::mouseClick(b, Qt::LeftButton);
    });
}

}  // namespace uploadall
