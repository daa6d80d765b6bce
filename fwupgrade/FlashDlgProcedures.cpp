// The upgrade procedures of the tree-view flash dialog: device by device (or
// all at once over the broadcast address) through a channel of the
// communications server, and the Rk-range paths over the device transport.
#include "fwupgrade/FlashDlg.h"

#include "commhub/FshItem.h"
#include "commhub/FshItemStruct.h"
#include "datacell/UInt16.h"
#include "drivelink/cKor3Transport.h"
#include "fwimage/ApplicationFmt5.h"
#include "fwupgrade/CTreeListCtrl.h"
#include "fwupgrade/Exception.h"
#include "fwupgrade/ExceptDlg.h"
#include "fwupgrade/FlashMessages.h"
#include "fwupgrade/UpdateDlg.h"
#include "platform/gui/dataexchange.h"
#include "platform/winmsg.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QDialog>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// The message text is itself the printf format, so an edited resource must keep its conversions in
// step with the arguments passed here. Results longer than 511 characters are cut to fit the
// buffer.
std::string Text(UINT id, unsigned long a) {
    char b[512];
    std::snprintf(b, sizeof b, LoadMessageString(id).c_str(), a);
    return b;
}

std::string Text(UINT id, unsigned long a, const std::string& s) {
    char b[512];
    std::snprintf(b, sizeof b, LoadMessageString(id).c_str(), a, s.c_str());
    return b;
}

// Gives an empty vector when the item has no atom or one of another type, so callers test the word
// count before they index into an answer.
std::vector<WORD> WordsOf(const MsgItem& item) {
    std::vector<WORD> out;
    if (const auto* atom = dynamic_cast<const UInt16*>(item.GetAtom()))
        for (int i = 0; i < atom->GetArraySize(); ++i) out.push_back(atom->GetData(i));
    return out;
}

// Builds a write without asking the key table, so it works for keys the table has no entry for.
// The command starts as FSH_WRITE, which the data packets on key 5 keep. Callers that write a
// plain register replace it with MSG_WRITE.
std::unique_ptr<MsgItem> FlashWrite(int16_t key, const std::vector<WORD>& words) {
    auto item = std::make_unique<FshItem>(key, static_cast<int32_t>(words.size()));
    item->SetCommand(FSH_WRITE);
    item->SetAtom(std::make_unique<UInt16>(static_cast<int>(words.size()), words.data()));
    return item;
}

// A plain read or write of a flash key's registers for a device type.
std::unique_ptr<MsgItem> KeyItem(int16_t key, WORD type, WORD revision, COMMAND command, const std::vector<WORD>& words = {}) {
    std::unique_ptr<MsgItem> item;
    // Revision 0 means nothing has been agreed yet and is looked up as revision 1. That lets
    // _DisableDrives run ahead of _VerifyProtoRevs. A key without a table entry gives null, and
    // each caller decides whether that is an error or a reason to build the item by hand.
    GetMsgItem(key, type, item, revision ? revision : 1);
    if (!item) return nullptr;
    item->SetCommand(command);
    if (!words.empty()) {
        item->SetCount(static_cast<int32_t>(words.size()));
        item->SetAtom(std::make_unique<UInt16>(static_cast<int>(words.size()), words.data()));
    }
    return item;
}

// The protocol-revision key of an application's short signature; 0 when none.
int16_t RevisionKey(WORD signature) {
    const int h = signature >> 8, l = signature & 0xFF;
    auto in = [l](std::initializer_list<int> v) { return std::find(v.begin(), v.end(), l) != v.end(); };
    if (h == 1) return in({1, 7}) ? 7 : in({2, 3, 4, 5, 6, 10, 11}) ? 6 : 0;
    if (h == 2) return 7;
    if (h == 3) return in({1, 7}) ? 7 : in({3, 4, 5, 6, 10, 11}) ? 6 : 0;
    if (h == 5) return in({1, 4, 8}) ? 7 : l == 11 ? 6 : 0;
    return 0;
}

}  // namespace

// Overwrites every entry, including devices that had already failed or finished. Status 0 means
// ready, and most steps pass over anything else. 1 is no connection, 14 no item for the key, 25
// cancelled, 26 an address conflict and 27 a mismatch, though the two data steps also use 27 for a
// conflict.
void FlashDlg::SetDeviceStatus(std::list<FshDevInfo*>& devices, int32_t status) {
    for (FshDevInfo* d : devices) d->m_nStatus = status;
}

CONNECT_STATE FlashDlg::_ConnectToTheDevice(DWORD address, BOOL flag) { return ForceConnectToDevice(address, flag); }

// Runs while another error is being reported, so it shows no dialog of its own and answers 0 for
// every failure. A reason code of 0 in a message can therefore mean that none could be read, or
// that the revision is below 3 and has no such key.
WORD FlashDlg::_GetReasonCode(FshDevInfo& device) {
    if (m_nProgRev < 3 || !m_pCurrentApp) return 0;
    auto item = KeyItem(11, m_pCurrentApp->pApp->GetAppShortSignature(), m_nProgRev, MSG_READ);
    if (!item) {
        // Key 11 is a dictionary key: the plain table does not carry it.
        item = std::make_unique<FshItem>(11, 1);
        item->SetCommand(MSG_READ);
    }
    if (!ReadDirect(item.get(), device.m_nAddress) || item->GetStatus() != 0) return 0;
    const auto words = WordsOf(*item);
    return words.empty() ? 0 : words[0];
}

