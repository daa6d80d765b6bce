// ZentarBaseDoc: opening and saving projects (binary archive or XML
// parameter file), the secured copy, and the project path kept in the
// registry for the device.
#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/atomicfile.h"
#include "platform/gui/CView.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "registry/IRegistryIO.h"
#include "zentar/PollingSuspension.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/CZentarFileSave.h"

#include <ctime>
#include <fstream>

namespace {

// Named as the registry names them, so that its tables alone say where they are.
const char* const kFileNameAddress = "ProductRevInfo.FileName";
const char* const kPreventUploadAddress = "ProductRevInfo.PreventUpload";

// With the communications trace on, what the registry does while a project
// is opened or saved goes to its own log, closed however the work ends.
class RegistryTraceScope {
public:
    RegistryTraceScope(IRegistry* registry, const char* log)
        : m_registry(registry), m_on(registry && CDefaults().GetTraceOption() != FALSE) {
        if (m_on) m_registry->SetTracing(1, log);
    }
    ~RegistryTraceScope() { End(); }
    void End() {
        if (m_on) m_registry->SetTracing(0, "");
        m_on = false;
    }
    RegistryTraceScope(const RegistryTraceScope&) = delete;
    RegistryTraceScope& operator=(const RegistryTraceScope&) = delete;

private:
    IRegistry* m_registry;
    bool m_on;
};

std::string DateText() {
    std::time_t t = std::time(nullptr);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", std::localtime(&t));
    return buf;
}

}  // namespace

RegTypeEnum ZentarBaseDoc::_GetRegTypeEnum(DWORD code) const {
    const WORD subgroup = static_cast<WORD>(code >> 16);
    const BYTE module = static_cast<BYTE>(code & 0xFF);
    auto in = [module](std::initializer_list<int> ids) {
        for (int id : ids)
            if (id == module) return true;
        return false;
    };
    bool ok = false;
    if (subgroup == 1 || subgroup == 3 || subgroup == 4) ok = in({5, 6, 9, 10, 11});
    else if (subgroup == 2) ok = in({1, 3, 4});
    else if (subgroup == 5) ok = in({1, 3, 4, 11});
    return ok ? m_regType : REG_INVALID;
}

BOOL ZentarBaseDoc::_ReportFileErrors(const std::string& p, const std::string& errors) {
    const std::string log = p + ".log";
    if (!plat::ReplaceFileContents(log, "Date: " + DateText() + "\n" + errors)) {
        plat::MessageBox("Unable to create or open for writing file \"" + plat::PathText(log) + "\"", {}, MB_OK);
        return FALSE;
    }
    plat::MessageBox("Errors reported in decoding \"" + plat::PathText(p) + "\"\n See errors in file: \"" + plat::PathText(log) + "\"", {}, MB_OK);
    return TRUE;
}

BOOL ZentarBaseDoc::_OpenFile(const char* path) {
    const std::string p = path ? path : "";
    _SetUserFileName(p);
    _WireStream();
    RegistryTraceScope trace(m_pRegistry, "Open.log");
    // Reading the file builds the registry anew: what the document's
    // calculations hold of the old one goes first.
    if (m_pUApp) m_pUApp->LetGoOfRegistryItems();
    if (!_IsXmlPath(p.c_str())) {
        if (!QdDoc::OnOpenDocument(p.c_str())) return FALSE;
        if (!m_registry.ArchiveHeldValues())
            plat::MessageBox("The project " + plat::PathText(p) +
                                 " was saved by an earlier version, which kept its programs only: its parameter values "
                                 "were not stored in the file, so the project holds their defaults. Check its settings "
                                 "and save it again to keep them.",
                             {}, MB_OK | MB_ICONINFORMATION);
    } else {
        std::string errors;
        const HRESULT hr = m_pRegistry->DecodeFile(p.c_str(), errors);
        if (hr != S_OK) {
            // The registry could not be built from the file: report it once
            // and fail, so that nothing runs on a registry that does not exist.
            plat::MessageBox("Unable to open the project " + plat::PathText(p) + (errors.empty() ? std::string(".") : ":\n\n" + errors), {},
                             MB_OK | MB_ICONSTOP);
            return FALSE;
        }
        if (!errors.empty() && !_ReportFileErrors(p, errors)) return FALSE;
        CreateProxy();
    }
    trace.End();
    // What the program sets up after the values came from the file (the
    // file name, the calculations) is no change of the drive's set-up.
    PollingSuspension settling(m_pRegistry, "ZentarBaseDoc::_OpenFile");
    // Loading rebuilds the registry, which then holds the path of no file:
    // keep this one for the device again.
    _SetUserFileName(p);
    SetModifiedFlag(FALSE);
    m_registry.ClearProjectChanged();
    m_pRegistry->SetTargetModified(0);
    if (m_pUApp) m_pUApp->ClearModified();
    ProxyConnect();
    RegTypeEnum type = m_regType;
    if (m_pRegistry->GetCurrentRegistryType(type) == S_OK) m_regType = type;
    return TRUE;
}

