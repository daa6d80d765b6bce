// The registry-packet flash protocol of the Vyx-P drive: short registry
// messages that the drive answers by repeating the request's first bytes.
#include "fwupgrade/FlashProcess.h"

#include "platform/gui/dataexchange.h"
#include "trace/Utils.h"

#include <chrono>
#include <thread>

namespace {

const std::vector<BYTE> kEnableQuery = {0x50, 0x06, 0x20, 0xA8, 0x00, 0x04};
const std::vector<BYTE> kStatusQuery = {0x50, 0xB3, 0x20, 0xA7, 0x00, 0x04};
// Just the head of the message: _Reg_SendCommand appends a two-byte length and the text.
const std::vector<BYTE> kCommand = {0x50, 0xB3, 0x23, 0xC7, 0x00, 0x05};
const std::vector<BYTE> kWarmStart = {0x50, 0x12, 0x20, 0x0B, 0x00, 0x05, 0x00, 0x01};

// The file ID has a single byte in the message, which is why the callers refuse IDs above 0xFF
// before they build it.
std::vector<BYTE> EraseRequest(BYTE fileId) { return {0x50, 0xB3, 0xA2, fileId, 0x20, 0x25, 0x00, 0x05, 0x00, 0x01}; }

// The size goes out with its highest byte first: 0x00012345 ends the message as 00 01 23 45. The
// first eight bytes also serve _Reg_SendApplication for checking the answer to the image data.
std::vector<BYTE> SizeRequest(BYTE fileId, DWORD size) {
    return {0x50, 0xB3, 0xA2, fileId, 0x20, 0xFD, 0x00, 0x05, static_cast<BYTE>(size >> 24),
            static_cast<BYTE>(size >> 16), static_cast<BYTE>(size >> 8), static_cast<BYTE>(size)};
}

// The lengths are tested first because std::equal takes the reply's start alone and would read
// past a short reply.
bool Echoes(const std::vector<BYTE>& reply, const std::vector<BYTE>& request, size_t bytes) {
    return reply.size() >= bytes && request.size() >= bytes && std::equal(request.begin(), request.begin() + bytes, reply.begin());
}

// Restores the transport's reply time-out when it goes, failure or not.
class TimeoutScope {
public:
    // Reads the old time-out before setting the new one. The object holds a reference, so the
    // transport must outlive it; copying is deleted because a second copy would restore the
    // time-out too.
    TimeoutScope(cKor3Transport& t, DWORD ms) : m_t(t), m_previous(t.GetTimeout()) { t.SetTimeout(ms); }
    ~TimeoutScope() { m_t.SetTimeout(m_previous); }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;

private:
    cKor3Transport& m_t;
    DWORD m_previous;
};

}  // namespace

// One request and its answer, checked in order: delivery, length, echo. Any failure is traced with
// the caller's prefix and ends the run in _Fail, so a returned reply has at least minReply bytes
// and callers index that far without a test.
std::vector<BYTE> FlashProcess::_RegExchange(const std::vector<BYTE>& request, size_t minReply, size_t echoBytes,
                                             const char* prefix) {
    std::vector<BYTE> reply;
    if (m_transport.SendRegistryPacket(request, reply) != S_OK) {
        _Trace("%s failed in SendRegistryPacket.", prefix);
        _Fail();
    }
    if (reply.size() < minReply) {
        _Trace("%s SendRegistryPacket response too small.", prefix);
        _Fail();
    }
    if (!Echoes(reply, request, echoBytes)) {
        _Trace("%s Registry Protocol echo error.", prefix);
        _Fail();
    }
    return reply;
}

