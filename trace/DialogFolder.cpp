/*
 * Tries the remembered folder, then that of the newest recent file, and falls back to the home
 * folder. The remembered folder is shared by the whole process, so one mutex guards it.
 */
#include "trace/DialogFolder.h"

#include "trace/Utils.h"

#include "platform/folders.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/CWinApp.h"

#include <mutex>

namespace {

std::mutex g_lock;
std::string g_lastFolder;

// Cuts at the last slash: "/a/b.txt" gives "/a", "/b.txt" gives "/", and a bare "b.txt" gives an
// empty string, which callers take as no folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string FileDialogFolder() {
    // A folder removed meanwhile is passed over.
    std::string last;
    {
        // Copied out so that the lock is not held during the folder check.
        std::lock_guard<std::mutex> g(g_lock);
        last = g_lastFolder;
    }
    if (!last.empty() && plat::FolderExists(last)) return last;
    if (const CWinApp* app = CWinApp::Get())
        if (const CRecentFileList* recent = app->GetRecentFileList(); recent && !recent->Files().empty()) {
            const std::string folder = FolderOf(recent->Files().front());
            if (!folder.empty() && plat::FolderExists(folder)) return folder;
        }
    std::string home;
    GetUserHomeDir_DefaultToExe(home);
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // Returned without an existence check, as nothing is left to try.
    return home;
}

void RememberFileDialogChoice(const std::string& path) {
    const std::string folder = FolderOf(path);
    if (folder.empty()) return;
    std::lock_guard<std::mutex> g(g_lock);
    g_lastFolder = folder;
}

void ForgetFileDialogChoice() {
    std::lock_guard<std::mutex> g(g_lock);
    g_lastFolder.clear();
}
