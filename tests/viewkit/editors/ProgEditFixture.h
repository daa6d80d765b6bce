// The program editor's test peers: the fake publisher, answers to message
// boxes and modal dialogs, and an editor frame built the way a program page
// builds it: the container control of page 4070 of the
// motion-module family's resource module, inside a soft view.
#pragma once
#include "../SoftPage.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "viewkit/editors/CoContSvcObjEdit.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "viewkit/editors/PrgFloatingEdit.h"
#include "FakeProgPublisher.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pet {

// Answers every message box; records the texts.
struct BoxAnswers {
    BoxAnswers() {
        plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return answer(r);
        });
    }
    ~BoxAnswers() { plat::SetMessageBoxAnswerer({}); }
    std::function<int(const plat::MessageBoxRequest&)> answer = [](const plat::MessageBoxRequest& r) {
        return plat::DefaultAnswer(r.type);
    };
    std::vector<std::string> texts;
};

// Runs action on the next modal dialog once it shows.
inline void OnNextModal(std::function<void(QDialog*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(dlg);
        }
    });
    timer->start();
}

inline void SetSwitch(const char* name, int value) { TqlWinRegistry().QuickWrite("UserLevel", name, value); }

// The editor on the motion program page 4070 of the family module.
struct EditorPage {
    explicit EditorPage(bool fieldBoxes = true) {
        vkt::App();
        SetSwitch("EnFloatingEditBoxes", fieldBoxes);
        SetSwitch("EnInstanceSelectionBoxes", fieldBoxes);
        SetSwitch("EnQuestioning", 0);
        page.module = plat::ResModule::Load("Kor3RZ");
        shown = page.Show(4070, QSize(720, 250));
        for (size_t i = 0; i < page.view.GetControlCount(); ++i)
            if (auto* c = dynamic_cast<CoContSvcObjEdit*>(page.view.GetControlObject(i))) container = c;
        if (container) {
            void* p = nullptr;
            container->GetViewkitInterface()->QueryInterface(IID_IProgSubscriber, &p);
            sub = static_cast<IProgSubscriber*>(p);
            frame = container->Frame();
            editor = frame->Editor();
        }
        if (sub) sub->SetPublisher(&pub);
    }
    ~EditorPage() { page.view.CleanUp(); }
    bool Ready() const { return shown && container && sub && editor; }
    void Text(const std::string& text) { sub->SetText(text, FALSE); }
    std::string Text() const { return editor->WholeText(); }
    void Type(const char* keys) {
        QTest::keyClicks(editor, keys);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(editor, key, mods); }
    // Each parse rewrites every line as rewrite says, as a node's auto-format does.
    void RewriteOnParse(std::function<std::string(const std::string&)> rewrite) {
        pub.onParse = [this, rewrite] {
            std::string line;
            for (HRESULT hr = sub->GetFirstLine(line); hr == S_OK; hr = sub->GetNextLine(line)) {
                std::string out = rewrite(line);
                if (out != line) sub->SetTextIntoLine(out);
            }
        };
    }

    vkt::SoftPage page;
    bool shown = false;
    FakeProgPublisher pub;
    CoContSvcObjEdit* container = nullptr;
    CoSvcToolBarCtrl* frame = nullptr;
    CoSvcObjEditCtrl* editor = nullptr;
    IProgSubscriber* sub = nullptr;
};

// Waits until the field walk opens its floating box.
inline bool WaitForBox(const EditorPage& p) {
    return vkt::PumpUntil([&p] { return p.editor->FloatingEdit() != nullptr; });
}

// Waits until a paste's field walk has ended: no floating box open and its
// undo group closed.
inline bool WalkEnded(const EditorPage& p) {
    return vkt::PumpUntil([&p] { return !p.editor->FloatingEdit() && CoSvcObjEditCtrl::UndoGroupDepth() == 0; });
}

}  // namespace pet
