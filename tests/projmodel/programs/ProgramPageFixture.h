// A Kor-3 project whose first motion program shows its page, with the
// program editor, in a project view offscreen.
#pragma once
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/programs/PrgPopUps.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/CoSvcGrdBtnCtrl.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <memory>
#include <string>

namespace prgtest {

// A Kor-3 registry, the program levels at their widest and easiest.
inline std::unique_ptr<CoRegistry> KorProject(int rev = 28) {
    vkt::TestHome();
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
    TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_EASY);
    return MakeRegistry(REG_KOR3, rev);
}

// A new project of a kind, or the project `uploaded` of that kind, with
// one motion program added, its pages in the family's resource module;
// Close shuts it down.
struct ProjectWithProgram {
    void Open(RegTypeEnum type, int rev, std::unique_ptr<CoRegistry> uploaded = nullptr) {
        vkt::TestHome();
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_EASY);
        reg = uploaded ? std::move(uploaded) : MakeRegistry(type, rev);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        programs = std::make_unique<UApp3Programs>(&uapp, &pv.view, pv.module.get());
        ASSERT_TRUE(programs->AddProgram());
        program = dynamic_cast<UApp3Program*>(programs->Instances().back());
        ASSERT_NE(program, nullptr);
    }
    void Close() {
        programs.reset();
        uapp.ShutDown();
    }

    uapptest::ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    std::unique_ptr<UApp3Programs> programs;
    UApp3Program* program = nullptr;
};

// In the program: a Kor-3 project's program page shows the editor; its tool
// bar's picker and tree commands open the pop-ups, and what is dragged from
// them lands in the program's text.
class ProgramOnPage : public ::testing::Test {
protected:
    void SetUp() override {
        reg = KorProject(Rev());
        ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        auto* programs = dynamic_cast<UApp3Programs*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
        ASSERT_NE(programs, nullptr);
        int ok = 1;
        std::string messages;
        programs->CreateUappFromRegistry(ok, messages, 0);
        ASSERT_EQ(ok, 1) << messages;
        uapp.RefreshChoiceTreeView();
        ASSERT_FALSE(programs->Instances().empty());
        program = dynamic_cast<UApp3Program*>(programs->Instances().front());
        ASSERT_NE(program, nullptr);
        uapp.RequestNodePage(program);
        ASSERT_TRUE(vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == program && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        }));
        editor = pv.view.GetWindow()->findChild<CoSvcObjEditCtrl*>();
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override { uapp.ShutDown(); }
    // The drive's interface revision.
    virtual int Rev() const { return 28; }
    // Drops text on the editor's first line, as a drag from a pop-up ends.
    void Drop(const std::string& text) {
        QMimeData data;
        data.setText(QString::fromStdString(text));
        const QPoint at(editor->width() - 5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(editor->viewport(), &drop);
    }
    std::string DragText(int kind, WORD row, WORD column) {
        PrgWndProxy* proxy = program->GetWndCtrl().FindProxy(kind);
        auto* popup = proxy ? dynamic_cast<PrgPopUpGrid*>(proxy->GetPopUp()) : nullptr;
        CSoftView* view = popup ? popup->View() : nullptr;
        for (size_t i = 0; view && i < view->GetControlCount(); ++i)
            if (auto* grid = dynamic_cast<CoSvcGrdBtnCtrl*>(view->GetControlObject(i)))
                if (const CoSvcGrdBtnCtrl::Cell* cell = grid->FindCell(row, column))
                    return cell->dragText.empty() ? cell->text : cell->dragText;
        return "<none>";
    }

    uapptest::ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    UApp3Program* program = nullptr;
    CoSvcObjEditCtrl* editor = nullptr;
};

}  // namespace prgtest
