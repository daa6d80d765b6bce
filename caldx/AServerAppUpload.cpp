// Upload All (interactive and batch) and Secure Download: devices and
// protected project files that become new documents of the registered kinds.
#include "caldx/AServerApp.h"

#include "appframe/MainFrame.h"
#include "appframe/QdDoc.h"
#include "appframe/QdMultiDocTemplate.h"
#include "drivelink/CDriveScan.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CMultiDocTemplate.h"
#include "platform/gui/StatusWnd.h"
#include "trace/EventWait.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "zentar/UploadAll2Dlg.h"
#include "zentar/ZentarBaseDoc.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace {

// Turns devices and secured project files into new documents of the registered templates. Upload
// All takes its devices from a dialog, or during a batch test from a bus scan at one address, then
// finds a template that supports the device and lets it create the document. Secure Download
// instead matches the chosen file's extension to a template, builds the document and its window
// itself and sends the document the download command. Both uploads create the progress window
// themselves and destroy it on each way out after that.
constexpr UINT kPleaseWait = 14334;
constexpr UINT kNoDocument = 61700;
constexpr const char* kNoTemplates = "[AServerApp::OnDeviceUpload] Error : no document templates registered with CWinApp";

// Works byte by byte; the unsigned char parameter matters because toupper is undefined for
// negative values.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}


std::string PleaseWait() { return LoadMessageString(kPleaseWait); }

// The device address of a dialog path ("COM1=3~…" gives 3); -1 when the
// path holds no valid Modbus address.
int PathAddress(const std::string& path) {
    // Takes the text between '=' and '~', or up to the end if there is no '~'. In "COM1=12~x" they
    // stand at 4 and 7, so two characters from position 5 give "12".
    const size_t eq = path.find('=');
    if (eq == std::string::npos) return -1;
    const size_t end = path.find('~', eq);
    const std::string text = path.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
    // Accepting one to three digits only rules out signs and blanks and keeps atoi far from
    // overflow.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return -1;
    const int address = std::atoi(text.c_str());
    return address >= 1 && address <= static_cast<int>(CDriveScan::kMaxBusAddress) ? address : -1;
}

// The program's Upload All dialog: the devices chosen, each with the
// identity the dialog reads from its entry.
int RunUploadAllDialog(QWidget* parent, const std::vector<std::unique_ptr<DevInfo>>& supported,
                       std::vector<AServerApp::UploadChoice>& chosen) {
    UploadAll2Dlg dlg(supported, parent);
    const int answer = dlg.DoModal();
    // On a cancel the caller's list stays untouched.
    if (answer != IDOK) return answer;
    std::vector<std::string> paths;
    std::vector<DWORD> words;
    dlg.GetPaths(paths, words);
    for (size_t i = 0; i < paths.size(); ++i) {
        AServerApp::UploadChoice c;
        c.path = paths[i];
        // The two lists are paired by index; a path without a matching word gets 0.
        c.deviceWord = i < words.size() ? words[i] : 0;
        // A device whose identity could not be read is still listed, only marked; OnDeviceUpload
        // removes it later.
        c.identified = UploadAll2Dlg::GetDeviceInfo(paths[i], c.identity) != FALSE;
        chosen.push_back(std::move(c));
    }
    return answer;
}

}  // namespace

// Asks the templates in registration order and returns the first that supports the device, so the
// order of registration decides between several candidates.
CMultiDocTemplate* AServerApp::UploadTemplateFor(const DevInfo& device) {
    // A Kor-3 or Kor-4 module (option 1: 5, 6, 10, 11) with option 3 id 4
    // belongs to the "E" kinds only.
    const WORD o1 = device.GetOption1ID();
    // For example, option 1 id 6 with option 3 id 4 leaves only the templates with resource ids
    // 3305 and 3306. The rule does not work the other way: other devices are still offered to
    // those two as well.
    const bool eKind = (o1 == 5 || o1 == 6 || o1 == 10 || o1 == 11) && device.GetOption3ID() == 4;
    for (const auto& t : GetTemplates()) {
        auto* qt = dynamic_cast<QdMultiDocTemplate*>(t.get());
        if (!qt) continue;
        if (eKind && qt->GetResourceID() != 3305 && qt->GetResourceID() != 3306) continue;
        if (qt->DocumentSupportsDev(device)) return qt;
    }
    return nullptr;
}

