/*
 * Opens project files and starts new documents through the application's registered templates. An
 * open turns the user's text into a full path, checks that the file can be read, then asks the
 * templates in turn how well they fit. A document already open under that path wins over a
 * matching template and is brought to the front. A new document takes the sole template or the one
 * picked in a dialog.
 */
#include "caldx/CCvxDocManager.h"

#include "appframe/QdMultiDocTemplate.h"
#include "caldx/CCvxNewTypeDlg.h"
#include "platform/gui/CDocument.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"

#include <QMdiArea>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kUnexpectedFormat = "Unexpected file format.";
constexpr const char* kCannotCreate = "Failed to create empty document.";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The extension from the last dot of the file name, dot included.
std::string Extension(const std::string& path) {
    // A dot before the last slash belongs to a folder name: "/a.b/file" has no extension, while
    // "/a/x.kor3" gives ".kor3".
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

bool IsBinaryProjectExtension(const std::string& ext) {
    static const char* const kinds[] = {".kor3", ".kor4", ".vyxp", ".vro", ".vrob", ".vroe"};
    const std::string e = Lower(ext);
    return std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return e == k; });
}

}  // namespace

bool CCvxDocManager::IsSecuredExtensionOf(const std::string& path, const std::string& filterExt) {
    // For "x.KOR3S" the extension is ".KOR3S"; without its last letter and in lower case it equals
    // ".kor3". The size test also keeps back() away from an empty string.
    const std::string ext = Extension(path);
    if (ext.size() < 2 || (ext.back() != 's' && ext.back() != 'S')) return false;
    return IsBinaryProjectExtension(filterExt) && Lower(ext.substr(0, ext.size() - 1)) == Lower(filterExt);
}

CCvxDocManager::Confidence CCvxDocManager::MatchDocType(const CMultiDocTemplate& tmpl, const std::string& path,
                                                        CDocument*& doc) {
    doc = nullptr;
    // The comparison is exact, letter case included, so the path has to be in its resolved form,
    // as OpenDocumentFile passes it.
    for (CDocument* d : tmpl.GetDocuments()) {
        if (d->GetPathName() == path) {
            doc = d;
            return yesAlreadyOpen;
        }
    }
    std::string filterExt;
    if (tmpl.GetDocString(filterExt, CMultiDocTemplate::filterExt) && !filterExt.empty()) {
        if (Lower(Extension(path)) == Lower(filterExt)) return yesAttemptNative;
        return maybeAttemptForeign;
    }
    return maybeAttemptForeign;
}

std::string CCvxDocManager::ResolvePath(const char* path) {
    std::string p = path ? path : "";
    // One leading quote goes, then everything from the last remaining quote on: "/a/x.kor3" in
    // quotes with text after it becomes /a/x.kor3. A lone quote leaves nothing and gives an empty
    // result.
    if (!p.empty() && p.front() == '"') p.erase(0, 1);
    if (const size_t q = p.rfind('"'); q != std::string::npos) p.resize(q);
    if (p.empty() || p.size() > kMaxPath) return {};
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(p, ec);
    if (ec) return {};
    // A link stands for the project it points to.
    if (std::filesystem::is_symlink(full, ec)) {
        // canonical fails when the link's target does not exist; the link's own path is then kept.
        const std::filesystem::path target = std::filesystem::canonical(full, ec);
        if (!ec) full = target;
    }
    std::string out = full.lexically_normal().string();
    // The length is tested again because making the path absolute or following a link can lengthen
    // it.
    return out.size() > kMaxPath ? std::string() : out;
}

CDocument* CCvxDocManager::OpenDocumentFile(const char* path) {
    const std::string given = path ? path : "";
    const std::string full = ResolvePath(path);
    if (full.empty() || !std::ifstream(full, std::ios::binary).is_open()) {
        plat::MessageBox("Failed to Open File " + (full.empty() ? given : full), {}, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    CWinApp* app = CWinApp::Get();
    if (!app) return nullptr;

    CMultiDocTemplate* chosen = nullptr;
    CDocument* open = nullptr;
    try {
        // The first native match is kept, but the loop goes on, since a later template may hold
        // the document already open.
        for (const auto& t : app->GetTemplates()) {
            bool testPassed = false;
            bool hasTest = false;
            // A file test has to return exactly 1 for its template to be chosen; a template
            // without one is judged by extension alone.
            if (auto* qt = dynamic_cast<QdMultiDocTemplate*>(t.get()); qt && qt->GetFileTest()) {
                hasTest = true;
                testPassed = qt->GetFileTest()(full.c_str()) == 1;
            }
            CDocument* doc = nullptr;
            Confidence c = MatchDocType(*t, full, doc);
            if (c != yesAttemptNative && c != yesAlreadyOpen) {
                std::string filterExt;
                t->GetDocString(filterExt, CMultiDocTemplate::filterExt);
                // MatchDocType rates "x.kor3s" as foreign to ".kor3"; this raises it to native.
                // The file test still has its say.
                c = IsSecuredExtensionOf(full, filterExt) ? yesAttemptNative : c;
            }
            if (c == yesAttemptNative && !chosen && (!hasTest || testPassed)) chosen = t.get();
            if (c == yesAlreadyOpen) {
                open = doc;
                break;
            }
        }
    } catch (...) {
        return nullptr;
    }

    if (open) {
        const std::vector<CView*>& views = open->GetViews();
        if (!views.empty()) {
            // A document without a view or frame is still returned; there is just nothing to
            // activate.
            if (CMDIChildWnd* frame = views.front()->GetParentFrame()) {
                if (QMdiArea* mdi = frame->mdiArea()) mdi->setActiveSubWindow(frame);
                if (QWidget* main = app->GetMainWidget(); main && main != frame) main->activateWindow();
            }
        }
        return open;
    }
    if (!chosen) {
        plat::MessageBox(kUnexpectedFormat, {}, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return chosen->OpenDocumentFile(full.c_str(), TRUE);
}

void CCvxDocManager::OnFileNew() {
    CWinApp* app = CWinApp::Get();
    if (!app || app->GetTemplates().empty()) {
        plat::MessageBox(kCannotCreate, {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CMultiDocTemplate* chosen = nullptr;
    if (app->GetTemplates().size() == 1) {
        chosen = app->GetTemplates().front().get();
    } else {
        CCvxNewTypeDlg dlg(&app->GetTemplates(), app->GetMainWidget());
        // Any result but IDOK, cancelling included, ends the command without a message.
        if (dlg.DoModal() != IDOK || !dlg.m_pSelected) return;
        chosen = dlg.m_pSelected;
    }
    chosen->OpenDocumentFile(nullptr, TRUE);
}
