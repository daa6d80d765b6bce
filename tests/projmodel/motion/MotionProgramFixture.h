// A Kor-3 project made through File > New in the program, linked to the
// simulated device: what the device holds, the writes it took, a node chosen
// in the project's tree, a page's button, pictures of the frame, and going
// online as the document's reconnect does.
#pragma once
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/MotionKit.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/NewDialog.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/cBaseStream.h"

#include <QAbstractButton>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace motiontest {

using namespace aft;

constexpr UINT kKor3Template = 3290;
constexpr int kUnit = 1;

class MotionProgram : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(sim.Ok());
        GetINIFileName(ini);
        WritePrivateProfileString("TCP", "Port", std::to_string(sim.TcpPort()).c_str(), ini.c_str());
        // The device's replies get two seconds on a loaded machine.
        WritePrivateProfileString("Commhub", "DirectReadTimeout", "2000", ini.c_str());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override {
        // A test that stopped early leaves its program running: it ends as
        // File > Exit ends it, off the line, so that nothing it posted is
        // delivered once the program is gone.
        if (app) {
            for (const auto& t : app->GetTemplates())
                if (auto* kind = dynamic_cast<QdMultiDocTemplate*>(t.get()))
                    for (CDocument* open : kind->GetDocuments())
                        if (auto* project = dynamic_cast<ZentarBaseDoc*>(open)) {
                            project->GetRegistry()->SetOnlineStatus(0);
                            project->GetStream()->CloseStream();
                        }
            CloseProgram();
        }
        plat::SetMessageBoxAnswerer(m_previous);
        sim.Cmd(R"({"cmd":"clear_faults"})");
    }
    // Starts the program (instance `name` of this process) and makes a Kor-3
    // project in it through File > New: its document, view, project and
    // registry. The program ends before the device's faults are cleared.
    void NewKor3Project(const std::string& name) { NewProject(name, kKor3Template, QStringLiteral("Kor-3 Setup")); }
    // The same with a project of the template `kind`, its row `row` in File > New.
    void NewProject(const std::string& name, UINT kind, const QString& row) {
        AServerApp::Environment env;
        env.instanceName = name + "-" + std::to_string(getpid());
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        app->Frame()->resize(1100, 800);
        doc = NewProjectThroughMenu(*app, FindTemplate(*app, kind), row);
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        uapp = doc->GetUApp();
        ASSERT_NE(uapp, nullptr);
        reg = doc->GetRegistry();
    }
    // Closes the project and ends the program as File > Exit does.
    void CloseProgram() {
        app->CloseAllDocuments(TRUE);
        app->ExitInstance();
        delete app->Frame();
        app.reset();
        doc = nullptr;
    }
    // The device holds the parameter (as zeros of its size) so that it takes
    // writes to it.
    void DeviceHolds(ZentarBaseDoc& doc, std::initializer_list<RegistryIdType> ids) {
        RegistryIdType at[5] = {};
        std::string path;
        int i = 0;
        for (RegistryIdType id : ids) {
            at[i++] = id;
            path += (path.empty() ? "" : ",") + std::to_string(id);
        }
        TqlVariant v, type;
        ASSERT_EQ(doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK) << path;
        // A counted byte array travels with its length in front.
        const long t = SUCCEEDED(doc.GetRegistry()->GetAttribute(at, ATTR_AtomicDataType, type)) ? static_cast<long>(type) : 0;
        const bool counted = t == 19 || t == 20 || t == 21;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + path + R"(],"value":")" +
                            std::string(static_cast<size_t>(std::max(2, v.GetSize())) * 2, '0') + "\"" +
                            (counted ? R"(,"counted":true)" : "") + "}"));
    }
    // The device's writes since the last look, as "path=value" of the paths wanted.
    std::vector<std::string> Writes(std::initializer_list<const char*> paths) {
        const std::string got = sim.Command(R"({"cmd":"regdev_writes"})");
        std::vector<std::string> out;
        const std::regex write(R"re(\["([0-9a-f.]+)", "([0-9a-f]*)")re");
        for (auto it = std::sregex_iterator(got.begin(), got.end(), write); it != std::sregex_iterator(); ++it)
            for (const char* p : paths)
                if ((*it)[1] == p) out.push_back((*it)[1].str() + "=" + std::to_string(std::stoul((*it)[2].str(), nullptr, 16)));
        return out;
    }
    // The device's instance 0 of a jog or home collection, as an upload brings it.
    void AsUploaded(motion::MotionCollection* c) {
        RegistryIdType object[5] = {c->GetRegistryObjectId(), 0, 0, 0, 0};
        ASSERT_EQ(reg->CreateSpecificInstance(object, c->GetInstanceParameterId(), 0), S_OK);
        int ok = 1;
        std::string messages;
        c->CreateUappFromRegistry(ok, messages, 1);
    }
    // A cam table added offline from the collection's command, one the drive lets be written.
    void AddWriteableCamTable(UApp3Cams* cams) {
        namespace mid = motion::ids;
        ASSERT_NE(Choose(*view, *uapp, cams), nullptr);
        EXPECT_EQ(cams->OnCommand(cams::kCmdNew, 0), 1);
        ASSERT_EQ(cams->GetInstanceCount(), 1) << AllBoxes();
        const RegistryIdType writeableTempl[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableWriteable, 0, 0};
        RegistryIdType writeable[5] = {};
        ASSERT_EQ(reg->ConvertInstance(writeableTempl, writeable, 0), S_OK);
        TqlVariant yes(1L);
        ASSERT_EQ(reg->SetAttribute(writeable, ATTR_cvxValue, yes), S_OK);
    }
    // Chooses a node in the project's tree; its page once loaded.
    BaseViewManager* Choose(ZentarView& view, CUApp& uapp, UAppNodeBase* node) {
        if (!node) return nullptr;
        uapp.RefreshChoiceTreeView();
        CoSvcTreeCtrl* tree = view.GetTreeCtrl();
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); }))
            return nullptr;
        return uapp.GetBvmCurrent();
    }
    QAbstractButton* Button(ZentarView& view, UINT id) {
        for (QWidget* w : view.GetSoftView()->GetWindow()->findChildren<QWidget*>())
            if (w->property("ctrlId").toInt() == static_cast<int>(id)) {
                if (auto* b = qobject_cast<QAbstractButton*>(w)) return b;
                if (auto* b = w->findChild<QAbstractButton*>()) return b;
            }
        return nullptr;
    }
    void Shot(QWidget* w, const std::string& name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name))));
        }
    }
    // `cmp`: the drive's parameter channel is opened with the line.
    bool GoOnline(ZentarBaseDoc& doc, CUApp& uapp, BOOL cmp = FALSE) {
        if (doc.GetStream()->OpenTcp(kUnit, "127.0.0.1", cmp) != 0) return false;
        if (doc.GetRegistry()->SetOnlineStatus(1) != S_OK) return false;
        // Polling runs, as after the document's reconnect.
        doc.GetRegistry()->SuspendPolling(0, "MotionProgram");
        return ProcessUntil([&] { return uapp.GetOnlineStatus() == 1; });
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    // Waits until a box shown holds the text: another box (the line's loss,
    // for one) may come before it.
    bool BoxShows(const std::string& text, int ms = 60000) {
        return ProcessUntil([&] { return AllBoxes().find(text) != std::string::npos; }, ms);
    }

    TempHome home;
    SimDevice sim;
    std::unique_ptr<AServerApp> app;
    ZentarBaseDoc* doc = nullptr;
    ZentarView* view = nullptr;
    CUApp* uapp = nullptr;
    IRegistry* reg = nullptr;
    std::string ini;
    std::vector<std::string> boxes;
    plat::MessageBoxAnswerer m_previous;
};

}  // namespace motiontest
