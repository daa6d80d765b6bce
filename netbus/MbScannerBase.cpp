/*
 * Walks a range of Modbus unit ids over one master, a cycle per DoWork call, and records the
 * devices that answer. Each id is probed for an identity register and then for an Rk register; the
 * probe that succeeds picks _ReadQuadrelDeviceInfo or _ReadRkDeviceInfo, which fills a tagDevInfo
 * and stores it in the scanner's current slot. The reads go through _PacedRead into the one
 * m_buffer, so values must be copied out before the next read. Records, path and last message are
 * guarded by m_dataLock. Stop and hold are flags that _Check turns into exceptions, which DoWork
 * catches.
 */
#include "netbus/MbScannerBase.h"

#include "xmlwrap/cOstModelLookup.h"
#include "trace/tqlTraceDlg.h"
#include <memory>

#include "netbus/MbDeviceIdentity.h"
#include "netbus/MbDeviceIds.h"
#include "netbus/MbLocalModbus.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerManager.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {
constexpr int kBufferWords = 40;
constexpr int kReadAttempts = 4;
}  // namespace

// errno is taken at construction, so this must be built right after the failing call, before
// another call can change it.
MbScannerException::MbScannerException(const char* text) : m_errorNumber(errno), m_text(text) {}

// A null buffer or a zero size writes nothing and still returns TRUE. Text "open" with errno 2
// gives "open error #2"; errno 0 leaves the number out. The text is cut to 511 characters, then to
// the caller's size.
BOOL MbScannerException::GetErrorMessage(char* buffer, UINT size, UINT*) const {
    if (!buffer || size == 0) return TRUE;
    char text[512];
    if (m_errorNumber != 0)
        std::snprintf(text, sizeof text, "%s error #%d", m_text.c_str(), m_errorNumber);
    else
        std::snprintf(text, sizeof text, "%s error", m_text.c_str());
    std::snprintf(buffer, size, "%s", text);
    return TRUE;
}

MbScannerBase::MbScannerBase() : MbThinThread(1), m_buffer(kBufferWords, 0) {
    if (gpManager.load()) m_masterLock.SetKey(MbScannerManager::GetMutexKey());
    _ClearAllRecords();
    m_lookup = SharedDriveModelLookup();
}

// Gives a shared function from volts and amps to a product id. A failed load is remembered too:
// the function then stays empty for the life of the process, so callers must test it before the
// call, as _ReadRkDeviceInfo does.
MbScannerBase::DriveModelLookup MbScannerBase::SharedDriveModelLookup() {
    // The file ships with the program and does not change while it runs: it
    // is read once for every scanner (a manager alone makes 255 of them).
    static const DriveModelLookup lookup = []() -> DriveModelLookup {
        auto table = std::make_shared<cOstModelLookup>();
        if (FAILED(table->LoadDocument("ostrel.xml"))) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[MbScannerBase::MbScannerBase] ostrel.xml not loaded");
            return {};
        }
        auto lock = std::make_shared<std::mutex>();  // scanner threads look up at the same time
        return [table, lock](int volts, int amps) {
            // Ratings arrive sign-extended from 16 bits; without this test -1 would reach the
            // lookup as a huge unsigned value.
            if (volts < 0 || amps < 0) return kNoModel;
            std::lock_guard<std::mutex> g(*lock);
            return static_cast<int>(table->LookupPID(static_cast<unsigned>(volts), static_cast<unsigned>(amps)));
        };
    }();
    return lookup;
}

MbScannerBase::~MbScannerBase() {
    // The stop request comes first, so that a cycle still running ends early instead of holding up
    // the join.
    Stop();
    JoinThread();
}

// Only status and list item are reset. The other fields keep their old values, so a record means
// something only while its status is not 0.
void MbScannerBase::_ClearAllRecords() {
    std::lock_guard<std::mutex> g(m_dataLock);
    for (auto& r : m_records) {
        r.status = 0;
        r.listItem = -1;
    }
}

void MbScannerBase::EnableScanner(BOOL enable) {
    // A cycle under way sees this flag at its next _Check and ends with a hold exception.
    m_enabled = enable ? TRUE : FALSE;
    if (enable == TRUE) {
        _ClearAllRecords();
        ReleaseThread();
    } else {
        HoldThread();
    }
}

void MbScannerBase::SetModbusScanRange(int first, int last) {
    // Limits an id to 0 to 247: -5 and 300 become 0 and 247. A first id above the last is kept as
    // given, and the range loops in DoWork then probe nothing.
    auto clamp = [](int v) { return v < 0 ? 0 : (v > 247 ? 247 : v); };
    m_firstId = clamp(first);
    m_lastId = clamp(last);
}