// The answer repeats the six request bytes and adds the value in two bytes, high byte first: 00 01
// reads as 1. The return value is TRUE whenever the method returns, since failures leave through
// _Fail.
BOOL FlashProcess::_Reg_GetAxisDriveEnableStatus(int& enabled) {
    enabled = 0;
    _Trace("[FlashProcess::_Reg_GetAxisDriveEnableStatus] ENTER");
    std::vector<BYTE> reply = _RegExchange(kEnableQuery, 8, 6, "[FlashProcess::_GetAxisDriveEnableStatus]");
    enabled = reply[6] << 8 | reply[7];
    _Trace("[FlashProcess::_Reg_GetAxisDriveEnableStatus] DONE");
    return TRUE;
}

// Works like the enable query with another request. _Reg_EraseApplication polls it, and
// _Reg_WarmStart asks it once; both take 0 as finished.
BOOL FlashProcess::_Reg_GetFlashStatus(int& status) {
    status = 0;
    _Trace("[FlashProcess::_Reg_GetFlashStatus] ENTER");
    std::vector<BYTE> reply = _RegExchange(kStatusQuery, 8, 6, "[FlashProcess::_GetFlashStatus]");
    status = reply[6] << 8 | reply[7];
    _Trace("[FlashProcess::_Reg_GetFlashStatus] DONE (Status = %d)", status);
    return TRUE;
}

// Pads the text with a space to an even length: "abc" is sent as four characters with the length
// bytes 00 04.
BOOL FlashProcess::_Reg_SendCommand(const std::string& text) {
    _Trace("[FlashProcess::_Reg_SendCommand] ENTER (cmd = %s)", text.c_str());
    std::string padded = text;
    if (padded.size() % 2) padded += ' ';
    // Tested after padding, because the length field has two bytes: a text of 65535 characters
    // grows to 65536 and is refused. Just the six head bytes of the answer are compared, not the
    // length or text.
    if (padded.size() > 0xFFFF) {
        _Trace("[FlashProcess::_Reg_SendCommand] Command text too long.");
        _Fail();
    }
    std::vector<BYTE> request = kCommand;
    request.push_back(static_cast<BYTE>(padded.size() >> 8));
    request.push_back(static_cast<BYTE>(padded.size()));
    request.insert(request.end(), padded.begin(), padded.end());
    _RegExchange(request, 6, 6, "[FlashProcess::_Reg_SendCommand]");
    _Trace("[FlashProcess::_Reg_SendCommand] DONE (cmd = %s)", text.c_str());
    return TRUE;
}

// Sends the erase request, then polls the flash status until it is 0. The request itself is
// answered under a longer time-out, which ends with the inner block, so the polls run under the
// transport's former one.
BOOL FlashProcess::_Reg_EraseApplication(UINT app) {
    _Trace("[FlashProcess::_Reg_EraseApplication] ENTER (uiApp = %d)", static_cast<int>(app));
    const WORD fileId = FileId(_App(app));
    if (fileId > 0xFF) {
        _Trace("[FlashProcess::_Reg_EraseApplication] Error: FileID(0x%x) > 0xff", fileId);
        _Fail();
    }
    {
        _Trace("[FlashProcess::_Reg_EraseApplication] Setting timeout to %d seconds",
               static_cast<int>(m_timing.eraseTimeoutMs / 1000));
        TimeoutScope timeout(m_transport, m_timing.eraseTimeoutMs);
        _RegExchange(EraseRequest(static_cast<BYTE>(fileId)), 8, 8, "[FlashProcess::_Reg_EraseApplication]");
    }
    std::string ini;
    GetINIFileName(ini);
    // The limit for the polling comes from the INI file in milliseconds, 20000 when the entry is
    // missing. It is separate from eraseTimeoutMs, which covers the answer to the request alone.
    const DWORD wait = static_cast<DWORD>(GetPrivateProfileLong("Serial", "FlashErase", 20000, ini.c_str()));
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.erasePollMs));
        int status = 1;
        _Reg_GetFlashStatus(status);
        if (status == 0) break;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // Tested after the status query, so an erase that is found finished succeeds even if the
        // limit has just passed.
        if (waited > static_cast<long long>(wait)) {
            _Trace("[FlashProcess::_Reg_EraseApplication] Flash erase TimeOut (waited %d msec).", static_cast<int>(waited));
            _Fail();
        }
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    _Trace("[FlashProcess::_Reg_EraseApplication] DONE after %d msec(uiApp = %d)", static_cast<int>(took),
           static_cast<int>(app));
    return TRUE;
}

