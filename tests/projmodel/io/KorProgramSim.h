// The program against the simulated drive on serial line COM7, as a user
// works a Kor-3 project: File > New makes the project, a node is chosen in
// its tree, Download and Upload go through the menus and the scanner
// dialog, and the window is kept as a PNG. The drive answers in datagram
// mode; the project's programs (the wiring among them) travel with it.
#pragma once
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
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
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace korprogram {

constexpr UINT kDownload = 14014, kDisconnect = 14012, kUpload = 14440;
constexpr UINT kKor3Template = 3290;

class KorProgramSim : public roundtrip::SerialDriveTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SerialDriveTest::SetUp());
        app = std::make_unique<AServerApp>(InstanceNamed("CaldxKorProgram-"));
        ASSERT_NE(Started(*app, QSize(1100, 800)), nullptr);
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
        SerialDriveTest::TearDown();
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
                                       uapp->GetBvmCurrent()->IsDialogLoaded(); }))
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

    std::unique_ptr<AServerApp> app;
    QdMultiDocTemplate* kor3 = nullptr;
};

}  // namespace korprogram
