// A program started with an Rk family project in view, linked to the
// simulated device over TCP and its serial line: the device chooser answers
// the device at unit 1, message boxes are answered and kept, and a tree node
// is clicked as the user does.
#pragma once
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarView.h"
#include "zentar/family/CmpFamilyDoc.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace hardwaretest {

constexpr UINT kRkTemplate = 3303;

class RkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        aft::App();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        GetINIFileName(ini);
        ASSERT_TRUE(sim.Ok());
        Ini("TCP", "Port", std::to_string(sim.TcpPort()));
        Ini("TCP", "NormalTimeout", "2000");
        Ini("Commhub", "DirectReadTimeout", "20000");
        // Going online leaves the drive's non-volatile values where they are.
        Ini("PreferencesCaldrOperation", "UploadNVMOptions", "1");
        Ini("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "1");
        plat::MapComPort(7, sim.RtuPath());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        CmpFamilyDoc::SetDeviceChooser([](CmpFamilyDoc::ScanRequest& r) {
            r.modbusId = 1;
            return std::string("127.0.0.1");
        });
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            for (const char* own : {"motor", "Motor", "RkInitialize.ini"})
                if (r.text.find(own) != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override {
        CmpFamilyDoc::SetDeviceChooser({});
        plat::SetMessageBoxAnswerer(m_previous);
    }
    void Ini(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), ini.c_str());
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    static bool Click(ZentarView* view, CUApp* uapp, UAppNodeBase* node) {
        if (!node) return false;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        return ProcessUntil(
            [&] { return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); },
            10000);
    }
    void Shot(QWidget* w, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }

    aft::TempHome home;
    SimDevice sim;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
};

}  // namespace hardwaretest