// The device that raised the error keeps its own status, so the real cause is not replaced by 25.
// With keep null, as when no single device is to blame, the whole list is marked.
void FlashDlg::_AbortAll(std::list<FshDevInfo*>& devices, FshDevInfo* keep) {
    for (FshDevInfo* d : devices)
        if (d != keep) d->m_nStatus = 25;
    throw Exception(Exception::kAbortAll);
}

// Handles messages while it waits, so the progress dialog stays alive, but this also means
// handlers can run in the middle of a procedure. The unsigned subtraction survives a wrap of the
// tick counter: from 0xFFFFFFF0 to 0x10 counts as 32 ms.
void FlashDlg::_Wait(DWORD ms) {
    const DWORD start = GetSystemTick();
    while (GetSystemTick() - start < ms) {
        ProcessIdle();
        plat::WaitForMessage(10);
    }
}

// Common frame of the steps: connect if needed, run the request, then look at the status it left.
// A failed device is reported and, unless the user aborts all, the loop goes on to the next one.
// Its nonzero status then keeps it out of later steps that go through here.
void FlashDlg::_ForDevices(std::list<FshDevInfo*>& devices, const char* statusLine, UINT solution, UINT conflictText,
                           const std::function<void(FshDevInfo&)>& request, bool passRevision) {
    if (m_pProgress && statusLine) m_pProgress->SetStatusText(statusLine);
    const WORD type = m_pCurrentApp ? m_pCurrentApp->pApp->GetAppShortSignature() : 0;
    for (FshDevInfo* device : devices) {
        if (device->m_nStatus != 0) continue;
        // The channel is opened only when there is none, so in a list of several devices the later
        // ones use the channel opened for an earlier one. Passing the revision is left out by
        // _VerifyProtoRevs, which is the step that finds it out.
        if (!m_pLink) {
            const CONNECT_STATE c = ForceConnectToDevice(device->m_nAddress, FALSE);
            if (c == CS_FAILURE) device->m_nStatus = 1;
            if (c == CS_ADDRESS_CONFLICT) device->m_nStatus = 26;
            if (c == CS_CONNECTED && passRevision && m_pLink) m_pLink->SetFshProgrammingRev(m_nProgRev, type);
        }
        if (device->m_nStatus == 0) request(*device);
        // Cancel is looked at after each request and not during it, so a device is never left
        // halfway through a single write. All devices become 25, also those that had already
        // passed this step.
        if (m_pProgress && m_pProgress->IsCancelled()) {
            SetDeviceStatus(devices, 25);
            throw Exception(Exception::kAbortAll);
        }
        // An address conflict (26) is skipped without a dialog here. The device still drops out of
        // the following steps, because its status is no longer 0.
        if (device->m_nStatus == 0 || device->m_nStatus == 26) continue;
        // Status 27 gets the step's own text when it supplies one. A conflictText of 0 sends it to
        // the general text with the status name instead.
        if (device->m_nStatus == 1)
            m_strMessage = Text(14103, device->m_nAddress);
        else if (device->m_nStatus == 27 && conflictText)
            m_strMessage = LoadMessageString(conflictText);
        else
            m_strMessage = Text(14443, device->m_nAddress, StatusText(device->m_nStatus));
        char rc[32];
        std::snprintf(rc, sizeof rc, " - RC=%d", _GetReasonCode(*device));
        m_strMessage += rc;
        ExceptDlg dlg(m_strMessage.c_str(), device->m_nStatus == 27 ? 14104 : solution, Window());
        dlg.DoModal();
        if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, device);
    }
}

void FlashDlg::_DisableDrives(std::list<FshDevInfo*>& devices) {
    const WORD type = m_pCurrentApp ? m_pCurrentApp->pApp->GetAppShortSignature() : 0;
    // This type is exempt: its drives are not asked for their state at all.
    if (type == 0x0102) return;
    if (m_pProgress) m_pProgress->SetStatusText("Disabling device(s)");
    for (FshDevInfo* device : devices) {
        // The state is read again after every OK, so the user cannot pass by confirming alone: the
        // loop ends once bit 0 of the first word reads 0. Cancel marks the device 25, and a failed
        // read ends the loop after its dialog.
        for (;;) {
            auto item = KeyItem(0, type, m_nProgRev, MSG_READ);
            if (!item || !ReadDirect(item.get(), device->m_nAddress) || item->GetStatus() != 0) {
                m_strMessage = Text(14443, device->m_nAddress, StatusText(item ? item->GetStatus() : 14));
                ExceptDlg dlg(m_strMessage.c_str(), 14110, Window());
                dlg.DoModal();
                if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, device);
                break;
            }
            const auto words = WordsOf(*item);
            if (words.empty() || !(words[0] & 1)) break;
            char text[256];
            std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(device->m_nAddress));
            if (OkCancelInfoBox(text, 14090) != IDOK) {
                device->m_nStatus = 25;
                break;
            }
        }
    }
}