// The order is fixed: the file is erased, its size announced, and the bare image sent. A file ID
// that does not fit in one byte stops the run before the erase.
BOOL FlashProcess::_Reg_SendApplication(UINT app) {
    _Trace("[FlashProcess::_Reg_SendApplication] ENTER (uiApp = %d)", static_cast<int>(app));
    CApplicationBase& application = _App(app);
    const CBlob& blob = application.GetBlob();
    _RunOnGui([&] { m_transport.StartFileTransfer(static_cast<DWORD>(blob.size())); });
    const WORD fileId = FileId(application);
    if (fileId > 0xFF) {
        _Trace("[FlashProcess::_Reg_SendApplication] Error: FileID > 0xff (0x%x)", fileId);
        _Fail();
    }
    _Reg_EraseApplication(app);
    const std::vector<BYTE> size = SizeRequest(static_cast<BYTE>(fileId), static_cast<DWORD>(blob.size()));
    std::vector<BYTE> reply;
    if (m_transport.SendRegistryPacket(size, reply) != S_OK) {
        _Trace("[FlashProcess::_Reg_SendApplication] failed in SendRegistryPacket(Size only).");
        _Fail();
    }
    // Exactly six bytes are expected here, so this exchange does not use _RegExchange, which
    // accepts longer replies. Any other length is taken as the drive refusing the size.
    if (reply.size() != 6) {
        _Trace("[FlashProcess::_Reg_SendApplication] Flash File size rejected by F/W.");
        _Fail();
    }
    if (!Echoes(reply, size, 6)) {
        _Trace("[FlashProcess::_Reg_SendApplication] Registry Protocol echo error.");
        _Fail();
    }
    const std::vector<BYTE> data(blob.begin(), blob.end());
    reply.clear();
    if (m_transport.SendRegistryPacket(data, reply) != S_OK) {
        _Trace("[FlashProcess::_Reg_SendApplication] failed in SendRegistryPacket(data only).");
        _Fail();
    }
    if (reply.size() < 8) {
        _Trace("[FlashProcess::_Reg_SendApplication] SendRegistryPacket response too small.");
        _Fail();
    }
    // The data goes out without a message head of its own, so its answer is compared with the
    // first eight bytes of the size request.
    if (!Echoes(reply, size, 8)) {
        _Trace("[FlashProcess::_Reg_SendApplication] Registry Protocol echo error.");
        _Fail();
    }
    m_transport.SetTransferStatus(0xFFFFFFFF);  // the whole image is in
    m_transport.FinishFileTransfer();
    _Trace("[FlashProcess::_Reg_SendApplication] DONE (uiApp = %d)", static_cast<int>(app));
    return TRUE;
}

// Restarts the drive under a longer time-out and then asks for the flash status once, without
// polling; anything but 0 fails the run.
BOOL FlashProcess::_Reg_WarmStart() {
    _Trace("[FlashProcess::_Reg_WarmStart] ENTER");
    {
        _Trace("[FlashProcess::_Reg_WarmStart] Setting timeout to %d seconds",
               static_cast<int>(m_timing.warmStartTimeoutMs / 1000));
        TimeoutScope timeout(m_transport, m_timing.warmStartTimeoutMs);
        _RegExchange(kWarmStart, 6, 6, "[FlashProcess::_Reg_WarmStart]");
    }
    int status = 0;
    _Reg_GetFlashStatus(status);
    if (status != 0) {
        _Trace("[FlashProcess::_Reg_WarmStart] Flash TimeOut (status = %d).", status);
        _Fail();
    }
    _Trace("[FlashProcess::_Reg_WarmStart] DONE");
    return TRUE;
}
