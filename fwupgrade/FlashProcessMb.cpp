// The Modbus flash protocol of the device boot loaders: the worker reads and
// writes the flash registers that the flash dictionary gives for the
// device's programming revision and kind.
#include "fwupgrade/FlashProcess.h"

#include "commhub/FshItemStruct.h"
#include "fwupgrade/ComDlg.h"
#include "fwupgrade/ExceptDlg.h"
#include "netbus/MbModbus.h"
#include "platform/gui/dataexchange.h"
#include "trace/MessageBoxes.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Applies to writing the application type and each image sector: the same request is sent up to
// five times until one attempt returns 0, and just the code of the last attempt is judged.
constexpr int kWriteAttempts = 5;
// Request statuses of the flash dictionary's status table.
constexpr int32_t kStatusBusy = 29;

void SleepMs(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Measured on the steady clock, so setting the PC's time during an upgrade neither shortens nor
// stretches a time-out.
DWORD Since(std::chrono::steady_clock::time_point start) {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Words for the trace only; what the user reads comes from StatusMessage. The busy status is not
// listed because _mb_GetStatus names it itself.
const char* StatusText(int32_t status) {
    switch (status) {
    case 17: return "CHECKSUM";
    case 18: return "WRITE";
    case 19: return "READ";
    case 20: return "START";
    default: return "Unknown";
    }
}

// What the user is told of a failure status the boot loader reports (0: none).
UINT StatusMessage(int32_t status) {
    switch (status) {
    case 17: return 14105;  // "Checksum error in the drive at network address %lu."
    case 18:
    case 19: return 14107;  // "A file error has occurred while updating the drive at ..."
    case 20: return 14123;  // "The start update process failed in the drive at ..."
    default: return 0;
    }
}

}  // namespace

// Packs the product sub group into the high byte and option 1 into the low byte: sub group 3 with
// option 7 gives 0x0307. Without device information the kind is 0, and the register table is then
// searched with that.
WORD FlashProcess::DeviceKind() const {
    if (!m_pDevInfo) return 0;
    return static_cast<WORD>((m_pDevInfo->GetProductSubGroup() & 0xFF) << 8 | (m_pDevInfo->GetOption1ID() & 0xFF));
}

// The revision has to be read before the flash dictionary can be loaded, so its address comes from
// the kind alone. Kind 0x0307 splits into sub group 3 and option 7 and gives 9997; 0x0304 gives
// 9995. Sub group 2 gives 9997 whatever the option. The result goes to _ReadHolding as it is,
// without the conversion _KeyRange makes.
WORD FlashProcess::ProtocolRevisionAddress(WORD kind) {
    const int sub = kind >> 8, o1 = kind & 0xFF;
    const bool high = sub == 2 || ((sub == 1 || sub == 3) && (o1 == 1 || o1 == 7)) ||
                      (sub == 5 && (o1 == 1 || o1 == 4 || o1 == 8 || o1 == 134));
    return high ? 9997 : 9995;
}

// ----------------------------------------------------------- master access

namespace {
// Runs one request while the transport is held for Modbus use and turns its outcome into a code: 0
// is success, a Modbus exception gives its own error code, and 0xFFFF stands for no master or an
// exception without a code. Other exception types pass through to the caller.
template <class F>
WORD WithMaster(cKor3Transport& t, F&& f) {
    CTransportLayer::ModbusUse use(t);
    MbModbus* mb = t.GetModbus();
    if (!mb) return 0xFFFF;
    try {
        return f(*mb);
    } catch (const MbModbusException& e) {
        return e.m_errorCode ? static_cast<WORD>(e.m_errorCode) : WORD{0xFFFF};
    }
}
}  // namespace

// Returns the code instead of failing, so each caller decides whether to retry, ignore or pass it
// to _mb_CheckResult. The slave address is that of the current device record, or m_nDeviceAddress
// while no record is set.
WORD FlashProcess::_ReadHolding(WORD address, WORD count, std::vector<WORD>& values) {
    values.assign(count, 0);
    const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
    WORD code = WithMaster(m_transport, [&](MbModbus& mb) { return mb.ReadOutputRegisters(slave, address, count, values); });
    // An answer with fewer registers than asked for counts as a failure, so after a 0 callers can
    // index values up to count - 1 without a check of their own.
    if (code == 0 && values.size() < count) code = 0xFFFF;
    return code;
}

// The counterpart of _ReadHolding for input registers, with the same codes and the same rule for
// short answers. _mb_WaitDriveDisabled chooses between the two by the flag _KeyRange sets.
WORD FlashProcess::_ReadInput(WORD address, WORD count, std::vector<WORD>& values) {
    values.assign(count, 0);
    const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
    WORD code = WithMaster(m_transport, [&](MbModbus& mb) { return mb.ReadInputRegisters(slave, address, count, values); });
    if (code == 0 && values.size() < count) code = 0xFFFF;
    return code;
}

WORD FlashProcess::_WriteSingle(WORD address, WORD value) {
    const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
    return WithMaster(m_transport, [&](MbModbus& mb) { return mb.PresetSingleRegister(slave, address, value); });
}

// The caller puts any header words in front of the data itself; the register count sent is simply
// the length of the vector, which therefore has to stay within MbModbus::MAX_WRITE_REGISTERS.
WORD FlashProcess::_WriteMultiple(WORD address, const std::vector<WORD>& values) {
    const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
    return WithMaster(m_transport, [&](MbModbus& mb) {
        return mb.PresetMultipleRegisters(slave, address, static_cast<WORD>(values.size()), values);
    });
}

// Translates a flash key into what the read and write methods take: a zero-based address, a count
// and the register kind. It needs a dictionary loaded by _mb_VerifyProtoRevs; an unknown key ends
// the run through _Fail, so callers use the results unchecked.
void FlashProcess::_KeyRange(int16_t key, WORD& address, WORD& count, BOOL& input) {
    int32_t start = 0, n = 0;
    if (!m_dictionary.GetAddressRange(key, start, n)) {
        _Trace("[FlashProcess] Flash key %d is not known for programming revision %d and device kind 0x%04x.", key,
               m_nProtoRev, DeviceKind());
        _Fail();
    }
    // The dictionary keeps the register number; the table tells its kind
    // (3xxxx input, 4xxxx holding register).
    input = FALSE;
    // An entry counts when its key, its revision range and its device type all fit. The leading
    // digit decides the kind: 30012 / 10000 is 3, an input register, while 40012 gives 4. With
    // several matching entries the last one decides.
    for (const FshItemStruct& d : FlashRegisterTable())
        if (d.key == key && m_nProtoRev >= d.lowestRevision && m_nProtoRev <= d.highestRevision &&
            IsTypeMatch(&d, DeviceKind()))
            input = d.address / 10000 == 3;
    // Register numbers count from 1 and request addresses from 0, so 40012 becomes 12 - 1 = 11.
    address = static_cast<WORD>(start % 10000 - 1);
    count = static_cast<WORD>(n);
}

// Packs bytes into registers with the first byte high. The length is count rounded up to even, or
// padTo if that is more, and kPadByte fills whatever lies past count or past the blob. Three bytes
// with padTo 0 give two words, the second holding the third byte and a pad byte; with padTo 8 they
// give four words.
std::vector<WORD> FlashProcess::_Words(const CBlob& blob, size_t offset, size_t count, size_t padTo) {
    std::vector<WORD> words;
    const size_t bytes = std::max(count + (count & 1), padTo);
    for (size_t i = 0; i < bytes; i += 2) {
        const size_t a = offset + i, b = offset + i + 1;
        const BYTE hi = i < count && a < blob.size() ? blob[a] : kPadByte;
        const BYTE lo = i + 1 < count && b < blob.size() ? blob[b] : kPadByte;
        words.push_back(static_cast<WORD>(hi << 8 | lo));
    }
    return words;
}

// -------------------------------------------------------------- the steps

void FlashProcess::_NoteFailure(UINT messageId, const std::string& detail) {
    // The first failure of a run is kept and later ones are dropped, since they tend to follow
    // from it. The message text serves as the format string, so its first placeholder must take an
    // unsigned long, and a second one, if present, a string.
    if (!m_strFailure.empty()) return;
    const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
    char text[512];
    std::snprintf(text, sizeof text, LoadMessageString(messageId).c_str(), static_cast<unsigned long>(slave),
                  detail.c_str());
    m_strFailure = text;
}

// Every step passes its result through here: 0 comes back, anything else is noted for the user,
// traced and ends the run in _Fail, which does not return. 0xFFFF is this file's own code, so it
// is shown as an invalid response rather than looked up as it stands.
WORD FlashProcess::_mb_CheckResult(WORD code) {
    if (code == 0) return code;
    // The user learns what the device answered; the run was not cancelled.
    _NoteFailure(14106, MbModbus::ResultText(code == 0xFFFF ? WORD{MB_RESULT_INVALID_RESPONSE} : code));
    // The three branches differ in the trace wording alone. 0xFFFF has the top bit set and
    // therefore lands in the second.
    if ((code >= 1 && code <= 3) || (code >= 8 && code <= 11))
        _Trace("[FlashProcess::_mb_CheckResult] ERROR using MB/RTU (error = %d)", code);
    else if (code & 0x8000)
        _Trace("[FlashProcess::_mb_CheckResult] ERROR using MB/RTU [Param rejected] (error = %d)", code);
    else
        _Trace("[FlashProcess::_mb_CheckResult] ERROR using MB/RTU [Param failed] (error = %d)", code);
    _Fail();
}

// Has to run before any step that uses _KeyRange, because it loads the dictionary. A failed read
// ends the run, but a revision outside 1 to 3, or one the dictionary cannot load, is just traced
// and leaves m_nProtoRev as it was; the steps that need a revision check it for 0 themselves.
void FlashProcess::_mb_VerifyProtoRevs() {
    _Trace("[FlashProcess::_mb_VerifyProtoRevs] ENTER");
    std::vector<WORD> values;
    _mb_CheckResult(_ReadHolding(ProtocolRevisionAddress(DeviceKind()), 2, values));
    // Two registers are read and the second one holds the revision.
    const WORD revision = values[1];
    if (revision >= 1 && revision <= 3 && m_dictionary.Load(revision, DeviceKind())) {
        m_nProtoRev = revision;
        _Trace("[FlashProcess::_mb_VerifyProtoRevs] Protocol rev = %d.", revision);
    } else {
        _Trace("[FlashProcess::_mb_VerifyProtoRevs] Cannot get protocol rev from drive.");
    }
    _Trace("[FlashProcess::_mb_VerifyProtoRevs] DONE");
}

// Polls bit 0 of the first register of key 0 and returns TRUE once it is clear. While it is set
// the user is asked: OK reads the register again, anything else marks the record with status 25
// and returns FALSE. There is no time limit, since each round waits for the user.
BOOL FlashProcess::_mb_WaitDriveDisabled() {
    _mb_VerifyProtoRevs();
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(0, address, count, input);
    for (;;) {
        std::vector<WORD> values;
        _mb_CheckResult(input ? _ReadInput(address, count, values) : _ReadHolding(address, count, values));
        if (!(values[0] & 1)) return TRUE;
        char text[256];
        const WORD slave = m_pDevRecord ? m_pDevRecord->m_nAddress : static_cast<WORD>(m_nDeviceAddress);
        std::snprintf(text, sizeof text, LoadMessageString(14090).c_str(), static_cast<int>(slave));
        if (OkCancelInfoBox(text, 14090) != IDOK) {
            if (m_pDevRecord) m_pDevRecord->m_nStatus = 25;
            return FALSE;
        }
    }
}

// Below revision 3 this does nothing, so callers need not test the revision before choosing an
// application type.
void FlashProcess::_mb_SetSelectedAppType(WORD type) {
    _Trace("[FlashProcess::_mb_SetSelectedAppType] ENTER (FshAppType = %d)", type);
    if (m_nProtoRev < 3) return;
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(9, address, count, input);
    WORD code = 0;
    for (int i = 0; i < kWriteAttempts; ++i)
        if ((code = _WriteSingle(address, type)) == 0) break;
    _mb_CheckResult(code);
    _Trace("[FlashProcess::_mb_SetSelectedAppType] DONE (FshAppType = %d)", type);
}

// Reads the device's sector size and stores it in the current application, where
// _mb_SetUpdateCommand and _mb_Upgrade take it from. m_pCurrentApp must be set and the revision
// known.
void FlashProcess::_mb_VerifyFirmwareSize() {
    _Trace("[FlashProcess::_mb_VerifyFirmwareSize] ENTER");
    CApplicationBase& app = *m_pCurrentApp->pApp;
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    std::vector<WORD> values;
    WORD format = 0, first = 0, sector = 0;
    // From revision 3 on, key 10 gives format, first value and sector size; before that, key 1
    // gives the last two alone, and no format is compared.
    if (m_nProtoRev >= 3) {
        _KeyRange(10, address, count, input);
        _mb_CheckResult(_ReadHolding(address, 3, values));
        format = values[0], first = values[1], sector = values[2];
    } else {
        _KeyRange(1, address, count, input);
        _mb_CheckResult(_ReadHolding(address, 2, values));
        first = values[0], sector = values[1];
    }
    if (m_nProtoRev < 3 || format == app.GetFormat()) {
        // A sector and its header travel in one write of at most 123 registers.
        const WORD most = static_cast<WORD>(MbModbus::MAX_WRITE_REGISTERS - HeaderWords(m_nProtoRev));
        // With a two-word header, for example, 123 registers leave room for 121 data words, so a
        // sector size of 122 is refused. Zero is refused too, as no transfer could advance with
        // it.
        if (sector == 0 || sector > most) {
            _Trace("[FlashProcess::_mb_VerifyFirmwareSize] Sector size of %d words refused (1 to %d).", sector, most);
            _Fail();
        }
        app.SetSectorSize(sector);
        app.SetDownloadbleFlag(TRUE);
    } else if (first != 0 || sector != 0) {
        // The device holds firmware of another format: the user is told, and the run ends.
        _RunOnGui([] { ExceptDlg(14108, 14109, nullptr).DoModal(); });
        _Trace("[FlashProcess::_mb_VerifyFirmwareSize] Firmware format %d on the device, %d in the image.", format,
               app.GetFormat());
        _Fail();
    }
    _Trace("[FlashProcess::_mb_VerifyFirmwareSize] DONE");
}

// The result of the write is deliberately not checked. The sleep keeps the next request from going
// out while the device restarts; without it that request could fail and end the run.
void FlashProcess::_mb_SetStartBootCommand() {
    _Trace("[FlashProcess::_mb_SetStartBootCommand] ENTER");
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(4, address, count, input);
    _WriteSingle(address, 16);  // the device restarts into its boot loader: no answer is expected
    SleepMs(m_timing.bootWaitMs);
}

// Enabling writes the two keys that belong to the revision, disabling writes two zeros to the same
// registers. It therefore needs a known revision and fails at 0.
void FlashProcess::_mb_SetProgramKeys(BOOL enable) {
    _Trace("[FlashProcess::_mb_SetProgramKeys] ENTER (enable=%s)", enable ? "YES" : "NO");
    if (m_nProtoRev == 0) {
        _Trace("[FlashProcess::_mb_SetProgramKeys] Program Rev not set (%d)", m_nProtoRev);
        _Fail();
    }
    WORD key1 = 0, key2 = 0;
    if (enable) GetFshKeys(key1, key2, m_nProtoRev);
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(3, address, count, input);
    // Set before the write, so keys that reached the device still count as written when its answer
    // is lost. The flag is cleared only after the zeros were accepted.
    if (enable) m_bKeysWritten = true;
    _mb_CheckResult(_WriteMultiple(address, {key1, key2}));
    if (!enable) m_bKeysWritten = false;
    _Trace("[FlashProcess::_mb_SetProgramKeys] DONE");
}

// A command is finished when its register reads 0 again. The limit is tested after a read, so at
// least one read is made and a command that finishes late but is seen at 0 still succeeds.
void FlashProcess::_WaitCommandDone(WORD address) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<WORD> values;
        _mb_CheckResult(_ReadHolding(address, 1, values));
        if (values[0] == 0) return;
        if (Since(start) > m_timing.commandLimitMs) {
            _Trace("[FlashProcess::_mb_SetUpdateCommand] waiting for response - timed out");
            _Fail();
        }
        SleepMs(m_timing.commandPollMs);
    }
}