// The first device that answers with two words becomes the reference and the others must match it.
// The result decides the keys, word counts and packet headers of the steps after it, so this must
// run before _SetSelectedAppType, _VerifyFirmwareSize and _SetProgramKeys.
void FlashDlg::_VerifyProtoRevs(std::list<FshDevInfo*>& devices) {
    const WORD type = m_pCurrentApp ? m_pCurrentApp->pApp->GetAppShortSignature() : 0;
    const int16_t key = RevisionKey(type);
    if (key == 0) {
        // The image names a device type without revision registers: nothing to agree on.
        m_strMessage = LoadMessageString(14468);
        ExceptDlg dlg(m_strMessage.c_str(), 14110, Window());
        dlg.DoModal();
        if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, nullptr);
        throw CUserException();
    }
    bool reference = false;
    WORD boot = 0, prog = 0;
    _ForDevices(devices, "Verifying flash Programming Protocol Revision", 14110, 14469, [&](FshDevInfo& device) {
        auto item = KeyItem(key, type, 1, MSG_READ);
        if (!item) {
            device.m_nStatus = 14;
            return;
        }
        ReadDirect(item.get(), device.m_nAddress);
        device.m_nStatus = item->GetStatus();
        const auto w = WordsOf(*item);
        if (device.m_nStatus != 0 || w.size() < 2) return;
        if (!reference) {
            reference = true;
            prog = w[1];
            // The first word is compared only for revisions below 3. With a reference of 2 and 2,
            // a device answering 1 and 2 becomes 27. With a reference second word of 3, the first
            // word may differ freely.
            if (prog < 3) boot = w[0];
        } else if ((prog < 3 && w[0] != boot) || w[1] != prog) {
            device.m_nStatus = 27;
            m_strMessage = LoadMessageString(w[1] != prog ? 14469 : 14101);
        }
    }, false);
    // Without a single usable answer there is no revision to work with, so the procedure ends here
    // by exception even if the user does not choose to abort all.
    if (!reference) {
        ExceptDlg dlg(14468, 14110, Window());
        dlg.DoModal();
        if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, nullptr);
        throw CUserException();
    }
    if (prog >= 1 && prog <= 3) {
        m_nProgRev = prog;
        m_nBootRev = boot;
        // The channel was opened before the revision was known, so it is told now. Channels opened
        // by later steps get it when they connect.
        if (m_pLink) m_pLink->SetFshProgrammingRev(m_nProgRev, type);
    }
}

void FlashDlg::_SetSelectedAppType(std::list<FshDevInfo*>& devices, WORD type) {
    // Choosing an application by type exists from revision 3 on. Below that the call does nothing,
    // so callers need not test the revision.
    if (m_nProgRev < 3) return;
    const WORD sig = m_pCurrentApp ? m_pCurrentApp->pApp->GetAppShortSignature() : 0;
    for (FshDevInfo* device : devices) {
        if (device->m_nStatus != 0) continue;
        std::unique_ptr<MsgItem> item = KeyItem(9, sig, m_nProgRev, MSG_WRITE, {type});
        if (!item) item = FlashWrite(9, {type}), item->SetCommand(MSG_WRITE);
        WriteDirect(item.get(), device->m_nAddress);
        device->m_nStatus = item->GetStatus();
        if (device->m_nStatus == 0 || device->m_nStatus == 26) continue;
        UINT solution = 14110;
        if (device->m_nStatus == 27) {
            m_strMessage = LoadMessageString(14441);
            solution = 14104;
        } else if (type == 5) {
            char rc[32];
            std::snprintf(rc, sizeof rc, " - RC=%d", _GetReasonCode(*device));
            m_strMessage = Text(14556, device->m_nAddress) + rc;
            solution = 14565;
        } else {
            m_strMessage = Text(14443, device->m_nAddress, StatusText(device->m_nStatus));
        }
        ExceptDlg dlg(m_strMessage.c_str(), solution, Window());
        dlg.DoModal();
        if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, device);
        // Unlike the steps that go through _ForDevices, a failure here never continues with the
        // next device, since what follows is meant for the selected type. In the device by device
        // run the next device still gets its turn; in the broadcast run the whole upgrade ends.
        throw Exception(Exception::kAbort);
    }
}

