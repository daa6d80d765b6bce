/*
 * Walks the application's templates to open a file or start a new document, telling the user when
 * no template fits.
 */
#include "platform/gui/CDocManager.h"

#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <string>

CDocument* CDocManager::OpenDocumentFile(const char* path) {
    if (CWinApp* app = CWinApp::Get()) {
        // The first match is final: its result is returned even when null, and later templates are
        // not asked.
        for (auto& t : app->GetTemplates())
            if (t->MatchDocType(path)) return t->OpenDocumentFile(path);
    }
    plat::MessageBox("The file " + plat::PathText(path ? path : "") + " is not a project file of this program.", {},
                     MB_OK | MB_ICONEXCLAMATION);
    return nullptr;
}

void CDocManager::OnFileNew() {
    CWinApp* app = CWinApp::Get();
    if (!app || app->GetTemplates().empty()) {
        plat::MessageBox("Failed to create empty document.", {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A null path asks for a new document.
    app->GetTemplates().front()->OpenDocumentFile(nullptr);
}