// Sends a command, waits until its register is cleared and then checks the flash status. From
// revision 3 on, command 1 travels with the first sector in one write to key 5; other cases write
// the bare command to key 4. The register written is also the one watched.
void FlashProcess::_mb_SetUpdateCommand(WORD command) {
    _Trace("[FlashProcess::_mb_SetUpdateCommand] ENTER (cmd=%d)", command);
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    WORD watch = 0;
    if (m_nProtoRev >= 3 && command == 1) {
        CApplicationBase& app = *m_pCurrentApp->pApp;
        const size_t sectorBytes = 2u * app.GetSectorSize();
        _Trace("[FlashProcess::_mb_SetUpdateCommand] Sending command and first sector");
        _Trace("_SetUpdateCommand - SetFshSectorSize = %d", static_cast<int>(sectorBytes + 4));
        _KeyRange(5, address, count, input);
        // An image shorter than a sector travels padded to the whole sector.
        std::vector<WORD> words = {1, 0};
        const size_t have = std::min(sectorBytes, app.GetBlob().size());
        std::vector<WORD> data = _Words(app.GetBlob(), 0, have, sectorBytes);
        words.insert(words.end(), data.begin(), data.end());
        m_pCurrentApp->nSent = static_cast<DWORD>(sectorBytes);
        _mb_CheckResult(_WriteMultiple(address, words));
        watch = address;
    } else {
        _Trace("[FlashProcess::_mb_SetUpdateCommand] Sending just command");
        _KeyRange(4, address, count, input);
        _mb_CheckResult(_WriteSingle(address, command));
        watch = address;
    }
    _Trace("[FlashProcess::_mb_SetUpdateCommand] Waiting for response");
    _WaitCommandDone(watch);
    _mb_GetStatus();
    _Trace("[FlashProcess::_mb_SetUpdateCommand] DONE");
}

