// CmpFamilyDoc: the programmable families' commands, the communication path
// and the frame of their imports. The device procedures are in
// CmpFamilyDocTransfer.cpp.
#include "zentar/family/CmpFamilyDoc.h"

#include "appframe/MainFrame.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "netbus/MbDeviceIds.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "registry/RegNode.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/cBaseStream.h"
#include "zentar/cKor3Stream.h"
#include "zentar/family/Kor3Doc.h"
#include "zentar/family/Kor4Doc.h"
#include "zentar/family/VyxProgDoc.h"
#include "zentar/family/Xol4Doc.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cctype>
#include <cstdio>
#include <mutex>

CALDX_IMPLEMENT_DYNAMIC(CmpFamilyDoc, RegistryFamilyDoc)

namespace {

// Guards g_chooser, which is set and copied under it but called without it.
std::mutex g_hookLock;
// While this is empty, _ScannerChoice opens the scanner dialog instead.
CmpFamilyDoc::DeviceChooser g_chooser;

// The lambda takes an unsigned char because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string FamilyDocUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

std::string FamilyDocIniFile() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

void WriteIni(const char* section, const char* key, const std::string& value) {
    WritePrivateProfileString(section, key, value.c_str(), FamilyDocIniFile().c_str());
}

std::string PathText(const std::string& ip, DWORD id) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s=%d", ip.c_str(), static_cast<int>(id));
    return buf;
}

// "COMn" with a port number n.
bool SerialChoice(const std::string& choice, int& port) {
    // The prefix test is case-sensitive and relies on _ScannerChoice returning upper case. "COM3"
    // gives port 3; an IP address fails the test and is handled as a TCP path.
    if (choice.size() < 4 || choice.compare(0, 3, "COM") != 0) return false;
    port = std::atoi(choice.c_str() + 3);
    return true;
}

}  // namespace

void CmpFamilyDoc::SetDeviceChooser(DeviceChooser chooser) {
    std::lock_guard<std::mutex> g(g_hookLock);
    g_chooser = std::move(chooser);
}

CmpFamilyDoc::CmpFamilyDoc(const ProjectArchiveRules& rules, int rebootSeconds)
    : RegistryFamilyDoc(rules) {
    m_rebootSeconds = rebootSeconds;
    // release() gives up the smart pointer's ownership, so the stream, with its thread already
    // started, is held by the raw pointer m_pStream.
    m_pStream = cBaseStream::BeginThread<cKor3Stream>().release();
}

CmpFamilyDoc::~CmpFamilyDoc() = default;

void CmpFamilyDoc::_CreateUApp() { m_pUApp = new CUAppKor3(); }

// Opens nothing: it only sets the stream's method from the chosen path, ignores the addresses and
// returns FALSE.
BOOL CmpFamilyDoc::ConnectToDevice(const CDWordArray&) {
    _SetStreamTcp(m_pathState == EIP_PATH_USE_TCP);
    return FALSE;
}

void CmpFamilyDoc::DisconnectFromDevice(BOOL warn) {
    if (_IsXol4()) tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[Xol4Doc::DisconnectFromDevice] Close the stream");
    // The registry is marked offline before its stream closes, so it does not count as online
    // while the line goes down. The base class finishes the disconnect last.
    if (m_pRegistry) m_pRegistry->SetOnlineStatus(0);
    if (m_pStream) m_pStream->CloseStream();
    ZentarBaseDoc::DisconnectFromDevice(warn);
}

void CmpFamilyDoc::_SetStreamTcp(BOOL tcp) {
    if (!m_pStream) return;
    // Keeps the CMP bit and replaces the rest, so a switch between serial and TCP does not lose
    // the CMP channel.
    m_pStream->m_open.method = (m_pStream->m_open.method & StreamOpenRecord::METHOD_CMP) |
                               (tcp ? StreamOpenRecord::METHOD_TCP : StreamOpenRecord::METHOD_SERIAL);
}

// Asks the device at this address who it is. The result is null when there is no stream or
// transport and when the device is disconnected, so callers need one test only.
std::unique_ptr<DevInfo> CmpFamilyDoc::_Identity(DWORD address) {
    if (!m_pStream || !m_pStream->m_pTransport) return nullptr;
    try {
        // The transport's record is the caller's.
        return std::unique_ptr<DevInfo>(m_pStream->m_pTransport->GetDeviceInfo(address));
    } catch (const CDisconnectExceptionBase&) {
        // A device that cannot be asked has no identity.
        return nullptr;
    }
}