void AServerApp::OnDeviceUpload() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", "[AServerApp::OnDeviceUpload] - Start Upload All");
    // A running batch test supplies the address itself, so no dialog may wait for a user.
    if (m_pFrame && m_pFrame->IsBatchTestRunning()) {
        OnDeviceUploadBatch(m_pFrame->GetBatchUploadAddress());
        return;
    }
    std::vector<UploadChoice> chosen;
    // The conditional yields a temporary std::function, which the const reference keeps alive
    // until the method ends.
    const auto& dialog = m_env.uploadAllDialog ? m_env.uploadAllDialog : RunUploadAllDialog;
    if (dialog(m_pFrame, m_SupportedDevices, chosen) != IDOK) return;
    StatusWnd progress(PleaseWait(), GetSafeOwner(m_pFrame), 0);
    if (chosen.empty()) {
        WarningBox(14113, 14114);
        progress.DestroyWindow();
        return;
    }
    // Done after the empty check, so the warning appears only when nothing was chosen. Removing
    // entries before the upload also lets _UploadChosen tell from the list size whether another
    // device follows.
    chosen.erase(std::remove_if(chosen.begin(), chosen.end(), [](const UploadChoice& c) { return !c.identified; }),
                 chosen.end());
    _UploadChosen(chosen, progress);
    progress.DestroyWindow();
}

// Uploads the devices one after another. A device with no valid address or no matching template is
// skipped and the rest go on; only a program without templates stops the run.
void AServerApp::_UploadChosen(std::vector<UploadChoice>& chosen, StatusWnd& progress) {
    for (size_t i = 0; i < chosen.size(); ++i) {
        UploadChoice& c = chosen[i];
        if (GetTemplates().empty()) {
            tqlTraceDlg::PostMsg("%s", kNoTemplates);
            AppErrorBox(kNoDocument);
            return;
        }
        const int address = PathAddress(c.path);
        if (address < 0) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[AServerApp::OnDeviceUpload] - No device address in %s",
                                           c.path.c_str());
            continue;
        }
        auto* tmpl = dynamic_cast<QdMultiDocTemplate*>(UploadTemplateFor(c.identity));
        if (!tmpl) continue;
        // The device goes to its document in memory: the user's own
        // connection settings stay as they are.
        QdDoc::UploadPath handed;
        handed.deviceType = static_cast<int>(c.deviceWord);
        // Upper case lets "com3" pass the COM test below.
        const std::string path = Upper(c.path);
        const std::string where = path.substr(0, path.find('='));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool serial = where.rfind("COM", 0) == 0;
        if (serial) {
            const std::string port = where.substr(3);
            // "COM12" leaves "12" here, hence port 12.
            handed.comPort = std::atoi(port.c_str());
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[AServerApp::OnDeviceUpload] - Upload device COM%s #%d",
                                           port.c_str(), address);
        } else {
            handed.ip = where;
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[AServerApp::OnDeviceUpload] - Upload device IP %s #%d",
                                           where.c_str(), address);
        }
        // handed lives only for this pass of the loop; its address is valid during the call.
        CDocument* doc = tmpl->UploadDocumentFile(static_cast<DWORD>(address), progress, &handed);
        // The next device on the same serial port needs the port.
        if (serial && i + 1 < chosen.size() && doc) {
            // Disconnects whenever another entry follows, without comparing ports. The last device
            // of the list stays connected, as do those reached by IP.
            if (auto* qd = dynamic_cast<QdDoc*>(doc)) qd->DisconnectFromDevice(FALSE);
        }
    }
}

