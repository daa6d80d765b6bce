// "RkInitialize.ini" as the drive-initialise program's page loads it: a
// fuzzed file in the user's folder, loaded with the page's button into the
// program of an option-module project (after the question, answered Yes)
// and compiled. The program then holds the file whole (the editor may lay
// out its blanks and line ends), or a box said why it was not loaded;
// nothing is cut in silence.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "platform/gui/msgbox.h"
#include "platform/resmodule.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UApp3Root.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/UApp3RkInitialize.h"
#include "projmodel/hardware/vmRkInitialize.h"
#include "registry/CoRegistry.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <sys/stat.h>

#include <cstdio>

namespace {

struct Project {
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("Kor3RZ");
    QWidget frame;
    QWidget* treeSlot = new QWidget(&frame);
    CoSvcTreeCtrl tree;
    CSoftView view;
    CUAppKor3 uapp;
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    UApp3RkSpecialProgram* init = nullptr;
    vmRkInitialize* page = nullptr;

    Project() {
        frame.resize(1000, 640);
        treeSlot->setGeometry(0, 0, 260, 640);
        treeSlot->setProperty("ctrlId", 101);
        tree.GetViewkitInterface()->AttachWindow(treeSlot);
        view.Create(&frame, QRect(270, 0, 720, 640));
        frame.show();
        if (!module || FAILED(reg->Create(REG_XOL4, static_cast<RevEnum>(36)))) std::abort();
        reg->_SetCreated();
        IRegistry* ir = reg->GetRegistryInterface();
        uapp.SetModuleName("Axis 1");
        if (uapp.Initialize(ir, &tree, &view, module.get()) != 1) std::abort();
        RegistryIdType collection[5] = {UApp3RkSpecialProgram::kObject, 0, 0, 0, 0};
        if (FAILED(ir->CreateSpecificInstance(collection, UApp3RkSpecialProgram::kPlaceholder, 0))) std::abort();
        UAppNodeBase* node = UAppNodeFactory::Create("UApp3RkInitialize", &uapp, &view, module.get());
        init = dynamic_cast<UApp3RkSpecialProgram*>(node);
        if (!init) std::abort();
        uapp.GetUappRoot()->AddChild(node);
        uapp._ChangeView(init);
        QElapsedTimer t;
        t.start();
        while (!(init->Page() && init->Page()->IsDialogLoaded() && init->Page()->IsEditorBound())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (t.elapsed() > 30000) std::abort();
        }
        page = init->Page();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();  // the user's folder, where the file is looked for
    fuzz::OffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Project* project = new Project();
    static const std::string path = vmRkInitialize::FilePath();
    fuzz::WriteFile(path, data, size);
    ::chmod(path.c_str(), 0600);
    project->init->SetText("-");
    plat::ScopedMessageBoxAnswer yes(IDYES);
    TqlVariant press(1L);
    project->page->SetAttribute(vmRkInitialize::kLoadButton, ATTR_cvxValue, press);
    // The editor may lay out blanks and line ends its own way; every other
    // character of the file is in the program, in its order.
    const auto printed = [](const std::string& t) {
        std::string out;
        for (char c : t)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
        return out;
    };
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The question, then at most the compile's report: or a box that says why nothing was loaded.
    if (printed(project->init->GetText()) != printed(text) && yes.Shown().size() < 2) {
        std::fprintf(stderr, "the program holds %zu bytes of the file's %zu\n", project->init->GetText().size(), size);
        for (char c : project->init->GetText()) std::fprintf(stderr, "%02x ", static_cast<unsigned char>(c));
        std::fprintf(stderr, "\n");
        std::abort();
    }
    return 0;
}