void FlashDlg::_VerifyFirmwareSize(std::list<FshDevInfo*>& devices) {
    const WORD sig = m_pCurrentApp->pApp->GetAppShortSignature();
    // From revision 3 on, key 10 gives three words, the first compared with the image's format and
    // the last used as sector size. Before that, key 1 gives two words and only the last is used.
    // Extra words are cut off before devices are compared.
    const int16_t key = m_nProgRev >= 3 ? 10 : 1;
    const size_t count = m_nProgRev >= 3 ? 3 : 2;
    bool reference = false;
    std::vector<WORD> ref;
    _ForDevices(devices, nullptr, 14110, 14108, [&](FshDevInfo& device) {
        auto item = KeyItem(key, sig, m_nProgRev, MSG_READ);
        if (!item) {
            item = std::make_unique<FshItem>(key, static_cast<int32_t>(count));
            item->SetCommand(MSG_READ);
        }
        ReadDirect(item.get(), device.m_nAddress);
        device.m_nStatus = item->GetStatus();
        auto w = WordsOf(*item);
        if (device.m_nStatus != 0 || w.size() < count) return;
        w.resize(count);
        if (!reference) {
            reference = true;
            ref = w;
        } else if (w != ref) {
            device.m_nStatus = 27;
        }
    });
    if (!reference) {
        ExceptDlg dlg(14470, 14110, Window());
        dlg.DoModal();
        if (dlg.GetResult() == ExceptDlg::kAbortAll) _AbortAll(devices, nullptr);
        throw CUserException();
    }
    CApplicationBase& app = *m_pCurrentApp->pApp;
    // Below revision 3 no format is reported, so the sector size is taken as it is. From 3 on it
    // is taken only when the formats agree.
    if (m_nProgRev < 3 || ref[0] == app.GetFormat()) {
        const WORD sector = ref.back();
        // Packet header and sector together may take 123 words. From revision 3 on the header is
        // two words (command and packet number), leaving 121. Before that it is one, leaving 122.
        // The figure must follow any change to the header built in _UpdateFirmware.
        const WORD most = static_cast<WORD>(123 - (m_nProgRev >= 3 ? 2 : 1));
        if (sector == 0 || sector > most) {
            // A sector the device cannot take in one packet is refused.
            ExceptDlg dlg(14108, 14109, Window());
            dlg.DoModal();
            // The dialog's result becomes the exception's code, so the caller's handler can tell
            // an abort of this device from an abort of all.
            throw Exception(dlg.GetResult());
        }
        app.SetSectorSize(sector);
        app.SetDownloadbleFlag(TRUE);
    } else if (ref.size() >= 3 && (ref[1] != 0 || ref[2] != 0)) {
        ExceptDlg dlg(14108, 14109, Window());
        dlg.DoModal();
        throw Exception(dlg.GetResult());
    }
}

// Enabling writes the pair from GetFshKeys, which depends on the agreed revision. Disabling writes
// two zeros over the same registers.
void FlashDlg::_SetProgramKeys(std::list<FshDevInfo*>& devices, BOOL enable, BOOL ignoreErrors) {
    WORD k1 = 0, k2 = 0;
    if (enable) GetFshKeys(k1, k2, m_nProgRev);
    const WORD sig = m_pCurrentApp ? m_pCurrentApp->pApp->GetAppShortSignature() : 0;
    auto request = [&](FshDevInfo& device) {
        std::unique_ptr<MsgItem> item = KeyItem(3, sig, m_nProgRev, MSG_WRITE, {k1, k2});
        if (!item) item = FlashWrite(3, {k1, k2}), item->SetCommand(MSG_WRITE);
        WriteDirect(item.get(), device.m_nAddress);
        device.m_nStatus = ignoreErrors && item->GetStatus() != 0 ? device.m_nStatus : item->GetStatus();
    };
    // This path is used from exception handlers, so it opens no dialog, makes no connection and
    // leaves the statuses unchanged. An error shown or thrown here would hide the one being
    // handled.
    if (ignoreErrors) {
        for (FshDevInfo* d : devices)
            if (d->m_nStatus == 0) request(*d);
        return;
    }
    _ForDevices(devices, enable ? "Enabling flash programming keys." : "Disabling flash programming keys.", 14110, 0, request);
}

void FlashDlg::_SetStartBootCommand(std::list<FshDevInfo*>& devices) {
    _ForDevices(devices, "Switching to flash upgrade process...", 14110, 0, [&](FshDevInfo& device) {
        auto item = FlashWrite(4, {16});
        item->SetCommand(MSG_WRITE);
        WriteDirect(item.get(), device.m_nAddress);
        device.m_nStatus = item->GetStatus();
        if (device.m_nStatus == 0) {
            // The wait follows each device that accepted the command, so it adds up: with the
            // default of 2000 ms, three devices take at least six seconds. The bar is moved only
            // for several devices, where the wait would otherwise look like a standstill.
            _Wait(m_seams.bootWaitMs);
            if (m_pProgress && devices.size() > 1) m_pProgress->Step(1, 0);
        }
    });
}

void FlashDlg::_SetUpdateCommand(std::list<FshDevInfo*>& devices, WORD command) {
    _ForDevices(devices, command == 1 ? "Initializing flash upgrade process" : "Ending flash upgrade process", 14110, 0,
                [&](FshDevInfo& device) {
                    std::unique_ptr<MsgItem> item;
                    // Old revisions, and the end command for all revisions, need just the one word
                    // on key 4. The channel's sector size is set to match that single word, as the
                    // last data packet has left another value there.
                    if (m_nProgRev < 3 || command == 4) {
                        if (m_pLink) m_pLink->SetFshSectorSize(1);
                        item = FlashWrite(4, {command});
                    } else {
                        CApplicationBase& app = *m_pCurrentApp->pApp;
                        const size_t sector = app.GetSectorSize();
                        // From revision 3 on the start command travels on key 5 together with the
                        // first sector of the image. The sector is always sent whole and filled up
                        // with 0xFF: bytes 12 34 56 in a sector of four words become 0x1234,
                        // 0x56FF, 0xFFFF, 0xFFFF. The sector size must have been set by
                        // _VerifyFirmwareSize.
                        std::vector<WORD> words = {command, 0};
                        const CBlob& blob = app.GetBlob();
                        for (size_t i = 0; i < sector; ++i) {
                            const BYTE hi = 2 * i < blob.size() ? blob[2 * i] : 0xFF;
                            const BYTE lo = 2 * i + 1 < blob.size() ? blob[2 * i + 1] : 0xFF;
                            words.push_back(static_cast<WORD>(hi << 8 | lo));
                        }
                        if (m_pLink) m_pLink->SetFshSectorSize(static_cast<WORD>(sector + 2));
                        item = FlashWrite(5, words);
                    }
                    WriteDirect(item.get(), device.m_nAddress);
                    device.m_nStatus = item->GetStatus();
                });
}