// Returns a copy made under the lock, so the caller can read it while the scan goes on writing
// records.
tagDevInfo MbScannerBase::GetScannerInfo(int index) const {
    if (index < 0 || index >= MB_SCANNER_RECORDS) throw std::invalid_argument("scanner record index");
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_records[static_cast<size_t>(index)];
}

void MbScannerBase::SetScannerInfoListItem(int index, int item) {
    if (index < 0 || index >= MB_SCANNER_RECORDS) throw std::invalid_argument("scanner record index");
    std::lock_guard<std::mutex> g(m_dataLock);
    m_records[static_cast<size_t>(index)].listItem = item;
}

void MbScannerBase::_SetRecord(int index, const tagDevInfo& info) {
    if (index < 0 || index >= MB_SCANNER_RECORDS) throw std::invalid_argument("scanner record index");
    std::lock_guard<std::mutex> g(m_dataLock);
    auto& r = m_records[static_cast<size_t>(index)];
    // The list item comes through SetScannerInfoListItem, not from a scan, so it is carried over
    // when info replaces the record.
    const int item = r.listItem;
    r = info;
    r.listItem = item;
}

void MbScannerBase::_ClearRecordStatus(int index) {
    if (index < 0 || index >= MB_SCANNER_RECORDS) throw std::invalid_argument("scanner record index");
    std::lock_guard<std::mutex> g(m_dataLock);
    m_records[static_cast<size_t>(index)].status = 0;
}

bool MbScannerBase::_RecordInUse(int index) const {
    // A bad index counts as not in use here, where the functions that change a record throw.
    if (index < 0 || index >= MB_SCANNER_RECORDS) return false;
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_records[static_cast<size_t>(index)].status != 0;
}

int MbScannerBase::_RecordListItem(int index) const {
    if (index < 0 || index >= MB_SCANNER_RECORDS) return -1;
    std::lock_guard<std::mutex> g(m_dataLock);
    return m_records[static_cast<size_t>(index)].listItem;
}

std::string MbScannerBase::GetLastMessage() {
    std::lock_guard<std::mutex> g(m_dataLock);
    std::string s;
    // The swap empties the stored message, so each one is handed out once. A message not fetched
    // before the next _Msg is replaced.
    s.swap(m_lastMessage);
    return s;
}

std::string MbScannerBase::GetPath() {
    // Asked before the lock is taken: the mutex is not recursive, so a _GetPath that used it would
    // block itself.
    std::string p = _GetPath();
    std::lock_guard<std::mutex> g(m_dataLock);
    m_path = p;
    return m_path;
}

// Runs work and turns an exception into a trace line and a false result, so that a failing close
// cannot throw out of DoWork.
bool MbScannerBase::_Reported(const char* step, const std::function<void()>& work) {
    std::string failure;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an error that carries no text";
    }
    // Uses the path that GetPath stored last, because calling _GetPath here would run it outside
    // the try. The lock is released before the trace call.
    std::string path;
    {
        std::lock_guard<std::mutex> g(m_dataLock);
        path = m_path;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[%s] %s: %s", step, path.c_str(), failure.c_str());
    return false;
}

void MbScannerBase::Stop() {
    // The id loops, _Check and the retries in _PacedRead look at this flag, which lets a stop take
    // effect in the middle of a cycle.
    m_stopRequested = true;
    MbThinThread::Stop();
}

void MbScannerBase::_Msg(const char* format, ...) {
    char buffer[2560];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2559 characters. Formatting happens before the lock, which then covers
    // only the assignment.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::lock_guard<std::mutex> g(m_dataLock);
    m_lastMessage = buffer;
}

bool MbScannerBase::_HasMessage() const {
    std::lock_guard<std::mutex> g(m_dataLock);
    return !m_lastMessage.empty();
}

// Called between the requests of a cycle to leave it early. Stop is tested before hold, so a
// scanner that is both stopped and disabled takes the stop path; a manager that is gone counts as
// a stop.
void MbScannerBase::_Check() {
    if (m_stopRequested.load() || gpManager.load() == nullptr) throw MbScannerQuickExitException();
    if (!m_enabled.load()) throw MbScannerHoldException();
}