BOOL CmpFamilyDoc::GetDeviceRevision(WORD& base, WORD& option, const CDWordArray& addresses) {
    // Cleared first, so every FALSE return leaves both revisions at 0. Only the first address is
    // asked.
    base = option = 0;
    if (addresses.empty()) return FALSE;
    std::unique_ptr<DevInfo> info = _Identity(addresses.front());
    // Without an identity there are no revisions to compare: not a success.
    if (!info) return FALSE;
    option = info->GetInterfaceRevOption();
    base = info->GetInterfaceRevBase();
    return TRUE;
}

BOOL CmpFamilyDoc::_ReadDirect(const char* dottedName, TqlVariant& value) {
    RegNode* node = m_pRegistry ? m_registry.GetRegNode(dottedName, -1) : nullptr;
    if (!node) return FALSE;
    // The node's address: its ids from the top of the tree down.
    std::vector<RegistryIdType> ids;
    // Climbs from the node to the top and leaves out the root, which has no parent. A node 7 below
    // a node 2 below the root gives 7, 2, which the reverse copy turns into the address 2, 7.
    for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) ids.push_back(n->GetId());
    // Longer paths are turned away because the array below holds MAX_REGISTRY_DEPTH ids and one
    // more element, which therefore stays 0 behind the last id.
    if (ids.empty() || ids.size() > MAX_REGISTRY_DEPTH) return FALSE;
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    std::reverse_copy(ids.begin(), ids.end(), address);
    return m_pRegistry->ReadDirect(address, value, static_cast<OnlineValueStorageEnum>(1), 0) == S_OK ? TRUE : FALSE;
}