BOOL ZentarBaseDoc::OnSaveDocument(const char* path) {
    if (!m_pRegistry) return FALSE;
    const std::string p = path ? path : "";
    UAppNodeBase* root = m_pUApp ? m_pUApp->GetUappRoot() : nullptr;
    if (root) {
        int valid = 1;
        std::string text = "Error: Your Application is not valid to save,\n";
        root->AmIValid(valid, 1, text, 1);
        if (!valid) {
            plat::MessageBox(text, {}, MB_OK | MB_ICONSTOP);
            throw CDisconnectException2();
        }
        int sent = 1;
        std::string info = "FYI: Your Application has,\n";
        root->SendToRegistry(sent, info, 1);
        if (!sent) plat::MessageBox(info, {}, MB_OK | MB_ICONINFORMATION);
    }
    RegistryTraceScope trace(m_pRegistry, "Save.log");
    unsigned short driveType = 0;
    if (m_pRegistry->GetDriveType(driveType) != S_OK) return FALSE;
    m_driveType = 0x10000 + (static_cast<DWORD>(driveType) << 8) + GetOption1ID();

    int category = 0;
    m_pRegistry->GetRegistryCategory(category);
    if (category == 1 || category == 2) {
        // The file keeps the values in the system programs that Encode
        // writes: without them it would keep stale or no values.
        if (FAILED(m_pRegistry->Encode())) {
            plat::MessageBox("Unable to write the file " + plat::PathText(p) + ": the project's values could not be encoded.", {},
                             MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!QdDoc::OnSaveDocument(p.c_str())) return FALSE;
    } else if (category >= 3 && category <= 5) {
        if (m_pRegistry->EncodeFile(p.c_str()) != S_OK) {
            plat::MessageBox("Unable to write the file " + plat::PathText(p) + ".", {}, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    } else {
        return FALSE;
    }
    trace.End();

    BOOL secured = TRUE;
    if ((category == 1 || category == 2) && m_saveSecure) {
        // Secure mode and the upload lock last only while the copy is
        // written, however the writing ends.
        struct SecuredCopyScope {
            ZentarBaseDoc& doc;
            explicit SecuredCopyScope(ZentarBaseDoc& d) : doc(d) {
                doc.m_secureMode = TRUE;
                TqlVariant on(1);
                doc.m_pRegistry->SetAttribute(kPreventUploadAddress, ATTR_cvxValue, on);
            }
            ~SecuredCopyScope() {
                doc.m_secureMode = FALSE;
                doc.m_saveSecure = FALSE;
                TqlVariant off(0);
                doc.m_pRegistry->SetAttribute(kPreventUploadAddress, ATTR_cvxValue, off);
            }
        } scope(*this);
        m_pRegistry->Encode();
        // The framework reports a copy it cannot write.
        secured = QdDoc::OnSaveDocument((p + "s").c_str());
    }
    m_saveSecure = FALSE;
    if (m_pUApp) m_pUApp->SetFilename(p);
    if (!secured) {
        // The project is written but the save is not complete: keep the marks.
        SetModifiedFlag(TRUE);
        return TRUE;
    }
    m_pRegistry->SetTargetModified(0);
    if (m_pUApp) m_pUApp->ClearModified();
    SetModifiedFlag(FALSE);
    m_registry.ClearProjectChanged();
    return TRUE;
}

BOOL ZentarBaseDoc::DoSave(const char* path, BOOL replace) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::DoSave] Start to save File.");
    int category = 0;
    if (m_pRegistry) m_pRegistry->GetRegistryCategory(category);
    std::string name = path ? path : "";
    if (!path) {
        name = GetPathName();
        std::string ext;
        if (GetDocTemplate()) GetDocTemplate()->GetDocString(ext, CMultiDocTemplate::filterExt);
        if (name.empty() && replace) {
            // The name is the title's first word. Titles of some kinds begin
            // with a blank: the word is looked for past it, and a title with
            // no word at all still gives the file a name.
            static constexpr const char* kCut = " #%;/\\";
            const std::string title = GetTitle();
            const size_t from = title.find_first_not_of(kCut);
            if (from != std::string::npos) name = title.substr(from, title.find_first_of(kCut, from) - from);
            if (name.empty()) name = "Untitled";
            name += ext;
        }
        // A project without a file of its own is offered in the user's folder.
        if (name.find('/') == std::string::npos) {
            std::string folder;
            GetUserHomeDir_DefaultToExe(folder);
            name = folder + name;
        }
        std::string filterName;
        if (GetDocTemplate()) GetDocTemplate()->GetDocString(filterName, CMultiDocTemplate::filterName);
        m_saveSecure = FALSE;
        CZentarFileSave dlg(category == 1 || category == 2, name, filterName, ext);
        if (!dlg.DoModal()) return FALSE;
        name = dlg.GetPath();
        // File > Open knows a project's kind by its extension and refuses a
        // file under any other: the kind's extension is kept on the name.
        if (!ext.empty() && !_HasExtension(name, ext.c_str())) name += ext;
        m_saveSecure = dlg.IsSecureChecked() ? TRUE : FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::DoSave] Save to file: %s", name.c_str());
    _SetUserFileName(name);
    try {
        if (!OnSaveDocument(name.c_str())) return FALSE;
    } catch (const CDisconnectException2&) {
        // The application refused to be saved and has said why.
        return FALSE;
    }
    if (replace) {
        SetPathName(name, TRUE);
        m_bHasFile = TRUE;
    }
    return TRUE;
}

BOOL ZentarBaseDoc::OnFileSave() {
    // A new or uploaded project has only a proposed name: it is asked for.
    return DoSave(m_bHasFile && !GetPathName().empty() ? GetPathName().c_str() : nullptr);
}

BOOL ZentarBaseDoc::OnFileSaveAs() { return DoSave(nullptr); }

BOOL ZentarBaseDoc::IsProjectModified() {
    if (IsModified() || m_registry.IsProjectChanged()) return TRUE;
    if (m_pRegistry && m_pRegistry->IsTargetModified() != S_FALSE) return TRUE;
    return m_pUApp && m_pUApp->IsModified() ? TRUE : FALSE;
}

BOOL ZentarBaseDoc::SaveModified() {
    // A device command of this document waits for its answer further up
    // this thread's stack (its page, the project tree and the registry must
    // outlive it): the window is kept open now and closed once it has ended.
    if (!m_transferring && _EndDeviceWaits()) {
        _CloseWindowWhenRegistryIdle();
        return FALSE;
    }
    // A secure download's document is a copy of a protected file: nothing to keep.
    if (m_secureMode || !m_pRegistry || !IsProjectModified()) return TRUE;
    const std::string question = "Save changes to " + GetTitle() + "?";
    switch (plat::MessageBox(question, {}, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES: return OnFileSave();
    case IDNO: return TRUE;
    default: return FALSE;
    }
}

void ZentarBaseDoc::OnFileClose() {
    CView* view = GetFirstView();
    CMDIChildWnd* frame = view ? view->GetParentFrame() : nullptr;
    // The window's close asks the question; Cancel keeps it open.
    if (frame) frame->close();
    else if (SaveModified()) OnCloseDocument();
}

BOOL ZentarBaseDoc::_GetBlobUserFileName(std::vector<BYTE>& bytes) {
    if (!m_pRegistry) return FALSE;
    TqlVariant v;
    if (m_pRegistry->GetAttribute(kFileNameAddress, ATTR_cvxValue, v) != S_OK) return FALSE;
    // Held as a byte array or as text, as the registry's tables declare it.
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) bytes = *v.pTqlBytes;
    else if (v.vt == VT_BSTR) bytes.assign(v.bstrVal.begin(), v.bstrVal.end());
    else return FALSE;
    return TRUE;
}

std::string ZentarBaseDoc::_FileNameForTheDevice(const std::string& path) {
    // The drive holds the name in a field of a few dozen characters and a
    // project's path seldom fits: a path it would cut keeps the file name
    // only, and a file name it would cut leaves the field empty (a cut name
    // names another file, and a cut path a folder).
    TqlVariant limit;
    long most = 0;
    if (m_pRegistry && m_pRegistry->GetAttribute(kFileNameAddress, ATTR_Max, limit) == S_OK) most = tqlv::ToLong(limit);
    // Kept padded with a blank to an even length.
    const auto fits = [most](const std::string& text) {
        return most <= 0 || text.size() + text.size() % 2 <= static_cast<size_t>(most);
    };
    if (fits(path)) return path;
    const std::string file = path.substr(path.find_last_of('/') + 1);
    return fits(file) ? file : std::string();
}

BOOL ZentarBaseDoc::_SetUserFileName(const std::string& fullPath) {
    const std::string path = _FileNameForTheDevice(fullPath);
    std::string stored;
    if (GetProductRevInfoFilePath(stored) ? stored == path : path.empty()) return TRUE;
    if (!m_pRegistry) return FALSE;
    TqlVariant v;
    if (m_pRegistry->GetAttribute(kFileNameAddress, ATTR_cvxValue, v) != S_OK) return FALSE;
    std::string padded = path;
    if (padded.size() % 2) padded += ' ';
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) {
        // The registry's own array: changed in place.
        v.pTqlBytes->assign(padded.begin(), padded.end());
    } else if (v.vt == VT_BSTR) {
        v.bstrVal = padded;
        if (m_pRegistry->SetAttribute(kFileNameAddress, ATTR_cvxValue, v) != S_OK) return FALSE;
    } else {
        return FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::_SetUserFileName] - FYI, Set ProductRevInfo.FileName.");
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", padded.c_str());
    return _InformSubscribersBlobUserFileName();
}

BOOL ZentarBaseDoc::_InformSubscribersBlobUserFileName() {
    if (!m_pRegistry) return FALSE;
    TqlVariant v;
    if (m_pRegistry->GetAttribute(kFileNameAddress, ATTR_cvxValue, v) != S_OK) return FALSE;
    m_pRegistry->SetAttribute(kFileNameAddress, ATTR_cvxValue, v);
    return TRUE;
}

BOOL ZentarBaseDoc::GetProductRevInfoFilePath(std::string& path) {
    std::vector<BYTE> bytes;
    if (!_GetBlobUserFileName(bytes) || bytes.empty()) return FALSE;
    path.assign(bytes.begin(), bytes.end());
    // The drive keeps the name as fixed-width text: the blanks and zeros
    // that fill the field are no part of it.
    const size_t end = path.find_last_not_of(std::string(" \0", 2));
    path.erase(end == std::string::npos ? 0 : end + 1);
    return path.empty() ? FALSE : TRUE;
}

BOOL ZentarBaseDoc::GetProductRevInfoFileName(std::string& name) {
    std::string path;
    if (!GetProductRevInfoFilePath(path)) return FALSE;
    name = SafeFileName(path);
    return name.empty() ? FALSE : TRUE;
}
