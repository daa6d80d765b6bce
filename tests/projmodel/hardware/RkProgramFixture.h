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
#include "tests/sim/SimValues.h"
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

// SetUp prepares the ini file, the simulator and two process-wide hooks, so a test creates its
// AServerApp afterwards, then calls TakeOnline and Click. The message box hook captures this
// fixture, so it must not outlive it.
class RkProgram : public ::testing::Test {
protected:
    void SetUp() override {
        aft::App();
        // Each stub holds only a definition header with a name count of zero, so it lists no
        // motors.
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        // Fills in the path that every Ini call below writes to, so it has to come first.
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
        // The order of the tests matters. Boxes about motor files or RkInitialize.ini get OK and
        // are not recorded; all others are recorded before they are answered. The save prompt is
        // matched by its opening words, so it gets No whatever its buttons are. For the rest the
        // low four bits of the type give the button set: 0x24 (question icon, Yes/No) masks to 4,
        // which is MB_YESNO, and gets Yes.
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            for (const char* own : {"motor", "Motor", "RkInitialize.ini"})
                if (r.text.find(own) != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    // Puts back the answerer that SetUp replaced, since the hooks would otherwise carry over into
    // the next test.
    void TearDown() override {
        CmpFamilyDoc::SetDeviceChooser({});
        plat::SetMessageBoxAnswerer(m_previous);
    }
    void Ini(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), ini.c_str());
    }
    // The drive holds the project's module and application at the project's
    // revision; Path Change and Reconnect take the project online.
    void TakeOnline(AServerApp& app, CmpFamilyDoc& doc) {
        CoRegistry& reg = doc.GetCoRegistry();
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(rev, base);
        const int moduleRev = static_cast<int>(rev);
        // A failed assertion returns from this helper only, so a caller that must stop has to
        // check for fatal failures itself.
        ASSERT_TRUE(doc._SetAddress(1));
        for (const char* name : {"ProductRevInfo.FWMaxRegRev", "ProductRevInfo.UserAppRegRev"})
            SetSimValue(sim, reg, name, moduleRev);
        SetSimValue(sim, reg, "ProductRevInfo.PreventUpload", 0);
        // The sequence number is read from the project's own registry and written to the
        // simulator, so both sides hold the same one.
        TqlVariant sequence;
        ASSERT_EQ(reg.GetAttribute("ProductRevInfo.SequenceID", ATTR_cvxValue, sequence), S_OK);
        SetSimValue(sim, reg, "ProductRevInfo.SequenceID", static_cast<int>(static_cast<long>(sequence)));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":17,"param":51,"value":)" + std::to_string(moduleRev) + "}"));
        app.Frame()->SendCommand(ZentarBaseDoc::ID_PATH_CHANGE);
        app.Frame()->SendCommand(ZentarBaseDoc::ID_RECONNECT);
        // The connection is checked once, straight after the commands, while the online status is
        // polled because it may follow later.
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
        ASSERT_TRUE(ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == 1; })) << AllBoxes();
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    // Makes the node's row current, then raises the click event by hand. Returns false for a null
    // node, or when the node's page is not loaded by the end of the wait.
    static bool Click(ZentarView* view, CUApp* uapp, UAppNodeBase* node) {
        if (!node) return false;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        return ProcessUntil(
            [&] { return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); });
    }
    // Does nothing unless CALDX_SHOT_DIR is set. The directory is created if needed, and a picture
    // of the same name is overwritten.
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