// Sends the whole image from its start through the channel already open, so the receiver is
// decided by the connection and not by the address passed in. Returns 0, the status of the first
// failed packet, 25 on cancel, or 27 when no sector size is known.
int32_t FlashDlg::_UpdateFirmware(DWORD address) {
    if (m_pProgress) m_pProgress->SetStatusText("Updating firmware...");
    CApplicationBase& app = *m_pCurrentApp->pApp;
    const size_t sector = app.GetSectorSize();
    if (sector == 0) return 27;
    if (m_pProgress) m_pProgress->SetWordsPerStep(static_cast<WORD>(sector));
    // From revision 3 on each packet starts with the word 2 and its number, before that with the
    // number alone. Numbers count from 0 within one application.
    const size_t header = m_nProgRev >= 3 ? 2 : 1;
    const CBlob& blob = app.GetBlob();
    m_pCurrentApp->offset = 0;
    for (WORD n = 0; m_pCurrentApp->offset < blob.size(); ++n) {
        std::vector<WORD> words;
        if (header == 2) words.push_back(2);
        words.push_back(n);
        // The last packet carries just what is left and is not filled to a full sector. A 19-byte
        // image with sectors of four words goes out as 8, 8 and 3 bytes, the last one becoming two
        // data words.
        const size_t take = std::min(blob.size() - m_pCurrentApp->offset, 2 * sector);
        // An odd last byte travels padded, never dropped.
        for (size_t i = 0; i < take; i += 2) {
            const size_t at = m_pCurrentApp->offset + i;
            const BYTE lo = i + 1 < take ? blob[at + 1] : 0xFF;
            words.push_back(static_cast<WORD>(blob[at] << 8 | lo));
        }
        m_pCurrentApp->offset += static_cast<DWORD>(take);
        // Set anew for each packet, header words included, because the last one may be shorter
        // than the rest.
        if (m_pLink) m_pLink->SetFshSectorSize(static_cast<WORD>(words.size()));
        auto item = FlashWrite(5, words);
        Write(item.get());
        if (item->GetStatus() != 0) return item->GetStatus();
        if (m_pProgress) {
            m_pProgress->Step(1, 1);
            if (m_pProgress->IsCancelled()) return 25;
        }
        ProcessIdle();
    }
    (void)address;
    return 0;
}

// Sends to the first ready device only, so the caller passes a list with one entry. Failures are
// shown as a warning and leave as CUserException, which skips the end command and goes to the
// caller's locking of the keys.
void FlashDlg::_Upgrade(std::list<FshDevInfo*>& devices) {
    FshDevInfo* device = nullptr;
    for (FshDevInfo* d : devices)
        if (d->m_nStatus == 0) {
            device = d;
            break;
        }
    if (!device) return;
    if (!m_pLink) {
        const CONNECT_STATE c = ForceConnectToDevice(device->m_nAddress, FALSE);
        if (c == CS_FAILURE) {
            device->m_nStatus = 1;
            WarningBox(Text(14103, device->m_nAddress).c_str(), 14103, 14110);
            throw CUserException();
        }
        if (c == CS_ADDRESS_CONFLICT) {
            device->m_nStatus = 27;
            throw CUserException();
        }
        m_pLink->SetFshProgrammingRev(m_nProgRev, m_pCurrentApp->pApp->GetAppShortSignature());
    }
    const int32_t status = _UpdateFirmware(device->m_nAddress);
    if (status != 0) {
        device->m_nStatus = status;
        WarningBox(Text(14443, device->m_nAddress, StatusText(status)).c_str(), 14443, 14110);
        throw CUserException();
    }
}

// Sends the data once to address 0 for all devices. A failure cannot be tied to one of them, so
// the whole list takes the status, including devices that had failed earlier for another reason.
void FlashDlg::_BcastUpgrade(std::list<FshDevInfo*>& devices) {
    if (ValidDevCount(devices) == 0) return;
    if (!m_pLink) {
        const CONNECT_STATE c = ForceConnectToDevice(0, FALSE);
        if (c != CS_CONNECTED) {
            SetDeviceStatus(devices, c == CS_FAILURE ? 1 : 27);
            if (c == CS_FAILURE) WarningBox(Text(14103, 0).c_str(), 14103, 14110);
            throw CUserException();
        }
        m_pLink->SetFshProgrammingRev(m_nProgRev, m_pCurrentApp->pApp->GetAppShortSignature());
    }
    const int32_t status = _UpdateFirmware(0);
    if (status != 0) {
        SetDeviceStatus(devices, status);
        WarningBox(Text(14443, 0, StatusText(status)).c_str(), 14443, 14110);
        throw CUserException();
    }
}

