// A soft view inside a frame, showing pages of the test module and
// reporting to a recording container.
#pragma once
#include "ViewkitFakes.h"
#include "viewkit/CSoftView.h"

#include <memory>

namespace vkt {

struct SoftPage {
    AppInit init;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("ViewkitTest");
    QWidget frame;
    RecordingContainer container;
    CSoftView view;

    // Creates the view and builds the page; false when either fails.
    bool Show(UINT dialog, QSize size = QSize(660, 420)) {
        if (!module) return false;
        frame.resize(size.width() + 40, size.height() + 80);
        view.SetModuleInstance(module.get());
        view.SetUApp(&container);
        if (!view.Create(&frame, QRect(QPoint(0, 0), size))) return false;
        if (view.ChangeDialog(dialog, 0, TRUE) != S_OK) return false;
        frame.show();
        return true;
    }
};

}  // namespace vkt