// Waits until the next request is due, then reads with up to kReadAttempts tries. After a failure
// the buffer holds zeros, so callers that ignore the result see zeros and not an earlier answer.
WORD MbScannerBase::_PacedRead(bool input, int id, int reg, int count) {
    for (;;) {
        // The signed difference turns a due time already past into a negative wait. With
        // m_nextRequest at 1050, a call at tick 1020 sleeps 30 ms and one at 1060 goes straight
        // on.
        const int32_t wait = static_cast<int32_t>(m_nextRequest - GetSystemTick());
        if (wait <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    // m_buffer is created with this many words, so a larger count would ask for more than it
    // holds.
    if (count > kBufferWords) count = kBufferWords;
    WORD result = 0;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        std::fill(m_buffer.begin(), m_buffer.end(), 0);
        result = input ? m_pMaster->ReadInputRegisters(static_cast<WORD>(id), static_cast<WORD>(reg),
                                                       static_cast<WORD>(count), m_buffer)
                       : m_pMaster->ReadOutputRegisters(static_cast<WORD>(id), static_cast<WORD>(reg),
                                                        static_cast<WORD>(count), m_buffer);
        // An exception reply is the device's answer: asking again changes nothing.
        if (result == 0 || result >= MB_RESULT_EXCEPTION_BASE) break;
        // A stop or disable between attempts is not kept waiting for the remaining time-outs.
        if (m_stopRequested.load() || !m_enabled.load()) break;
    }
    if (result != 0) std::fill(m_buffer.begin(), m_buffer.end(), 0);
    // Taken after the exchange, so the delay runs from its end however long the attempts took.
    m_nextRequest = GetSystemTick() + m_messageDelay;
    // A read cut short by a stop or a disable says nothing of the device:
    // the cycle ends here rather than take the device for gone.
    if (result != 0) _Check();
    return result;
}

WORD MbScannerBase::_ReadInputRegisters(int id, int reg, int count) { return _PacedRead(true, id, reg, count); }
WORD MbScannerBase::_ReadOutputRegisters(int id, int reg, int count) { return _PacedRead(false, id, reg, count); }

// This test and the two below form a chain: previous is the result of the test before, and one
// unknown value makes the final result 0.
int MbScannerBase::_TestProductGroup(int group, int previous) {
    return (previous != 0 && MbCatalog::IsKnownProductGroup(group)) ? previous : 0;
}

int MbScannerBase::_TestProductSubGroup(int subgroup, int previous) {
    return (previous != 0 && MbCatalog::IsKnownProductSubGroup(subgroup)) ? previous : 0;
}

int MbScannerBase::_TestProductId(int id, int previous) {
    return (previous != 0 && MbCatalog::IsKnownProductId(id)) ? previous : 0;
}

// Each word holds two characters, high byte first. The text ends at the first NUL and loses
// leading white space: 0x2041, 0x4200 gives " AB" and then "AB". The count must not exceed the
// words in m_buffer.
std::string MbScannerBase::_SerialText(int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        const WORD w = m_buffer[static_cast<size_t>(i)];
        s.push_back(static_cast<char>(w >> 8));
        s.push_back(static_cast<char>(w & 0xFF));
    }
    const size_t nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || (s[start] >= '\t' && s[start] <= '\r'))) ++start;
    return s.substr(start);
}

