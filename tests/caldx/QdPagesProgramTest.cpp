// The register-mapped pages reached from the program as a user does: File >
// New makes a Vyx-I project, its registry is put online to the simulated
// register-mapped drive, and each page is chosen in the project's tree. A
// jog started from the jog page stops when its button is let go and when
// another page is chosen.
#include "altmodel/pages/vmQdJog.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/PressAndHold.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/cBaseStream.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace aft;

namespace {

constexpr UINT kVyxITemplate = 3319;
constexpr int kDriveUnit = 2;  // the register-mapped drive of the simulated line
// The drive's control panel: opcode and first argument, 32-bit values the
// test gives holding registers 100-101 and 102-103.
constexpr RegistryIdType kOpcode[2] = {0x509C, 0x2385};
constexpr RegistryIdType kArgument1[2] = {0x509C, 0x2386};
constexpr int kPanelRegister = 100;

class QdPagesProgram : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(sim.Ok());
        GetINIFileName(ini);
        WritePrivateProfileString("TCP", "Port", std::to_string(sim.TcpPort()).c_str(), ini.c_str());
        // The drive's replies get two seconds on a loaded machine.
        WritePrivateProfileString("Commhub", "DirectReadTimeout", "2000", ini.c_str());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":100,"values":[0,0,0,0]})"));
    }
    // The drive's control panel: opcode and argument.
    std::vector<int> Panel() {
        const std::vector<int> r = sim.RegisterMap("holding", 100, 4);
        if (r.size() != 4) return r;
        return {r[0] << 16 | r[1], r[2] << 16 | r[3]};
    }
    // Chooses the node of that caption in the project's tree; its page once loaded.
    BaseViewManager* Choose(ZentarView& view, CUApp& uapp, const std::string& caption) {
        std::function<UAppNodeBase*(TqlNode<>*)> find = [&](TqlNode<>* from) -> UAppNodeBase* {
            for (TqlNode<>* n = from; n; n = n->GetNext()) {
                auto* node = dynamic_cast<UAppNodeBase*>(n);
                if (node && node->GetCaption() == caption) return node;
                if (UAppNodeBase* f = n->GetChild() ? find(n->GetChild()->FindHead()) : nullptr) return f;
            }
            return nullptr;
        };
        UAppNodeBase* node = find(uapp.GetUappRoot());
        if (!node) return nullptr;
        CoSvcTreeCtrl* tree = view.GetTreeCtrl();
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); }))
            return nullptr;
        return uapp.GetBvmCurrent();
    }
    void Shot(QWidget* w, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }

    TempHome home;
    SimDevice sim;
    std::string ini;
};

TEST_F(QdPagesProgram, EachPageOpensOnlineFromTheProjectTreeAndAJogStopsOnButtonUpAndPageChange) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxQdPages-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    ZentarBaseDoc* doc = NewProjectThroughMenu(app, FindTemplate(app, kVyxITemplate), QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);

    // The drive's registers for its control panel, then online to the drive.
    for (const auto* item : {kOpcode, kArgument1}) {
        const RegistryIdType address[5] = {item[0], item[1], 0, 0, 0};
        RegNode* node = doc->GetCoRegistry().GetRegNode(address);
        ASSERT_NE(node, nullptr);
        node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + kPanelRegister + (item == kArgument1 ? 2 : 0)));
    }
    ASSERT_EQ(doc->GetStream()->OpenTcp(kDriveUnit, "127.0.0.1", FALSE), 0) << doc->GetStream()->GetLastStatusText();
    ASSERT_EQ(doc->GetRegistry()->SetOnlineStatus(1), S_OK);
    ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 1; }));

    const struct {
        const char* caption;
        UINT dialog;
        const char* shot;
    } pages[] = {{"Setup", 4402, "qd_program_setup"},   {"Motor", 4425, "qd_program_motor"},
                 {"User Units", 4400, nullptr},         {"Position", 4409, "qd_program_position"},
                 {"Velocity", 4411, nullptr},           {"Ramps", 4410, nullptr},
                 {"Torque", 4413, nullptr},             {"Tuning", 4438, "qd_program_tuning"},
                 {"Shunt", 4465, nullptr},              {"Teach", 4459, nullptr},
                 {"Status", 4414, "qd_program_status"}, {"Home", 4404, "qd_program_home"},
                 {"Jog", 4405, "qd_program_jog"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.caption);
        BaseViewManager* page = Choose(*view, *uapp, p.caption);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetuiDialog(), p.dialog);
        if (p.shot) Shot(app.Frame(), p.shot);
    }

    // The jog page is shown: a jog runs while ">>" is held.
    auto* jog = dynamic_cast<vmQdJog*>(uapp->GetBvmCurrent());
    ASSERT_NE(jog, nullptr);
    auto button = [&](UINT id) -> QAbstractButton* {
        for (QWidget* w : view->GetSoftView()->GetWindow()->findChildren<QWidget*>())
            if (w->property("ctrlId").toInt() == static_cast<int>(id))
                if (auto* b = w->findChild<QAbstractButton*>()) return b;
        return nullptr;
    };
    ASSERT_NE(button(vmQdJog::kForwardFast), nullptr);
    QTest::mousePress(button(vmQdJog::kForwardFast), Qt::LeftButton);
    EXPECT_EQ(jog->Hold().GetState(), PressAndHold::State::Running);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStart, 1}));
    QTest::mouseRelease(button(vmQdJog::kForwardFast), Qt::LeftButton);
    EXPECT_EQ(jog->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStop, 1}));

    // Held while another page is chosen: the jog stops.
    QTest::mousePress(button(vmQdJog::kReverse), Qt::LeftButton);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStart, 2}));
    ASSERT_NE(Choose(*view, *uapp, "Home"), nullptr);
    EXPECT_EQ(jog->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStop, 2}));
    // Nothing but the notes of an installation without motor files is shown.
    for (const plat::MessageBoxRequest& b : boxes.Shown())
        if (b.text.find("motor ddf files") == std::string::npos && b.text.find("Motor Definition file") == std::string::npos)
            ADD_FAILURE() << b.text;

    doc->GetRegistry()->SetOnlineStatus(0);
    doc->GetStream()->CloseStream();
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