// Sends the image sector by sector and lets the device confirm each one before the next. The
// sector size must have been set by _mb_VerifyFirmwareSize; a missing revision or size ends the
// run before anything is sent.
void FlashProcess::_mb_Upgrade() {
    _Trace("[FlashProcess::_mb_Upgrade] ENTER");
    if (m_nProtoRev == 0) {
        _Trace("[FlashProcess::_mb_Upgrade] Program Rev not set (%d)", m_nProtoRev);
        _Fail();
    }
    CApplicationBase& app = *m_pCurrentApp->pApp;
    const size_t sectorBytes = 2u * app.GetSectorSize();
    if (sectorBytes == 0) {
        _Trace("[FlashProcess::_mb_Upgrade] The device gave no sector size.");
        _Fail();
    }
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(5, address, count, input);
    m_pCurrentApp->nSent = 0;
    size_t left = app.GetTotalAppSize();
    // The size the application states is cut to the bytes really present, so no sector consists of
    // padding beyond the blob.
    if (left > app.GetBlob().size()) left = app.GetBlob().size();
    _RunOnGui([&] { m_transport.StartFileTransfer(static_cast<DWORD>(left)); });
    // With 100-word sectors an image of 500 bytes goes as sectors 0 and 1 with 200 bytes each and
    // sector 2 with 100. The last sector keeps its short length apart from the rounding to a whole
    // word.
    for (WORD n = 0; left > 0; ++n) {
        _Trace("[FlashProcess::_mb_Upgrade] sector %d, left=%d", n, static_cast<int>(left));
        std::vector<WORD> words;
        // The header must match the revision: command 2 and the sector number from revision 3 on,
        // the sector number alone before that, where command 2 follows as a write of its own
        // through _mb_SetUpdateCommand.
        if (m_nProtoRev >= 3) words.push_back(2);
        words.push_back(n);
        const size_t take = std::min(left, sectorBytes);
        // An odd last byte travels padded, never dropped.
        std::vector<WORD> data = _Words(app.GetBlob(), m_pCurrentApp->nSent, take, 0);
        words.insert(words.end(), data.begin(), data.end());
        m_pCurrentApp->nSent += static_cast<DWORD>(take);
        left -= take;
        WORD code = 0;
        for (int i = 0; i < kWriteAttempts; ++i)
            if ((code = _WriteMultiple(address, words)) == 0) break;
        _mb_CheckResult(code);
        if (m_nProtoRev >= 3)
            _mb_GetStatus();
        else
            _mb_SetUpdateCommand(2);
        // Progress is reported after the status check, so the count shown covers sectors the
        // device has taken.
        m_transport.SetTransferStatus(m_pCurrentApp->nSent);
        // The user's Abort ends the transfer at the sector the device has
        // just taken: no further sector goes, nor the end command that would
        // start the firmware, and the run ends as cancelled.
        if (_AbortNoted()) {
            _Trace("[FlashProcess::_mb_Upgrade] Aborted by the user after sector %d", n);
            _Fail();
        }
    }
    m_transport.SetTransferStatus(0xFFFFFFFF);
    m_transport.FinishFileTransfer();
}