// Polls until the stream is idle, for at most tries times stepMs: 10 tries of 50 ms wait about
// half a second. It returns in the same way when time runs out, so a caller that must know has to
// look at m_idle itself.
void CmpFamilyDoc::_WaitStreamIdle(int tries, int stepMs) {
    for (int i = 0; i < tries && m_pStream && !m_pStream->m_idle.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
}

BOOL CmpFamilyDoc::_PreDownload() {
    // The user application's snapshot decides what the download does with
    // the device's non-volatile values; without one nothing is read.
    if (!m_pUApp) return TRUE;
    // The registry went online just before; the snapshot reads the device
    // only once it knows, and the registry's own notice may come later.
    m_pUApp->ChangeOnlineStatus(1);
    // A result of 0 from the snapshot is the one case that gives FALSE here.
    return m_pUApp->PreDownload() != 0 ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Communication path

std::string CmpFamilyDoc::_ScannerChoice(const std::string& title, DWORD& modbusId) {
    std::vector<std::unique_ptr<DevInfo>> supported;
    _GetSupportedDevs(&supported);
    const BOOL changeAddress = _IsEthernetChangeAddressEnabled();
    ScanRequest request{title, _GetEthernetAddresFromRegistry(), modbusId, changeAddress, supported, m_pathDeviceType};
    DeviceChooser chooser;
    {
        // The chooser is copied under the lock and called after it is released. The mutex is not
        // recursive, so a chooser that called SetDeviceChooser would otherwise lock up.
        std::lock_guard<std::mutex> g(g_hookLock);
        chooser = g_chooser;
    }
    std::string result;
    if (chooser) {
        result = FamilyDocUpper(chooser(request));
    } else {
        // The dialog takes the device type as a DWORD, so the member is copied in and the variable
        // is copied back after the call.
        DWORD type = static_cast<DWORD>(m_pathDeviceType);
        result = FamilyDocUpper(MbScannerDlg::GetSingleDevice(title.c_str(), request.defaultIp, modbusId, 0, changeAddress,
                                                     supported, type));
        m_pathDeviceType = static_cast<int>(type);
    }
    // Only an Ethernet choice names the address the project keeps.
    if (!changeAddress && result.rfind("COM", 0) != 0) _SetEthernetAddress(result);
    return result;
}

BOOL CmpFamilyDoc::_AskTransferPath(const char* action, DWORD first, DWORD& picked, std::string& choice) {
    // A project with no address of its drive yet (0 is no drive's) names none.
    std::string title = std::string(action) + " Device ID " + std::to_string(static_cast<int>(first));
    // Without a valid address the title keeps only the first word of the action: "Download to"
    // becomes "Download: choose the drive ...".
    if (!MbIsValidUnitId(static_cast<int>(first)))
        title = std::string(action).substr(0, std::string(action).find(' ')) +
                ": choose the drive (the project has no Modbus address yet)";
    choice = _ScannerChoice(title, picked);
    // An empty choice counts as a cancel and ends without a message.
    if (choice.empty()) return FALSE;
    // The shortest serial choice, such as "COM3", has four characters, so anything shorter names
    // no path.
    if (choice.size() < 4) {
        plat::MessageBox("You need to select a path to download to", {}, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// The port is kept in three places that have to agree: the document, the INI file and the stream's
// open record. The stream's method is set to serial along with them.
void CmpFamilyDoc::_UseSerialPath(int port) {
    m_pathState = EIP_PATH_USE_SERIAL;
    m_comPort = port;
    WriteIni("Serial", "Port", std::to_string(port));
    _SetStreamTcp(FALSE);
    if (m_pStream) m_pStream->m_open.comPort = static_cast<WORD>(port);
}

void CmpFamilyDoc::_UseTcpPath(const std::string& ip, DWORD id) {
    m_pathState = EIP_PATH_USE_TCP;
    // Stored in the PathText form because later transfers compare m_ipPath with a text built in
    // the same way. The INI file is left to the caller.
    m_ipPath = PathText(ip, id);
    if (m_pStream) m_pStream->SetTcpPath(m_ipPath.c_str());
}

BOOL CmpFamilyDoc::_DownloadPath(const CDWordArray& project, DWORD& device) {
    // The project list must not be empty, since front() is taken unchecked. device goes in as the
    // scanner's preset and changes only when a newly picked path is accepted.
    DWORD first = project.front();
    // A project without its drive's Modbus address has the scanner find the
    // drive, whatever path it used before, and is offered the drive's address.
    const bool noAddress = !MbIsValidUnitId(static_cast<int>(first));
    // An open connection or a batch run keeps its path even without an address.
    if (noAddress && !IsConnected() && !m_batchTestRunning) m_pathState = EIP_PATH_UNKNOWN;
    if (m_batchTestRunning) {
        // Batch runs go over the port and mode of the run.
        CWinApp* app = CWinApp::Get();
        auto* frame = app ? dynamic_cast<MainFrame*>(app->GetMainWidget()) : nullptr;
        const bool run = frame && frame->IsBatchTestRunning();
        // Without a running batch frame the document's own port and mode 0 are used. Mode 3 is the
        // one that selects TCP below.
        const int mode = _TakeBatchPath(run ? frame->GetBatchCOMPort() : m_comPort, run ? frame->GetBatchCommMode() : 0);
        _SetStreamTcp(mode == 3 ? TRUE : FALSE);
        // The option module is always reached at the default address.
        if (mode == 3 && _IsXol4()) WriteIni("TCP", "IP", "192.168.1.10");
        return TRUE;
    }
    // Each pass either returns or sets the path to unknown and starts again. An unknown path asks
    // the user and then returns in every case, so there are at most two passes.
    for (;;) {
        if (m_pathState == EIP_PATH_USE_TCP) {
            const std::string expected = PathText(_GetEthernetAddresFromRegistry(), first);
            if (expected == m_ipPath || IsConnected()) {
                if (!_IsXol4() && m_pStream) m_pStream->SetTcpPath(m_ipPath.c_str());
                _SetStreamTcp(TRUE);
                return TRUE;
            }
            _SetStreamTcp(FALSE);
            m_pathState = EIP_PATH_UNKNOWN;
            continue;
        }
        if (m_pathState == EIP_PATH_USE_SERIAL && !_IsXol4()) {
            // A serial path carries no id of its own, so the id in the stream's open record is
            // compared with the project's.
            if (m_pStream && m_pStream->m_open.deviceId == first) return TRUE;
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[%s::_CmpDownload] Device ModbusId=%d not the same as selected=%d, handle as unknown",
                                           _ClassName(), m_pStream ? m_pStream->m_open.deviceId : 0, static_cast<int>(first));
            m_pathState = EIP_PATH_UNKNOWN;
            continue;
        }
        // Reached with a known path that neither test above handled, such as the serial path of an
        // Xol4, whose device id is not compared.
        if (m_pathState != EIP_PATH_UNKNOWN) {
            _SetStreamTcp(FALSE);
            return TRUE;
        }
        DWORD picked = device;
        std::string choice;
        if (!_AskTransferPath("Download to", first, picked, choice)) return FALSE;
        if (noAddress) {
            if (!MbIsValidUnitId(static_cast<int>(picked))) {
                plat::MessageBox(_NoAddressText(0), {}, MB_OK | MB_ICONWARNING);
                return FALSE;
            }
            // The order matters: _SetAddress runs only after the user has said yes, so a refusal
            // leaves the project's address alone.
            if (plat::MessageBox(_NoAddressText(picked), {}, MB_YESNO | MB_ICONQUESTION) != IDYES || !_SetAddress(picked))
                return FALSE;
            // The project keeps the drive's address from now on: it is to be saved.
            SetModifiedFlag(TRUE);
            // The project now has the picked address, so the comparison below must use it and not
            // the old one.
            first = picked;
        }
        // With 3 in the project and 5 at the drive, the download stops here. The path is still
        // unknown at this point, so the next attempt asks again.
        if (picked != first) {
            char text[1024];
            std::snprintf(text, sizeof text,
                          "In order to download (over Ethernet or RS485), the Modbus Node Address in the Caldris Pro "
                          "configuration file (Current Value: %d) must match the Modbus Node Address of the drive "
                          "(Current Value: %d).\n\nEither change the Node Address in the configuration (found on the "
                          "Setup view) to match the drive, or change the drive Node Address to match the configuration "
                          "by first going online with the drive and using the Device | Change Address feature from the "
                          "Caldx Menu bar.",
                          static_cast<int>(first), static_cast<int>(picked));
            plat::MessageBox(text, {}, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        int port = 0;
        if (SerialChoice(choice, port)) {
            _UseSerialPath(port);
        } else {
            _UseTcpPath(choice, picked);
            // The setting holds the address alone, as the Kor-3's does (the
            // drive's id is the project's).
            if (!_IsXol4()) WriteIni("TCP", "IP", choice.substr(0, choice.find('=')));
        }
        device = picked;
        return TRUE;
    }
}

// Chooses the path for an upload. Unlike the download, it accepts a drive whose address differs
// from the project's and hands that address back in device.
BOOL CmpFamilyDoc::_UploadPath(const CDWordArray& project, DWORD& device) {
    const DWORD first = project.front();
    if (m_batchTestRunning) {
        // Batch uploads run over serial whatever path was set before.
        m_pathState = EIP_PATH_USE_SERIAL;
        _SetStreamTcp(FALSE);
        return TRUE;
    }
    for (;;) {
        if (m_pathState == EIP_PATH_USE_TCP) {
            // The path has to match the project even while connected; the download makes an
            // exception for an open connection.
            if (PathText(_GetEthernetAddresFromRegistry(), first) == m_ipPath) return TRUE;
            m_pathState = EIP_PATH_UNKNOWN;
            continue;
        }
        if (m_pathState != EIP_PATH_UNKNOWN) return TRUE;
        DWORD picked = first;
        std::string choice;
        if (!_AskTransferPath("Upload from", first, picked, choice)) return FALSE;
        int port = 0;
        if (SerialChoice(choice, port)) {
            _UseSerialPath(port);
            // A serial upload also empties the stored TCP address, which the download does not do.
            WriteIni("TCP", "IP", "");
        } else {
            // The upload reads the drive picked, at its own address (a new
            // project has none yet): the path names that address.
            _UseTcpPath(choice, picked);
        }
        device = picked;
        return TRUE;
    }
}

void CmpFamilyDoc::OnPathChange() {
    // The command works as a toggle: with a known path it only forgets that path, and the next
    // call opens the scanner.
    if (m_pathState != EIP_PATH_UNKNOWN) {
        m_pathState = EIP_PATH_UNKNOWN;
        return;
    }
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) {
        WarningBox(14142, 14143);
        return;
    }
    DWORD picked = addresses.front();
    const std::string choice = _ScannerChoice("Change Path", picked);
    // The same minimum length as in _AskTransferPath, but a short choice is dropped without a
    // message.
    if (choice.size() <= 3) return;
    // Worked out before the path changes, because _UseSerialPath and _UseTcpPath alter the stream
    // settings this test reads.
    const bool tcpOpen = IsConnected() && m_pStream && (m_pStream->m_open.method & StreamOpenRecord::METHOD_TCP);
    int port = 0;
    if (SerialChoice(choice, port)) {
        // Only a change of medium closes the connection: choosing a serial port while connected
        // over serial leaves it open.
        if (tcpOpen) DisconnectFromDevice(FALSE);
        _UseSerialPath(port);
    } else {
        if (IsConnected() && !tcpOpen) DisconnectFromDevice(FALSE);
        // The path is built with the project's address and not the picked one, so that it matches
        // the comparison made at the next transfer.
        _UseTcpPath(choice, addresses.front());
    }
}

// ---------------------------------------------------------------------------
// Commands

BOOL CmpFamilyDoc::OnCmdMsg(UINT id, CCmdUI* ui) {
    // With a ui object the call only asks how the command should look; without one it carries the
    // command out. TRUE ends the routing, and commands not taken here go on to the base class.
    switch (id) {
        case ID_PATH_CHANGE:
            if (ui) {
                // The check mark shows that a path is set, which is also when the command would
                // clear it.
                ui->SetCheck(m_pathState != EIP_PATH_UNKNOWN ? 1 : 0);
                ui->Enable(IsPathChangeEnabled());
            } else {
                OnPathChange();
            }
            return TRUE;
        case ID_DEVICE_UPLOADDRIVE:
            if (ui) ui->Enable(TRUE);
            else OnUpload();
            return TRUE;
        case ID_RECONNECT:
            // Only a project that knows its drive's path can reconnect.
            if (ui) ui->Enable(!IsConnected() && m_pathState != EIP_PATH_UNKNOWN);
            else ReconnectAction();
            return TRUE;
        case ID_DEVICE_REBOOT:
            if (ui) ui->Enable(IsConnected());
            else OnDeviceReboot();
            return TRUE;
        case ID_FILE_IMPORT_KOR3:
        case ID_FILE_IMPORT_KOR4:
        case ID_FILE_IMPORT_XOL4:
        case ID_FILE_IMPORT_VYXP:
        case ID_FILE_IMPORT_PELLOR_B:
        case ID_FILE_IMPORT_PELLOR_VRZ: {
            // An Xol4 document offers all six imports. The others leave out VYXP and every id from
            // ID_FILE_IMPORT_PELLOR_B up, so this line depends on the numeric order of the command
            // ids and must be checked when they are renumbered.
            const bool offered = _IsXol4() ? true : id != ID_FILE_IMPORT_VYXP && id < ID_FILE_IMPORT_PELLOR_B;
            if (!offered) break;
            if (ui) ui->Enable(TRUE);
            else _Import(id);
            return TRUE;
        }
        default:
            break;
    }
    return ZentarBaseDoc::OnCmdMsg(id, ui);
}

// Opens the chosen file as a document of its own and returns it, or null when nothing was opened.
// After a success the import is still marked as running, so the caller has to finish it.
std::unique_ptr<ZentarBaseDoc> CmpFamilyDoc::_OpenImport(UINT command, const char* filter) {
    std::unique_ptr<ZentarBaseDoc> source;
    switch (command) {
        case ID_FILE_IMPORT_KOR3:
            source = std::make_unique<Kor3Doc>();
            break;
        case ID_FILE_IMPORT_KOR4:
            source = std::make_unique<Kor4Doc>();
            break;
        case ID_FILE_IMPORT_VYXP:
            source = std::make_unique<VyxProgDoc>();
            break;
        // The Xol4 import and both PELLOR imports are read through the same document class.
        default:
            source = std::make_unique<Xol4Doc>();
            break;
    }
    // The unique_ptr owns the document, so it must not delete itself as well.
    source->m_bAutoDelete = FALSE;
    const std::string path = _ChooseImportFile(filter);
    if (path.empty() || !m_pRegistry) return nullptr;  // cancelled: nothing changes
    // Set before the views are told, so a view that reacts to the hint already sees the import
    // running.
    m_importInProgress = TRUE;
    UpdateAllViews(nullptr, kHintRegistryChanging);
    if (!_OpenImportSource(*source, path)) {
        // Undoes both steps in the same order, flag first, so the views refresh with the import
        // already over.
        m_importInProgress = FALSE;
        UpdateAllViews(nullptr, kHintRegistryChanged);
        return nullptr;
    }
    source->ProxyDisconnect();
    return source;
}