// Returns 1 only when the user answers No to the question, which names all differing devices at
// once, such as "2, 5". Other image types are not checked. It needs an open channel: without one,
// each ready device is marked 1 and left out of the upgrade.
int FlashDlg::_VerifyInterfaceRevOption(std::list<FshDevInfo*>& devices) {
    if (!m_pCurrentApp || m_pCurrentApp->pApp->GetAppShortSignature() != 0x0105) return 0;
    std::string addresses;
    for (FshDevInfo* d : devices) {
        if (d->m_nStatus != 0) continue;
        DevInfo info;
        if (!m_pLink || !m_pLink->GetDeviceInfo(d->m_nAddress, info)) {
            d->m_nStatus = 1;
            continue;
        }
        if (info.GetInterfaceRevOption() != m_pCurrentApp->pApp->GetInterfaceRevOption())
            addresses += (addresses.empty() ? "" : ", ") + std::to_string(d->m_nAddress);
    }
    if (addresses.empty()) return 0;
    std::string question = LoadMessageString(14460);
    if (size_t at = question.find("%1"); at != std::string::npos) question.replace(at, 2, addresses);
    question += LoadMessageString(14461) + LoadMessageString(14462);
    return YesNoBox(question.c_str(), 14460) == IDNO ? 1 : 0;
}

// --------------------------------------------------------------- Upgrade

void FlashDlg::_UpdateSelections(std::vector<UINT>& picked) {
    picked.clear();
    std::vector<QTreeWidgetItem*> items;
    if (m_frame.IsAttached()) m_frame.GetTree().GetSelectedItems(items);
    for (QTreeWidgetItem* item : items)
        for (UINT a = 1; a < m_items.size(); ++a)
            if (m_items[a] == item) picked.push_back(a);
    auto apply = [&](auto& entries) {
        for (auto& e : entries) {
            e.selected.fill(0);
            for (UINT a : picked)
                if (e.supported[a]) e.selected[a] = 1;
        }
    };
    if (m_bHasScripts)
        apply(m_scripts);
    else
        apply(m_apps);
}

void FlashDlg::_BuildMasterDeviceList(const std::vector<UINT>& picked, std::list<FshDevInfo>& out) {
    out.clear();
    // Goes by the selected flags of applications and scripts. The list comes out in ascending
    // order with each address once, even when several applications apply to it. Address 0 is left
    // out because it serves as the broadcast address.
    for (UINT a = 1; a < kAddresses; ++a) {
        bool any = false;
        for (const auto& e : m_apps) any |= e.selected[a] != 0;
        for (const auto& e : m_scripts) any |= e.selected[a] != 0;
        if (any) out.emplace_back(static_cast<WORD>(a));
    }
    (void)picked;
}

// Chooses one of three routes for the whole selection: scripts if the image has them, else the
// device transport for drives with a vireoSlot, else the flash registers. The scanner is stopped
// first so that it does not work on the bus during the upgrade.
void FlashDlg::OnUpgrade() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashDlg::OnUpgrade] Start Flash Upgrade");
    UpgradeGuard guard;
    _StopScanner();
    m_bIdle = FALSE;
    std::vector<UINT> picked;
    _UpdateSelections(picked);
    std::list<FshDevInfo> list;
    _BuildMasterDeviceList(picked, list);
    m_picked.clear();
    for (const FshDevInfo& d : list) m_picked.push_back(d.m_nAddress);
    if (list.empty()) {
        WarningBox(14111, 14112);
        m_bIdle = TRUE;
        return;
    }
    const auto records = _Records();
    if (m_bHasScripts) {
        for (size_t s = 0; s < m_scripts.size(); ++s)
            for (FshDevInfo& d : list)
                if (m_scripts[s].selected[d.m_nAddress]) _PlaybackScript(d.m_nAddress, s);
        _StartScanner();
        m_bIdle = TRUE;
        return;
    }
    std::vector<UINT> rk;
    // One such drive in the selection decides the route: then only the drives collected here are
    // upgraded and the flash register path is not entered.
    for (FshDevInfo& d : list)
        if (d.m_nAddress < records.size() && records[d.m_nAddress].vireoSlot != 0) rk.push_back(d.m_nAddress);
    if (!rk.empty()) {
        for (UINT a : rk) _UpgradeRk(a);
        _StartScanner();
        m_bIdle = TRUE;
        return;
    }
    _RunFlashRegisterPath(list);
}