// Looks the raw value up in the dictionary's status table and returns it when the table says 0.
// Busy is polled until commandLimitMs has passed; any other status, or busy beyond the limit, ends
// the run.
short FlashProcess::_mb_GetStatus() {
    WORD address = 0, count = 0;
    BOOL input = FALSE;
    _KeyRange(2, address, count, input);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<WORD> values;
        _mb_CheckResult(_ReadHolding(address, 1, values));
        const int32_t status = m_dictionary.GetErrorCode(values[0]);
        if (status == 0) return static_cast<short>(values[0]);
        if (status == kStatusBusy && Since(start) <= m_timing.commandLimitMs) {
            SleepMs(m_timing.commandPollMs);
            continue;
        }
        _Trace("[FlashProcess::_mb_GetStatus] *** Flash Upgrade: %s exception ***",
               status == kStatusBusy ? "BUSY" : StatusText(status));
        if (const UINT message = StatusMessage(status)) _NoteFailure(message);
        _Fail();
    }
}

// Carries one application of the image through the whole protocol. A bad index throws
// std::invalid_argument, while an empty blob or a failing step ends in _Fail.
HRESULT FlashProcess::_mb_UpgradeNyrWithApp(UINT app) {
    _Trace("[FlashProcess::_mb_UpgradeNyrWithApp] ENTER app=%d", static_cast<int>(app));
    if (app >= m_apps.size() || !m_apps[app].pApp) throw std::invalid_argument("application index outside the image");
    // Set before the first step because the size, command and transfer steps all work on
    // m_pCurrentApp.
    m_pCurrentApp = &m_apps[app];
    CApplicationBase& application = *m_pCurrentApp->pApp;
    if (application.GetBlob().empty()) {
        _Trace("FLASH EXCEPTION *** Application %d is ZERO length.", static_cast<int>(app));
        _Fail();
    }
    m_transport.SetTimeout(m_timing.modbusTimeoutMs);
    // The revision comes first: it decides whether an application type is sent at all and which
    // registers the size is read from.
    _mb_VerifyProtoRevs();
    _mb_SetSelectedAppType(application.GetAppType());
    _mb_VerifyFirmwareSize();
    // Pairs of product sub group and option 1 that are tried on the application's signature tests,
    // with the other options left open. The action is the high byte of the result; a yes or
    // information for one pair is enough to take the restart path below.
    static const WORD kProbe[][2] = {{1, 5}, {3, 5}, {1, 6}, {3, 6}, {1, 10}, {3, 10}, {1, 11}, {3, 11}};
    const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
    bool module = false;
    for (const auto& p : kProbe) {
        const BYTE action = static_cast<BYTE>(application.TestSignature(1, p[0], p[1], any, any) >> 8);
        if (action == CAction::YES || action == CAction::INFO) module = true;
    }
    if (module) {
        _Trace("[FlashProcess::_mb_UpgradeNyrWithApp] Motion module: switching it to its boot loader");
        _mb_SetSelectedAppType(5);
        _mb_SetProgramKeys(TRUE);
        _mb_SetStartBootCommand();
        // The keys are written a second time because the device has restarted since the first
        // write.
        _mb_SetProgramKeys(TRUE);
    }
    // The branch above selected type 5, so the application's own type has to be selected again
    // before the update starts.
    _mb_SetSelectedAppType(application.GetAppType());
    _mb_SetProgramKeys(TRUE);
    // The order matters: command 1 opens the update, the sectors follow, command 4 closes it, and
    // the keys are cleared after that. The last status check catches a failure reported once the
    // keys are gone.
    _mb_SetUpdateCommand(1);
    _mb_Upgrade();
    _mb_SetUpdateCommand(4);
    _mb_SetProgramKeys(FALSE);
    _mb_GetStatus();
    _Trace("[FlashProcess::_mb_UpgradeNyrWithApp] DONE");
    return 0;
}