// Stores a record only when group, subgroup and product id are all known; otherwise the slot's
// status is cleared. A failed serial read does not drop the device, it only leaves that text
// empty.
void MbScannerBase::_ReadQuadrelDeviceInfo(int id) {
    _ReadInputRegisters(id, MbCatalog::kIdentityRegister, 15);
    _Check();
    MbDeviceIdentity block;
    // Decoded into block at once, because the serial and address reads below overwrite m_buffer.
    MbDeviceIdentity::Decode(m_buffer, block);
    // Register values are taken as signed: 0xFFFF becomes -1.
    auto sword = [](WORD w) { return static_cast<int32_t>(static_cast<int16_t>(w)); };
    // Evaluated from the inside out, starting at 1: a known group passes the 1 on, an unknown
    // subgroup turns it into 0, and the id test keeps the 0.
    const int valid = _TestProductId(sword(block.productId),
                                     _TestProductSubGroup(sword(block.productSubGroup),
                                                          _TestProductGroup(sword(block.productGroup), 1)));
    if (!valid) {
        _ClearRecordStatus(_GetScannerInfoSlot());
        return;
    }
    tagDevInfo info;
    info.productGroup = sword(block.productGroup);
    info.productSubGroup = sword(block.productSubGroup);
    info.productId = sword(block.productId);
    info.option1Id = sword(block.option1Id);
    info.option2Id = sword(block.option2Id);
    info.option3Id = sword(block.option3Id);
    info.baseFirmware = block.baseFirmware;
    info.optionFirmware = block.optionFirmware;
    info.baseIntfRev = sword(block.baseIntfRev);
    info.optionIntfRev = sword(block.optionIntfRev);

    if (id == 0) {
        // A device answering at address 0 tells its own address; only a
        // valid unit id is learnt, so later cycles never probe out of range.
        if (_ReadOutputRegisters(id, MbCatalog::kOwnAddressRegister, 1) == 0 && MbIsValidUnitId(m_buffer[0]))
            m_learntId = m_buffer[0];
    }
    _Check();
    _ReadOutputRegisters(id, MbCatalog::kModuleSerialRegister, MbCatalog::kModuleSerialWords);
    info.moduleSerial = _SerialText(MbCatalog::kModuleSerialWords);
    _Check();
    _ReadOutputRegisters(id, MbCatalog::kDriveSerialRegister, MbCatalog::kDriveSerialReadWords);
    info.driveSerial = _SerialText(MbCatalog::kDriveSerialWords);
    // A device found at address 0 is recorded under the address it reported, for example 17. If
    // none was learnt, the record keeps 0.
    if (id == 0 && m_learntId.load() > 0) id = m_learntId.load();

    info.status = 1;
    info.path = _GetPath();
    info.modbusId = id;
    _SetRecord(_GetScannerInfoSlot(), info);
    _FoundDevice(id);
}

// TRUE means a drive was recorded and ends the id loop of a remote scan; FALSE lets that loop go
// on to the next id.
BOOL MbScannerBase::_ReadRkDeviceInfo(int id) {
    using namespace MbCatalog;
    if (_ReadOutputRegisters(id, MenuRegister(kRatingsMenu, kRatingsParameter), 2) != 0) {
        _ClearRecordStatus(_GetScannerInfoSlot());
        return FALSE;
    }
    _Check();
    // The drive gives amps first and volts second, while the lookup takes volts first.
    const int amps = static_cast<int16_t>(m_buffer[0]);
    const int volts = static_cast<int16_t>(m_buffer[1]);
    int productId = m_lookup ? m_lookup(volts, amps) : kNoModel;

    _ReadOutputRegisters(id, MenuRegister(kDriveTypeMenu, kDriveTypeParameter), 1);
    if (!IsRkDriveType(m_buffer[0])) {
        _Msg("Modbus Id #%d is not a Ostrel Rk", id);
        return FALSE;
    }
    if (id == 0) {
        if (_ReadOutputRegisters(id, MenuRegister(kAddressMenu, kAddressParameter), 1) == 0 &&
            MbIsValidUnitId(m_buffer[0]))
            m_learntId = m_buffer[0];
    }
    int codes[kSlots];
    for (int s = 0; s < kSlots; ++s) {
        _ReadOutputRegisters(id, MenuRegister(SlotMenu(s + 1), kSlotCodeParameter), 1);
        // A failed read also leaves 0 in the buffer, so it is noted as 65535 just like a slot that
        // reports 0.
        codes[s] = m_buffer[0] == 0 ? 65535 : m_buffer[0];
        _Check();
    }
    // Slots count from 1, and 0 means no motion module. The lowest match wins: matching codes at
    // indexes 1 and 2 give slot 2.
    int slot = 0;
    for (int s = 0; s < kSlots && slot == 0; ++s)
        if (codes[s] == kMotionModuleCode) slot = s + 1;
    productId = ProductIdForMotionSlot(productId, slot);

    tagDevInfo info;
    info.option1Id = slot != 0 ? kMotionModuleOption : 255;
    _ReadOutputRegisters(id, MenuRegister(kAddressMenu, kAddressParameter), 1);
    const int address = m_buffer[0];
    _ReadOutputRegisters(id, MenuRegister(kFirmwareMenu, kFirmwareParameter), 1);
    const int32_t firmware = static_cast<int16_t>(m_buffer[0]);
    _Check();
    // Without a motion module the option firmware repeats the drive's own.
    uint32_t optionFirmware = static_cast<uint32_t>(firmware);
    if (slot != 0) {
        _ReadOutputRegisters(id, MenuRegister(SlotMenu(slot), kSlotFirmwareParameter), 1);
        optionFirmware = m_buffer[0];
    }
    // The record carries the address the drive reports, when it is one a device may hold.
    if (MbIsValidUnitId(address)) id = address;

    info.status = 1;
    info.path = _GetPath();
    info.modbusId = id;
    info.productGroup = kRkProductGroup;
    info.productSubGroup = kRkProductSubGroup;
    info.productId = productId;
    info.option2Id = 0;
    info.option3Id = 0;
    info.baseFirmware = static_cast<uint32_t>(firmware);
    info.optionFirmware = optionFirmware;
    _SetRecord(_GetScannerInfoSlot(), info);
    _FoundDevice(id);
    return TRUE;
}

