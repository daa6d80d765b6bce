// The Rk-range paths of the tree-view flash dialog: the image's
// applications go to the drive's motion option module as files, and scripts
// are played over the device transport.
#include "fwupgrade/FlashDlg.h"
#include "fwupgrade/TempImageFile.h"

#include "drivelink/cKor3Transport.h"
#include "fwimage/ApplicationFmt5.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// Connects the transport on the serial line with the parameter channel and
// closes it on every way out.
class RkSession {
public:
    explicit RkSession(cKor3Transport& t) : m_t(t) {}
    // Runs on each return once the session exists, including the one after a refused Connect.
    ~RkSession() { m_t.Disconnect(); }
    RkSession(const RkSession&) = delete;
    RkSession& operator=(const RkSession&) = delete;

private:
    cKor3Transport& m_t;
};
}  // namespace

// Sends application number app to the device as a file: its blob is written to a temporary file,
// whose path FileSend takes. An index past m_apps, an empty path or a failed write gives E_FAIL
// before anything is sent.
HRESULT FlashDlg::_UpgradeRkWithApp(cKor3Transport& transport, UINT address, UINT app) {
    if (app >= m_apps.size()) return E_FAIL;
    TempImageFile file;
    if (file.Path().empty()) return E_FAIL;
    const CBlob& blob = m_apps[app].pApp->GetBlob();
    if (!file.Write(blob.data(), blob.size())) return E_FAIL;
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashDlg::_UpgradeRk] - fn=%s", file.Path().c_str());
    const auto* fmt5 = dynamic_cast<const CApplicationFmt5*>(m_apps[app].pApp);
    // Only the low byte of the file id is used: 0x0105 gives the one-character string "\x05". An
    // id such as 0x0100, or an application that is not a CApplicationFmt5, gives 0 and so an empty
    // string.
    const BYTE id = static_cast<BYTE>(fmt5 ? fmt5->GetFileId() & 0xFF : 0);
    return transport.FileSend(address, file.Path(), id ? std::string(1, static_cast<char>(id)) : std::string(), 0);
}

void FlashDlg::_UpgradeRk(UINT address) {
    cKor3Transport transport;
    transport.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
    transport.SetDeviceId(address);
    // Declared after transport, so it is destroyed first and Disconnect still has a live object to
    // work on.
    RkSession session(transport);
    const int c = transport.Connect(FALSE, TRUE);
    // These three results end the upgrade with no message box; any other value goes on to the
    // transfer.
    if (c == 1 || c == 3 || c == -1) return;
    HRESULT last = S_OK;
    for (UINT i = 0; i < m_apps.size(); ++i) last = _UpgradeRkWithApp(transport, address, i);
    if (last == S_OK) transport.WarmStart();
    InfoBox(last == S_OK ? 14529 : 14102);
}

HRESULT FlashDlg::_PlaybackScript(UINT address, size_t index) {
    const auto records = _Records();
    // The address serves both as an index into the records and as the device id, so it is checked
    // before a transport is built.
    if (address >= records.size() || records[address].identity.GetProductSubGroup() != 4) return E_FAIL;
    cKor3Transport transport;
    transport.SetMode(CTransportLayer::MODE_SERIAL, TRUE);
    transport.SetDeviceId(address);
    RkSession session(transport);
    const int c = transport.Connect(FALSE, TRUE);
    if (c == 1 || c == 3 || c == -1) return E_FAIL;
    for (;;) {
        UINT type = 0;
        // Only the success of the read counts; the value in type is not used. Each failure asks
        // the user, and OK tries again without limit, while Cancel leaves before any script action
        // has run.
        if (transport.ReadParameter(address, 10, 2, type) == 0) break;
        char text[256];
        std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(address));
        if (OkCancelInfoBox(text, 14090) != IDOK) return E_FAIL;
    }
    CScript& script = *m_scripts[index].pScript;
    HRESULT result = S_OK;
    // Inside the switch, break leaves only the switch; the checks below it decide whether the loop
    // goes on. Cases that set no result keep S_OK, since the loop never continues with anything
    // else.
    for (CScript::enumScriptAction a = script.GetFirstAction(); a != CScript::END; a = script.GetNextAction()) {
        switch (a) {
        case CScript::REBOOT: result = transport.WarmStart() ? S_OK : E_FAIL; break;
        case CScript::CLEAR_USER_PRGM: break;
        case CScript::DISCARD_PREV_FLASH: result = transport.SignalFirmware(0); break;
        case CScript::COMMIT_CURR_FLASH: result = transport.SignalFirmware(1); break;
        case CScript::LOAD_BINARY: result = _UpgradeRkWithApp(transport, address, script.GetActionLink()); break;
        case CScript::MESSAGE: transport.SetTransferProgressMessage(script.GetActionMessage()); break;
        case CScript::COMMAND: result = transport.SignalFirmware(script.GetActionMessage()); break;
        default:
            // Prompts, stops, jumps and loads by protocol belong to the worker's player.
            tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashDlg::_PlaybackScript] Unknown script action %d", static_cast<int>(a));
            result = E_FAIL;
        }
        if (result != S_OK) break;
        // Checked after each action, so an abort turns even a successful last action into E_FAIL.
        if (transport.IsTransferAborted()) {
            result = E_FAIL;
            break;
        }
    }
    InfoBox(result == S_OK ? 14529 : 14102);
    return result;
}

