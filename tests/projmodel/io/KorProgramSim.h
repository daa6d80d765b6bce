// The program against the simulated drive on serial line COM7, as a user
// works a Kor-3 project: File > New makes the project, a node is chosen in
// its tree, Download and Upload go through the menus and the scanner
// dialog, and the window is kept as a PNG. The drive answers in datagram
// mode; the project's programs (the wiring among them) travel with it.
#pragma once
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ProjectPrograms.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korprogram {

constexpr UINT kDownload = 14014, kDisconnect = 14012, kUpload = 14440;
constexpr UINT kKor3Template = 3290;

class KorProgramSim : public ::testing::Test {
protected:
    void SetUp() override {
        aft::App();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        GetINIFileName(ini);
        ASSERT_TRUE(sim.Ok());
        PointProgramAtSerialDrive(ini, sim.TcpPort(), "2000");
        WritePrivateProfileString("Serial", "FlashErase", "10000", ini.c_str());
        plat::MapComPort(7, sim.RtuPath());
        ::setenv("CALDX_COM7", sim.RtuPath().c_str(), 1);
        for (const char* cmd : {R"({"cmd":"set","key":"registry_mode","value":"datagram"})",
                                R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})",
                                R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})"})
            ASSERT_TRUE(sim.Cmd(cmd));
        previous = roundtrip::AnswerAsAUserWhileProjectsTravel(boxes);
        AServerApp::Environment env;
        env.instanceName = "CaldxKorProgram-" + std::to_string(getpid());
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        app->Frame()->resize(1100, 800);
        kor3 = FindTemplate(*app, kKor3Template);
        ASSERT_NE(kor3, nullptr);
    }
    void TearDown() override {
        if (app) {
            app->CloseAllDocuments(TRUE);
            app->ExitInstance();
            delete app->Frame();
            app.reset();
        }
        plat::SetMessageBoxAnswerer(previous);
        ::unsetenv("CALDX_COM7");
    }
    // File > New Kor-3 at the drive's address; with program, when the project is to be downloaded, one user program
    // (a module takes no project without one).
    ZentarBaseDoc* NewProject(bool program = false) {
        ZentarBaseDoc* doc = NewProjectThroughMenu(*app, kor3, QStringLiteral("Kor-3 Setup"));
        if (!doc || !doc->_SetAddress(1)) return nullptr;
        if (program && FAILED(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1))) return nullptr;
        return doc;
    }
    // The node of that caption in the project's tree, chosen there; its page once loaded.
    static BaseViewManager* Choose(ZentarBaseDoc& doc, UAppNodeBase* node) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        CUApp* uapp = doc.GetUApp();
        if (!view || !uapp || !node) return nullptr;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() &&
                                       uapp->GetBvmCurrent()->IsDialogLoaded(); },
                          10000))
            return nullptr;
        return uapp->GetBvmCurrent();
    }
    // Download of the active project to the drive the scanner finds; true
    // when the project is connected afterwards.
    bool Download(ZentarBaseDoc& doc) {
        [&] { ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, doc)); }();
        PickFirstScannedDevice(nullptr, nullptr);
        app->Frame()->SendCommand(kDownload);
        return doc.IsConnected();
    }
    // A second new project takes the drive's project by Upload.
    ZentarBaseDoc* UploadIntoNewProject() {
        app->Frame()->SendCommand(kDisconnect);
        ZentarBaseDoc* copy = NewProject();
        if (!copy) return nullptr;
        PickFirstScannedDevice(nullptr, nullptr);
        app->Frame()->SendCommand(kUpload);
        return copy;
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(app->Frame()->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
    std::string Boxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }

    aft::TempHome home;
    SimDevice sim;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer previous;
    std::unique_ptr<AServerApp> app;
    QdMultiDocTemplate* kor3 = nullptr;
};

}  // namespace korprogram
