// The program's main window, the parent of the dialogs and progress windows
// that documents open; null while no application object exists.
#pragma once
#include "platform/gui/CWinApp.h"

inline QWidget* AppMainWidget() {
    CWinApp* app = CWinApp::Get();
    return app ? app->GetMainWidget() : nullptr;
}
