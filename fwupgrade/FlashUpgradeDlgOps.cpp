// The operations the upgrade dialog offers besides its own flows: status
// texts, time estimates, the channel and the readers through it.
#include "fwupgrade/FlashUpgradeDlg.h"

#include "commhub/FshItemStruct.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "datacell/UInt16.h"
#include "fwupgrade/ExceptDlg.h"
#include "fwupgrade/Exception.h"
#include "netbus/MbSerialRate.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dataexchange.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

#include <cstdio>

// Appends to the text and does not clear it, so a caller can put a prefix in front and must empty
// a string it uses again.
void FlashUpgradeDlg::GetDeviceStatusString(int32_t code, std::string& text) {
    switch (code) {
    case 0: text += "Completed"; break;
    case 17: text += "End error"; break;
    case 18: text += "Write error"; break;
    case 19: text += "Read error"; break;
    case 20: text += "Start error"; break;
    case 21: text += "Hardware error"; break;
    case 22: text += "Error"; break;
    case 23: text += "Clear diag error"; break;
    case 24: text += "Query diag error"; break;
    case 25: text += "Canceled"; break;
    case 26:
    case 27: text += "Conflict"; break;
    default: text += "Undefined"; break;
    }
}

DWORD FlashUpgradeDlg::GetTotalTime(DWORD size, DWORD n) {
    std::string ini;
    GetINIFileName(ini);
    const DWORD factor = static_cast<DWORD>(19600.0 / MbStoredBaudRate(ini, 19200));
    return (size / 1000) * n * 5 * factor;
}

// Splits the estimate into whole minutes and the rest: 130 seconds become "2 minutes 10 seconds".
std::string FlashUpgradeDlg::GetTotalTimeString(DWORD size, DWORD n) {
    const DWORD seconds = GetTotalTime(size, n);
    char text[64];
    std::snprintf(text, sizeof text, "%lu minutes %lu seconds", static_cast<unsigned long>(seconds / 60),
                  static_cast<unsigned long>(seconds % 60));
    return text;
}

// Codes in the gaps between the ranges, such as 6 to 10 or 25 to 30, give 0, as do negative ones;
// 33 gives 4.
int FlashUpgradeDlg::_GetSubGroup(int code) {
    auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
    if (in(1, 3)) return 1;
    if (in(4, 5)) return 5;
    if (in(11, 15)) return 3;
    if (in(21, 24) || in(31, 36) || in(41, 43) || in(51, 54) || in(61, 62) || in(71, 73) || in(81, 87) ||
        in(101, 103) || in(111, 113) || in(121, 126) || in(131, 132) || in(141, 142))
        return 4;
    return 0;
}

// Throws instead of returning null, so a caller can use the result without a check but must be
// ready for CUserException.
CommChannel* FlashUpgradeDlg::GetLink() {
    if (!m_pLink) throw CUserException();
    return m_pLink;
}

void FlashUpgradeDlg::SuspendPolling(BOOL suspend) {
    if (suspend)
        _StopScanner();
    else
        _StartScanner();
}

void FlashUpgradeDlg::SetDeviceStatus(int32_t code) {
    if (FshDevInfo* d = m_worker.GetCurrentDeviceRecord()) d->m_nStatus = code;
}

// Without a current device the answer is FALSE.
BOOL FlashUpgradeDlg::_IsDeviceCmpCompatible(int) const {
    const DevInfo* d = m_worker.GetCurrentDeviceIdentity();
    return d && d->GetProductSubGroup() == 4;
}

// The argument only tells whether there is a device: the address and the status record are those
// of the worker's current device. With null, the connection is tried at address 0 and no status is
// written. A channel already connected leaves the status as it was.
int FlashUpgradeDlg::_TestLink(FshDevInfo* device) {
    if (m_pLink && m_pLink->IsConnected2()) return 0;
    const CONNECT_STATE r = ConnectToDevice(device ? m_worker.GetDeviceAddress() : 0, FALSE);
    if (device && m_worker.GetCurrentDeviceRecord()) {
        if (r == CS_FAILURE) m_worker.GetCurrentDeviceRecord()->m_nStatus = 1;
        if (r == CS_ADDRESS_CONFLICT) m_worker.GetCurrentDeviceRecord()->m_nStatus = 26;
    }
    return r;
}

CONNECT_STATE FlashUpgradeDlg::_ConnectToTheDevice(BOOL flag) { return ForceConnectToDevice(m_worker.GetDeviceAddress(), flag); }

// The view is not stored; it is read back from the header's visibility. Without a list the answer
// is 1.
int FlashUpgradeDlg::_GetViewType() const { return m_list && m_list->isHeaderHidden() ? 3 : 1; }

// Only the two low bits count: 3 hides the titles, 1 shows them.
void FlashUpgradeDlg::_SetViewType(int type) {
    if (m_list) m_list->setHeaderHidden((type & 3) == 3);
}