// Runs one scan cycle, or only closes the connection while the scanner is disabled. A hold ends
// just the cycle, whereas a quick exit or another standard exception also stops the scanner.
void MbScannerBase::DoWork() {
    if (!m_enabled.load()) {
        if (m_pMaster) m_pMaster->SetScanning(FALSE);
        _Reported("MbScannerBase::DoWork close", [this] { _CloseConnection(); });
        return;
    }
    bool completed = false;
    try {
        if (auto* remote = dynamic_cast<MbRemoteModbus*>(m_pMaster)) {
            remote->SetScanning(TRUE);
            // A remote scan forgets the learnt address and starts from the first id again in every
            // cycle.
            m_learntId = -1;
            // Read once, so a range set during the cycle applies from the next one.
            const int first = m_firstId.load(), last = m_lastId.load();
            for (int id = first; id <= last && !m_stopRequested.load(); ++id) {
                _PreDoWorkMsg(id);
                if (!remote->IsActive()) break;
                _Check();
                // A failed probe leads on to the next kind of device; the slot is cleared here
                // only when both probes fail.
                if (_ReadInputRegisters(id, MbCatalog::kIdentityRegister, 1) == 0) {
                    _ReadQuadrelDeviceInfo(id);
                    continue;
                }
                _Check();
                if (_ReadOutputRegisters(id, MbCatalog::kRkProbeRegister, 1) == 0) {
                    if (_ReadRkDeviceInfo(id)) break;
                    continue;
                }
                _ClearRecordStatus(_GetScannerInfoSlot());
            }
        } else if (auto* local = dynamic_cast<MbLocalModbus*>(m_pMaster)) {
            local->SetScanning(TRUE);
            // Returns false only when the master is not active, which ends the range loop. An id
            // without a device still gives true, so the search goes on.
            auto probe = [this](int id) {
                _PreDoWorkMsg(id);
                if (!m_pMaster->IsActive()) return false;
                _Check();
                if (_ReadInputRegisters(id, MbCatalog::kIdentityRegister, 1) == 0) {
                    _ReadQuadrelDeviceInfo(id);
                    return true;
                }
                _Check();
                if (_ReadOutputRegisters(id, MbCatalog::kRkProbeRegister, 1) == 0) {
                    _ReadRkDeviceInfo(id);
                    return true;
                }
                _ClearRecordStatus(_GetScannerInfoSlot());
                return true;
            };
            // The search runs until an address is learnt. If the device at address 0 reports 17,
            // m_learntId becomes 17 and the loop ends; while it stays positive, later cycles probe
            // that address alone.
            if (m_learntId.load() <= 0) {
                m_learntId = 0;
                const int first = m_firstId.load(), last = m_lastId.load();
                for (int id = first; id <= last && !m_stopRequested.load() && m_learntId.load() == 0; ++id)
                    if (!probe(id)) break;
            } else {
                probe(m_learntId.load());
            }
        } else if (m_pMaster) {
            throw std::logic_error("unsupported master for a scanner");
        }
        // An exception skips this line, so a cycle cut short by a stop, a hold or an error is not
        // counted.
        completed = !m_stopRequested.load() && m_enabled.load();
    } catch (const MbScannerQuickExitException&) {
        Stop();
    } catch (const MbScannerHoldException&) {
        // A hold ends this cycle only: the next one starts once it is released.
    } catch (const std::exception& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DEVICE_SCAN, "[MbScannerBase::DoWork] %s: %s", GetPath().c_str(),
                                       e.what());
        Stop();
    }
    // Reached after the handlers as well, so a failed cycle also clears the master's scanning mark
    // and closes its connection.
    if (m_pMaster) m_pMaster->SetScanning(FALSE);
    _Reported("MbScannerBase::DoWork close", [this] { _CloseConnection(); });
    // Counted once the cycle's connection is closed (an IP scanner has moved
    // on to its next address by then).
    if (completed) ++m_cycles;
}