void FlashDlg::_RunFlashRegisterPath(std::list<FshDevInfo>& list) {
    if (m_apps.empty()) {
        m_bIdle = TRUE;
        return;
    }
    m_pCurrentApp = &m_apps.front();
    std::list<FshDevInfo*> all;
    for (FshDevInfo& d : list) all.push_back(&d);
    // The interface question reads from each device and so needs a channel before the loop. It is
    // closed again afterwards, so that each device starts with a connection of its own.
    if (!m_pLink) ForceConnectToDevice(0, FALSE);
    if (_VerifyInterfaceRevOption(all) == 1) {
        DisconnectFromDevice();
        m_bIdle = TRUE;
        return;
    }
    if (Window()) Window()->hide();
    m_pProgress = new UpdateDlg(Window(), static_cast<int>(list.size()));
    DisconnectFromDevice();
    int number = 0;
    for (FshDevInfo& device : list) {
        ++number;
        if (device.m_nStatus != 0) continue;
        // Each step gets a list of one, so its comparisons between devices have nothing to compare
        // and an error stays with this device.
        std::list<FshDevInfo*> one{&device};
        try {
            _ConnectToTheDevice(device.m_nAddress, FALSE);
            std::string name;
            ReadAxisName(device, name);
            m_pProgress->SetCurrentDevice(number, device.m_nAddress, name);
            m_pCurrentApp = &m_apps.front();
            _DisableDrives(one);
            _VerifyProtoRevs(one);
            m_pProgress->SetStatusText("Verifying flash Application Size(s)");
            m_pProgress->SetRange(static_cast<int32_t>(m_apps.size()), 0);
            // All applications are checked before anything is programmed, so a size that does not
            // fit shows up while the device still has its old firmware. This pass also sets the
            // sector sizes used for the totals below.
            for (auto& app : m_apps) {
                m_pCurrentApp = &app;
                _SetSelectedAppType(one, app.pApp->GetAppType());
                _VerifyFirmwareSize(one);
                m_pProgress->Step(1, 0);
            }
            m_pProgress->EndProgress();
            m_pCurrentApp = &m_apps.front();
            const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
            bool module = false;
            for (WORD sub : {1, 3})
                for (WORD o1 : {5, 6, 10, 11}) {
                    // The action is in the high byte of the result. A YES or INFO for any of the
                    // eight combinations is enough, and the device is then switched to its boot
                    // process before the first application is sent.
                    const BYTE a = static_cast<BYTE>(m_pCurrentApp->pApp->TestSignature(1, sub, o1, any, any) >> 8);
                    module |= a == CAction::YES || a == CAction::INFO;
                }
            if (module) {
                _SetSelectedAppType(one, 5);
                _SetProgramKeys(one, TRUE, FALSE);
                _SetStartBootCommand(one);
            }
            if (ValidDevCount(one) == 0) continue;
            DWORD words = 0, sectors = 0;
            for (auto& app : m_apps) {
                words += static_cast<DWORD>(app.pApp->GetBlob().size() / 2);
                // Divides bytes by a sector size in words, so the sum is twice the number of
                // sectors and is halved after the loop. An image of 2048 bytes with 64-word
                // sectors gives 32, then 16. Divisions round down, so a partly filled last sector
                // may not be counted.
                if (app.pApp->GetSectorSize()) sectors += static_cast<DWORD>(app.pApp->GetBlob().size() / app.pApp->GetSectorSize());
            }
            sectors /= 2;
            m_pProgress->SetTotals(2 * words, static_cast<WORD>(sectors), ValidDevCount(one));
            m_pProgress->SetRange(static_cast<int32_t>(sectors), 1);
            m_pProgress->StartTimer();
            // The order is fixed: select the type, enable the keys, start, send the data, end.
            // m_pCurrentApp must be moved first, since every step takes its signature, blob and
            // sector size from it.
            for (auto& app : m_apps) {
                m_pCurrentApp = &app;
                _SetSelectedAppType(one, app.pApp->GetAppType());
                _SetProgramKeys(one, TRUE, FALSE);
                _SetUpdateCommand(one, 1);
                _Upgrade(one);
                _SetUpdateCommand(one, 4);
            }
            _SetProgramKeys(one, FALSE, TRUE);
            m_pProgress->EndProgress();
        } catch (const Exception& e) {
            if (e.IsAbortAll()) {
                // The steps saw only the list of one, so the remaining devices are marked here.
                // With devices 1 to 4 and an abort at 2, devices 3 and 4 become 25 and are skipped
                // by the loop, while 1 and 2 keep what they have.
                bool after = false;
                for (FshDevInfo& d : list) {
                    if (after) d.m_nStatus = 25;
                    after |= &d == &device;
                }
            }
            // Keys that may have been written are locked again.
            _SetProgramKeys(one, FALSE, TRUE);
        } catch (const CUserException&) {
            _SetProgramKeys(one, FALSE, TRUE);
        }
        DisconnectFromDevice();
    }
    DisconnectFromDevice();
    ConnectToDevice(0, FALSE);
    delete m_pProgress;
    m_pProgress = nullptr;
    // The closing message is for a single successful device only; with several devices no summary
    // is shown.
    if (list.size() == 1 && list.front().m_nStatus == 0)
        InfoBox(m_apps.front().pApp->GetAppShortSignature() == 0x0102 ? 14119 : 14118);
    if (Window()) Window()->show();
    m_bIdle = TRUE;
    CleanUp();
}

