// The program against the simulated drive on serial line COM7: the settings
// that point the program and its device scanner at that line only, and the
// scanner dialog answered as a user does, with the first device it finds.
#pragma once
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/profile.h"
#include "platform/wintypes.h"
#include "tests/platform/qt_app.h"
#include "zentar/ScanRangeDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

// The settings of the INI file for a drive at COM7 whose Modbus TCP side
// listens on tcpPort: the direct-command time-out long enough for a loaded
// machine (no step of these tests tests a time-out), and the scanner
// looking at COM7 only.
inline void PointProgramAtSerialDrive(const std::string& ini, int tcpPort, const char* scanTimeoutMs) {
    auto set = [&ini](const char* section, const std::string& key, const std::string& value) {
        WritePrivateProfileString(section, key.c_str(), value.c_str(), ini.c_str());
    };
    set("TCP", "Port", std::to_string(tcpPort));
    set("Serial", "Port", "7");
    set("Serial", "Baud Rate", "38400");
    set("Commhub", "DirectReadTimeout", "20000");
    for (int port = 1; port <= 8; ++port) set("Scanner", "Scan COM" + std::to_string(port), port == 7 ? "1" : "0");
    set("Scanner", "Scan COM256", "0");
    set("Scanner", "Scan Ethernet", "0");
    set("Scanner", "Comm_Timeout", scanTimeoutMs);
}

// Picks the first device the scanner dialog lists once it shows one; keeps
// the dialog's title and the device's row text where they are asked for.
inline void PickFirstScannedDevice(std::string* title, std::string* device) {
    QTimer::singleShot(0, [title, device] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        EXPECT_TRUE(ProcessUntil(
            [&] {
                dlg = QApplication::activeModalWidget();
                list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, ScanRangeDlg::IDC_LIST)) : nullptr;
                return list && list->GetItemCount() > 0 && !list->GetItemText(0, 1).empty();
            }));
        if (!dlg) return;
        if (title) *title = dlg->windowTitle().toStdString();
        if (device && list) *device = list->GetItemText(0, 1);
        if (list && list->GetItemCount() > 0) list->topLevelItem(0)->setSelected(true);
        if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) ok->click();
    });
}