void AServerApp::OnDeviceUploadBatch(int address) {
    StatusWnd progress(PleaseWait(), GetSafeOwner(m_pFrame), 0);
    std::unique_ptr<CDriveScan> scan = m_env.makeBusScan ? m_env.makeBusScan() : std::make_unique<CDriveScan>();
    // Without a started scan there is nothing to stop or read, so only the progress window is
    // closed.
    if (scan->Start() != CDriveScan::eOk) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", "[AServerApp::OnDeviceUpload] - Bus scan did not start");
        progress.DestroyWindow();
        return;
    }
    // The first pass over the bus, but never without end.
    const bool complete =
        ProcessEventsUntil([&scan] { return scan->IsInitialScanComplete() != 0; }, m_env.batchScanLimitMs);
    // The scan is stopped before its results are read, whether the pass finished or ran out of
    // time.
    scan->Stop();
    // The list is indexed by bus address: with 248 entries, addresses 1 to 247 are accepted. After
    // a time-out it is ignored, even if some devices were already found.
    const std::vector<CDriveScan::tagDeviceInfo> devices = scan->GetDevices();
    if (!complete) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s", "[AServerApp::OnDeviceUpload] - Bus scan timed out");
    } else if (address < 1 || address >= static_cast<int>(devices.size())) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[AServerApp::OnDeviceUpload] - Address %d outside the scan",
                                       address);
    } else if (devices[static_cast<size_t>(address)].present == 1) {
        const DevInfo identity = devices[static_cast<size_t>(address)].identity;
        if (GetTemplates().empty()) {
            tqlTraceDlg::PostMsg("%s", kNoTemplates);
            AppErrorBox(kNoDocument);
        } else {
            // The first template that supports the device takes it, and the break keeps the batch
            // to one document.
            for (const auto& t : GetTemplates()) {
                auto* qt = dynamic_cast<QdMultiDocTemplate*>(t.get());
                if (qt && qt->DocumentSupportsDev(identity)) {
                    qt->UploadDocumentFile(static_cast<DWORD>(address), progress);
                    break;
                }
            }
        }
    }
    progress.DestroyWindow();
}

std::vector<std::string> AServerApp::SecuredFilters() const {
    std::vector<std::string> filters;
    std::map<std::string, bool> made;
    for (const auto& t : GetTemplates()) {
        std::string name, ext;
        t->GetDocString(name, CMultiDocTemplate::filterName);
        t->GetDocString(ext, CMultiDocTemplate::filterExt);
        // Name and extension are both put in upper case, so the search below finds the extension
        // however either was written.
        name = Upper(name);
        ext = Upper(ext);
        // An empty extension must not get past here: it would match at every position without
        // moving forward, and the loop below would never end.
        if (ext.empty() || made.count(ext)) continue;
        made[ext] = true;
        std::string changed;
        // Copies the name, adding "S" after each extension and a label before each parenthesis.
        // "Kor-3 (*.kor3)" with ".kor3" becomes "KOR-3 [Secured files] (*.KOR3S)".
        for (size_t at = 0; at < name.size();) {
            if (name.compare(at, ext.size(), ext) == 0) {
                changed += ext + "S";
                at += ext.size();
            } else {
                changed += name[at] == '(' ? std::string("[Secured files] (") : std::string(1, name[at]);
                ++at;
            }
        }
        filters.push_back(changed);
    }
    filters.emplace_back("All Files (*)");
    return filters;
}

void AServerApp::OnSecureDownload() {
    if (GetTemplates().empty()) {
        AppErrorBox(kNoDocument);
        return;
    }
    std::string path;
    if (!_AskOpenFile(SecuredFilters(), path)) return;
    const QFileInfo info(QString::fromLocal8Bit(path.c_str()));
    // QFileInfo gives the suffix without its dot, while the template's extension carries one; the
    // comparison below therefore skips the first character of form.
    const std::string ext = Upper(info.suffix().toStdString());
    for (const auto& t : GetTemplates()) {
        std::string filterExt;
        t->GetDocString(filterExt, CMultiDocTemplate::filterExt);
        // ".kor3" becomes ".KOR3S" and matches the suffix "KOR3S". A template without an extension
        // leaves just "S", which the length check rejects. If no template matches, the method ends
        // without creating a document.
        const std::string form = Upper(filterExt + "s");
        if (form.size() < 2 || form.substr(1) != ext) continue;
        CDocument* doc = t->CreateNewDocument();
        if (!doc) return;
        CMDIChildWnd* frame = t->CreateNewFrame(doc);
        if (!frame) {
            // No window has taken the document yet, so it is deleted here.
            delete doc;
            return;
        }
        // The document is initialised before its window gets the first update, so the views start
        // from a ready document.
        doc->OnNewDocument();
        t->InitialUpdateFrame(frame, doc, TRUE);
        frame->showMinimized();
        // A secured copy can be downloaded but never opened for editing: it
        // stays out of the recent files, which only reopen projects.
        doc->SetPathName(info.absoluteFilePath().toLocal8Bit().toStdString(), FALSE);
        // Sent last, because the command carries no file name: the document must already have its
        // path.
        if (auto* zd = dynamic_cast<ZentarBaseDoc*>(doc)) zd->OnCmdMsg(ID_SECURE_DOWNLOAD, nullptr);
        return;
    }
}