// Builds a read request in one of two ways, then sends it and records the outcome in the current
// device's status. By key, count and address are ignored; by address, key and deviceType are.
// Without a current device the read is still made, but its status is lost.
std::vector<WORD> FlashUpgradeDlg::_ModbusRead(int16_t key, int count, WORD deviceType, BOOL byKey, DWORD address) {
    std::unique_ptr<MsgItem> item;
    if (byKey) {
        // A protocol revision of 0 is replaced by 1 for the lookup.
        GetMsgItem(key, deviceType, item, m_worker.GetProtocolRevision() ? m_worker.GetProtocolRevision() : 1);
    } else {
        item = std::make_unique<MsgItem>();
        item->SetCount(count);
        item->SetAtom(std::make_unique<UInt16>(count, nullptr));
        // A five-digit address (3xxxx input, 4xxxx holding register).
        item->SetPDI(std::make_unique<ModbusDataItem>(ModbusDesc("", address, count)));
    }
    FshDevInfo* device = m_worker.GetCurrentDeviceRecord();
    std::vector<WORD> words;
    // The lookup by key can leave no item. Nothing is sent then, and the status tells this case
    // from a failed read.
    if (!item) {
        if (device) device->m_nStatus = kStatusNotFlash;
        return words;
    }
    item->SetCommand(MSG_READ);
    const BOOL ok = ReadDirect(item.get(), m_worker.GetDeviceAddress());
    // Taken before the result is checked, so that a failed read leaves its reason behind for
    // callers that see only an empty vector.
    if (device) device->m_nStatus = item->GetStatus();
    // Both the call and the item's own status must report success; otherwise the atom's contents
    // are not handed out as data.
    if (ok && item->GetStatus() == 0)
        if (const auto* atom = dynamic_cast<const UInt16*>(item->GetAtom()))
            for (int i = 0; i < atom->GetArraySize(); ++i) words.push_back(atom->GetData(i));
    return words;
}

// A failed read gives 0, which a register can hold too; the current device's status tells the two
// apart. The key 15 plays no part in a read by address.
WORD FlashUpgradeDlg::_ModbusReadAddress(DWORD address) {
    const std::vector<WORD> words = _ModbusRead(15, 1, 0, FALSE, address);
    return words.empty() ? 0 : words[0];
}

// FALSE has two meanings: the drive is enabled, or the word could not be read. The caller must
// look at m_nStatus to tell them apart, as _DisableDrives does.
BOOL FlashUpgradeDlg::IsDriveDisabled(FshDevInfo& device) {
    FshDevInfo* current = m_worker.GetCurrentDeviceRecord();
    const WORD type = m_worker.GetApps().empty() ? 0 : m_worker.GetApps().front().pApp->GetAppShortSignature();
    const std::vector<WORD> words = _ModbusRead(0, 1, type, TRUE);
    device.m_nStatus = current ? current->m_nStatus : device.m_nStatus;
    return !words.empty() && !(words[0] & 1);
}

void FlashUpgradeDlg::_DisableDrives() {
    FshDevInfo* device = m_worker.GetCurrentDeviceRecord();
    const WORD type = m_worker.GetApps().empty() ? 0 : m_worker.GetApps().front().pApp->GetAppShortSignature();
    if (!device || type == 0x0102) return;
    // Each pass reads the enable word afresh, so OK in the question below means "check again" and
    // does not skip the wait.
    while (!IsDriveDisabled(*device)) {
        if (device->m_nStatus != 0) {
            char rc[32];
            std::snprintf(rc, sizeof rc, " - RC=%d", 0);
            char text[512];
            std::snprintf(text, sizeof text, LoadMessageString(14443).c_str(), static_cast<unsigned long>(device->m_nAddress),
                          StatusText(device->m_nStatus).c_str());
            m_strMessage = std::string(text) + rc;
            ExceptDlg dlg(m_strMessage.c_str(), 14110, Window());
            dlg.DoModal();
            // Any other result returns normally with the failed read's status still in the device,
            // so a caller must check it before going on.
            if (dlg.GetResult() == ExceptDlg::kAbortAll) throw Exception(Exception::kAbortAll);
            return;
        }
        char text[256];
        std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(device->m_nAddress));
        if (OkCancelInfoBox(text, 14090) != IDOK) {
            // Status 25 is the "Canceled" of GetDeviceStatusString; it is set before the throw
            // because nothing after it runs.
            device->m_nStatus = 25;
            throw CUserException();
        }
    }
}

// TRUE means stop. FALSE also covers the cases where nothing was compared, so it does not prove
// that the revisions agree.
BOOL FlashUpgradeDlg::_VerifyInterfaceRevOption() {
    if (m_worker.GetApps().empty()) return FALSE;
    CApplicationBase& app = *m_worker.GetApps().front().pApp;
    FshDevInfo* device = m_worker.GetCurrentDeviceRecord();
    // This comes before the channel check, so a missing channel throws only when there is a
    // revision to compare.
    if (app.GetAppShortSignature() != 0x0105 || !device || device->m_nStatus != 0) return FALSE;
    if (!m_pLink) throw CUserException();
    DevInfo info;
    // A device that does not answer yields FALSE like a match; status 1 is what marks the failure.
    if (!m_pLink->GetDeviceInfo(device->m_nAddress, info)) {
        device->m_nStatus = 1;
        return FALSE;
    }
    if (info.GetInterfaceRevOption() == app.GetInterfaceRevOption()) return FALSE;
    std::string question = LoadMessageString(14460);
    if (size_t at = question.find("%1"); at != std::string::npos) question.replace(at, 2, std::to_string(device->m_nAddress));
    question += LoadMessageString(14461) + LoadMessageString(14462);
    return YesNoBox(question.c_str(), 14460) == IDNO ? TRUE : FALSE;
}
