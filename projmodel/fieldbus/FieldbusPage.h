// Small helpers the fieldbus pages share.
#pragma once
#include "viewkit/CSoftView.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"

#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace fieldbus {

constexpr int kPageMargin = 5;  // pixels the pages keep at their right and bottom

using ::QueryControl;  // the soft control's interface (viewkit/IViewkit.h)

// Sets up a splitter control of a page: its two panes and the name its
// divider position is kept under.
inline void SetUpSplitter(IViewkit* control, CBaseUAppContainer* container, UINT leftPane, UINT rightPane,
                          const char* persistence) {
    if (auto* splitter = fieldbus::QueryControl<ISplitter>(control, IID_ISplitter)) {
        if (container) splitter->SetContainer(container);
        splitter->CreateLeftPane(leftPane);
        splitter->CreateRightPane(rightPane);
        splitter->SetPersistence(persistence);
        splitter->Release();
    }
}

// Empties and releases the tree lists a page holds, leaving each pointer null.
inline void ReleaseLists(std::initializer_list<ITreeList**> lists) {
    for (ITreeList** list : lists)
        if (*list) {
            (*list)->RemoveAllData();
            (*list)->Release();
            *list = nullptr;
        }
}

// The lowest bottom edge of the controls in the view's coordinates (their
// rectangles come in screen coordinates), at least atLeast.
inline int BottomOf(CSoftView* view, std::initializer_list<IViewkit*> controls, int atLeast) {
    int originY = 0;
    if (QWidget* window = view ? view->GetWindow() : nullptr) originY = window->mapToGlobal(QPoint(0, 0)).y();
    int bottom = atLeast;
    for (IViewkit* c : controls) {
        RECT r{};
        if (c && SUCCEEDED(c->GetWindowRect(&r))) bottom = std::max(bottom, static_cast<int>(r.bottom) - originY);
    }
    return bottom;
}

}  // namespace fieldbus