// Takes its devices from m_addresses and not from the tree selection. With no addresses or no
// applications it returns before the scanner or the idle flag is touched.
void FlashDlg::OnUpgradeAll() {
    std::list<FshDevInfo> list;
    for (DWORD a : m_addresses) list.emplace_back(static_cast<WORD>(a));
    if (list.empty() || m_apps.empty()) return;
    UpgradeGuard guard;
    _StopScanner();
    m_bIdle = FALSE;
    std::list<FshDevInfo*> all;
    for (FshDevInfo& d : list) all.push_back(&d);
    m_pCurrentApp = &m_apps.front();
    // The whole bus on one channel: the steps ask each device on it and the
    // data goes to the broadcast address.
    auto open = [this] {
        if (m_pLink) return;
        if (ForceConnectToDevice(0, FALSE) == CS_CONNECTED && m_pLink && m_nProgRev)
            m_pLink->SetFshProgrammingRev(m_nProgRev, m_pCurrentApp->pApp->GetAppShortSignature());
    };
    open();
    if (_VerifyInterfaceRevOption(all) == 1) {
        DisconnectFromDevice();
        m_bIdle = TRUE;
        return;
    }
    if (Window()) Window()->hide();
    m_pProgress = new UpdateDlg(Window(), ValidDevCount(all));
    m_pProgress->SetCurrentDevice(0, 0, "all");
    try {
        _DisableDrives(all);
        _VerifyProtoRevs(all);
        for (auto& app : m_apps) {
            m_pCurrentApp = &app;
            _SetSelectedAppType(all, app.pApp->GetAppType());
            _VerifyFirmwareSize(all);
        }
        m_pCurrentApp = &m_apps.front();
        const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
        bool module = false;
        for (WORD sub : {1, 3}) {
            const BYTE a = static_cast<BYTE>(m_pCurrentApp->pApp->TestSignature(1, sub, 5, any, any) >> 8);
            module |= a == CAction::YES || a == CAction::INFO;
        }
        if (module) {
            _SetSelectedAppType(all, 5);
            _SetProgramKeys(all, TRUE, FALSE);
            _SetStartBootCommand(all);
        }
        if (ValidDevCount(all) > 0) {
            DWORD words = 0, sectors = 0;
            for (auto& app : m_apps) {
                words += static_cast<DWORD>(app.pApp->GetBlob().size() / 2);
                if (app.pApp->GetSectorSize()) sectors += static_cast<DWORD>(app.pApp->GetBlob().size() / app.pApp->GetSectorSize());
            }
            m_pProgress->SetTotals(2 * words, static_cast<WORD>(sectors / 2), ValidDevCount(all));
            m_pProgress->SetRange(static_cast<int32_t>(sectors / 2), 1);
            m_pProgress->StartTimer();
            for (auto& app : m_apps) {
                m_pCurrentApp = &app;
                _SetSelectedAppType(all, app.pApp->GetAppType());
                _SetProgramKeys(all, TRUE, FALSE);
                _SetUpdateCommand(all, 1);
                open();
                // The counts are cleared directly before the data and checked directly after it,
                // once per application. Nothing else should be sent in between, or the check would
                // no longer be about this application's packets.
                ClearDiagCounts(all);
                _BcastUpgrade(all);
                VerifyDiagCounts(all);
                open();
                _SetUpdateCommand(all, 4);
            }
        }
        _SetProgramKeys(all, FALSE, TRUE);
    } catch (...) {
        _SetProgramKeys(all, FALSE, TRUE);
    }
    DisconnectFromDevice();
    ConnectToDevice(0, FALSE);
    delete m_pProgress;
    m_pProgress = nullptr;
    if (Window()) Window()->show();
    m_bIdle = TRUE;
    CleanUp();
}

// Only posts the close message, so the dialog is still there when this returns and closes once the
// message is handled.
void FlashDlg::DestroyDlg() { PostMessage(GetSafeHwnd(), FlashMsg::FLASH_CLOSE(), 0, 0); }

int FlashDlg::GetDeviceListCount() const { return static_cast<int>(m_picked.size()); }

// Reads the tree again and, through _UpdateSelections, also renews the selected flags. With
// m_nMaxNode at 4 the result has five entries; entry 0 and those of devices not picked are null,
// and higher addresses are left out.
void FlashDlg::GetSelections(std::vector<std::unique_ptr<FshDevInfo>>& out) {
    out.clear();
    out.resize(m_nMaxNode + 1);
    std::vector<UINT> picked;
    _UpdateSelections(picked);
    for (UINT a : picked)
        if (a <= m_nMaxNode) out[a] = std::make_unique<FshDevInfo>(static_cast<WORD>(a));
}

void FlashDlg::_SetBaudRate(std::list<FshDevInfo*>& devices, WORD code) {
    _ForDevices(devices, "Switching baud rate...", 14110, 0, [&](FshDevInfo& device) {
        auto item = FlashWrite(12, {code});
        item->SetCommand(MSG_WRITE);
        WriteDirect(item.get(), device.m_nAddress);
        device.m_nStatus = item->GetStatus();
        // Waits after each device that took the new code, before the next one is addressed. The
        // time is the same as after the boot command.
        if (device.m_nStatus == 0) _Wait(m_seams.bootWaitMs);
    });
}
