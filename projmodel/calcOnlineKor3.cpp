/*
 * Publishes the drive's state to the container: online, enable, fault, feedhold, program tasks and
 * motion. The first Invoke builds an array of publisher rows, fixed ones followed by a block for
 * each kind of instance; every later run reads those rows by number and hands the values on. Row
 * positions are therefore shared knowledge between _FirstTimeInit, which lays them out, and
 * _InvokeSpecial and its helpers, which read them. Invoke admits one run at a time, and
 * ReleaseRegistry drops the instance lists so that a later run can start afresh.
 */
#include "projmodel/calcOnlineKor3.h"
#include "platform/trim.h"

#include "platform/profile.h"
#include "projmodel/CUAppKor3.h"
#include "registry/VariantInt.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <cmath>
#include <cstdio>

namespace {

// Numerically the union of the two values below: 0x83 | 0x04 = 0x87.
constexpr uint32_t kFamily = 0x87;
constexpr uint32_t kModuleAndVyx = 0x83;
constexpr uint32_t kOption = 0x04;

// The first column is the row number that _Read and _Write use, so it must agree with the literals
// in Invoke and _InvokeSpecial; the row with -1 ends the table. The instance rows begin at
// kFixedRows, which has to stay above the last number here.
const CalcPublisherItem kTable[] = {
    {0, 1, 0, 0, 32000, kFamily, {20515, 8528, 0, 0, 0}},
    {1, 1, 0, 0, 32000, kModuleAndVyx, {20505, 8348, 0, 0, 0}},
    {2, 1, 0, 0, 32000, kOption, {20584, 8348, 0, 0, 0}},
    {3, 1, 1, 0, 32000, kFamily, {20486, 8270, 0, 0, 0}},
    {4, 1, 0, 0, 32000, kFamily, {20481, 8216, 0, 0, 0}},
    {5, 1, 1, 0, 32000, kFamily, {20486, 8271, 0, 0, 0}},
    {6, 1, 0, 0, 32000, kFamily, {20482, 8216, 0, 0, 0}},
    {7, 1, 1, 0, 32000, kFamily, {20486, 8360, 0, 0, 0}},
    {8, 1, 1, 0, 32000, kFamily, {20486, 8226, 0, 0, 0}},
    {9, 1, 1, 13, 32000, kFamily, {20486, 8675, 0, 0, 0}},
    {10, 0, 0, 13, 32000, kFamily, {20486, 8677, 0, 0, 0}},
    {11, 0, 0, 13, 32000, kFamily, {20486, 8678, 0, 0, 0}},
    {12, 0, 0, 13, 32000, kFamily, {20486, 8679, 0, 0, 0}},
    {13, 0, 0, 13, 32000, kFamily, {20486, 8681, 0, 0, 0}},
    {14, 1, 1, 19, 32000, kOption, {20549, 8764, 0, 0, 0}},
    // Program.AnyActive: whether the drive runs a program.
    {15, 1, 1, 0, 32000, kFamily, {20490, 8299, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
// Template of a task row: the low byte 0xFF of the second id stands for the instance, and index 0
// is replaced by the real row number in _AquireInstanceRows.
const CalcPublisherItem kTaskRow = {0, 1, 1, 6, 32000, kFamily, {20501, 0xC4FF, 8581, 0, 0}};
const CalcPublisherItem kProfilerRow = {0, 1, 1, 6, 32000, kFamily, {20524, 0xC8FF, 8527, 0, 0}};
const RegistryIdType kTaskCount[5] = {20501, 8213, 0, 0, 0};
const RegistryIdType kProfilerCount[5] = {20524, 8213, 0, 0, 0};

// Derived: a project that holds no motion profiler (a Kor-3 project holds
// none) has no state word of the drive's motion to read. The drive reports
// the motion of each of its motion objects by their CommandInProgress flag,
// which the project's homes, indexes, jogs, gearing and torque mode hold:
// the flags stand for the state word of profiler 0, by its kinds of motion
// (homing 1, an index 2 and a jog 3 with their numbers, no motion 4,
// gearing 7, torque mode 9). The rows, from the first motion row on: the
// homes' flag (once for all homes), gearing's, torque mode's, each jog's,
// then one row for each index number (0 to 254), filled for the indexes the
// project holds, also those added while it is open.
const CalcPublisherItem kHomeMotionRow = {0, 1, 1, 6, 32000, kFamily, {0x5013, 0x2557, 0, 0, 0}};
const CalcPublisherItem kGearMotionRow = {0, 1, 1, 6, 32000, kFamily, {0x5039, 0x2557, 0, 0, 0}};
const CalcPublisherItem kTorqueMotionRow = {0, 1, 1, 6, 32000, kFamily, {0x518A, 0x2557, 0, 0, 0}};
const CalcPublisherItem kJogMotionRow = {0, 1, 1, 6, 32000, kFamily, {0x501D, 0xACFF, 0x2557, 0, 0}};
const CalcPublisherItem kIndexMotionRow = {0, 1, 1, 6, 32000, kFamily, {0x5007, 0x80FF, 0x2557, 0, 0}};
// The rows for homes, gearing and torque mode, in that order; the jog rows start right behind
// them.
constexpr int kObjectMotionRows = 3;
// 255 rows for the index numbers 0 to 254, the same upper bound as 0xFE in the instance loops.
constexpr int kIndexNumbers = 0xFF;
const RegistryIdType kIndexTableSize[5] = {0x5007, 0x2015, 0, 0, 0};
constexpr UINT kHoming = 1, kIndexing = 2, kJogging = 3, kNoMotion = 4, kGearing = 7, kTorqueMode = 9;

// Puts the kind above the low ten bits and the number into them: index 5 gives (2 << 10) | 5 =
// 2053.
UINT MotionWord(UINT kind, int number = 0) { return (kind << 10) | (static_cast<UINT>(number) & 0x3FF); }

}  // namespace

calcOnlineKor3::calcOnlineKor3() { m_strClassName = "calcOnlineKor3"; }

calcOnlineKor3::~calcOnlineKor3() = default;

// Returns the instance numbers below the count that really exist, in ascending order: a count of 4
// with instance 2 absent gives 0, 1, 3. An unreadable count gives an empty list.
std::vector<int> calcOnlineKor3::_Instances(const RegistryIdType* countAddress, const RegistryIdType* templ) {
    std::vector<int> found;
    TqlVariant v;
    if (!_Read(countAddress, v, ATTR_cvxValue)) return found;
    const int count = static_cast<int>(v);
    // Instance numbers live in one byte of the address.
    for (int n = 0; n < count && n <= 0xFE; ++n) {
        RegistryIdType converted[5] = {};
        if (m_pIRegistry->ConvertInstance(templ, converted, static_cast<unsigned short>(n)) == S_OK)
            found.push_back(n);
    }
    return found;
}

// Acquires one publisher per listed instance into consecutive rows. The row follows the position
// in the list, not the instance number: instances 0 and 2 from row 20 on land in rows 20 and 21.
void calcOnlineKor3::_AquireInstanceRows(const CalcPublisherItem& templ, const std::vector<int>& instances,
                                         int firstRow) {
    const size_t size = static_cast<size_t>(firstRow) + instances.size();
    // The arrays only grow here, and new entries start as null, which marks a row as not yet
    // filled.
    if (m_apDataPublishers.size() < size) {
        m_apDataPublishers.resize(size, nullptr);
        m_abSubscribed.resize(size, 0);
    }
    for (size_t i = 0; i < instances.size(); ++i) {
        // A one-row table with its end marker, the form that _AquireMorePublishers takes.
        // m_nInstance is set just before each call and returned to 0 after the loop.
        CalcPublisherItem rows[2] = {templ, {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}};
        rows[0].index = firstRow + static_cast<int>(i);
        m_nInstance = static_cast<unsigned short>(instances[i]);
        _AquireMorePublishers(rows);
    }
    m_nInstance = 0;
}

// Unlike _Instances this asks for every number from 0 to 254, so it needs no count address.
std::vector<int> calcOnlineKor3::_HeldInstances(const RegistryIdType* templ) {
    std::vector<int> found;
    for (int n = 0; n <= 0xFE; ++n) {
        RegistryIdType converted[5] = {};
        if (m_pIRegistry->ConvertInstance(templ, converted, static_cast<unsigned short>(n)) == S_OK)
            found.push_back(n);
    }
    return found;
}

// Uses only the registry passed in and no state of the object. It stops at the first task instance
// found; a count without any existing instance gives false.
bool calcOnlineKor3::DescribesProgramTaskState(IRegistry* registry) {
    if (!registry) return false;
    TqlVariant v;
    int64_t count = 0;
    if (FAILED(registry->GetAttribute(kTaskCount, ATTR_cvxValue, v)) || !VariantToInt64(v, count)) return false;
    for (int64_t n = 0; n < count && n <= 0xFE; ++n) {
        RegistryIdType converted[5] = {};
        if (registry->ConvertInstance(kTaskRow.address, converted, static_cast<unsigned short>(n)) == S_OK) return true;
    }
    return false;
}

// Lays out the rows in blocks: fixed, tasks, profilers and, only if there is no profiler, homes,
// gearing, torque mode, jogs and indexes. With 2 tasks and no profiler the motion rows start at
// kFixedRows + 2 and the jogs at kFixedRows + 5.
void calcOnlineKor3::_FirstTimeInit() {
    if (!m_pIRegistry) return;
    m_aTasks = _Instances(kTaskCount, kTaskRow.address);
    m_aProfilers = _Instances(kProfilerCount, kProfilerRow.address);
    _AquirePublishers(kTable);
    m_nFirstTaskRow = kFixedRows;
    _AquireInstanceRows(kTaskRow, m_aTasks, m_nFirstTaskRow);
    m_nFirstProfilerRow = kFixedRows + static_cast<int>(m_aTasks.size());
    _AquireInstanceRows(kProfilerRow, m_aProfilers, m_nFirstProfilerRow);
    m_aJogs.clear();
    // A project with profilers keeps this -1, which turns off _FollowTheIndexes and the motion
    // flags in _InvokeSpecial.
    m_nFirstMotionRow = -1;
    // No table has the size -1, so the first call of _FollowTheIndexes doesn't take its early
    // return.
    m_nIndexTableSize = -1;
    if (!m_aProfilers.empty()) return;
    m_aJogs = _HeldInstances(kJogMotionRow.address);
    m_nFirstMotionRow = m_nFirstProfilerRow;
    // These three addresses have no instance id, so each takes a single row, under instance 0.
    const std::vector<int> once{0};
    _AquireInstanceRows(kHomeMotionRow, once, m_nFirstMotionRow);
    _AquireInstanceRows(kGearMotionRow, once, m_nFirstMotionRow + 1);
    _AquireInstanceRows(kTorqueMotionRow, once, m_nFirstMotionRow + 2);
    _AquireInstanceRows(kJogMotionRow, m_aJogs, m_nFirstMotionRow + kObjectMotionRows);
    // Every index number has its row from now on: the rows of indexes added
    // later are filled in place, and the array is never resized while the
    // status bar's readings of other threads look into it.
    const size_t size = static_cast<size_t>(m_nFirstMotionRow + kObjectMotionRows) + m_aJogs.size() + kIndexNumbers;
    if (m_apDataPublishers.size() < size) {
        m_apDataPublishers.resize(size, nullptr);
        m_abSubscribed.resize(size, 0);
    }
    _FollowTheIndexes();
}

// Fills rows for indexes added since the last call. It runs with every _InvokeSpecial, so the
// table size serves as a cheap test: all 255 numbers are tried only after the size has changed,
// and an unreadable size counts as 0.
void calcOnlineKor3::_FollowTheIndexes() {
    if (m_nFirstMotionRow < 0 || !m_pIRegistry) return;
    TqlVariant v;
    int64_t size = 0;
    if (FAILED(m_pIRegistry->GetAttribute(kIndexTableSize, ATTR_cvxValue, v)) || !VariantToInt64(v, size)) size = 0;
    if (size == m_nIndexTableSize) return;
    m_nIndexTableSize = size;
    const int firstIndex = m_nFirstMotionRow + kObjectMotionRows + static_cast<int>(m_aJogs.size());
    for (int n = 0; n < kIndexNumbers; ++n) {
        const auto row = static_cast<size_t>(firstIndex + n);
        // A filled row is kept as it is, so nothing is acquired twice, and the bound guards
        // against an array that lacks the reserved rows.
        if (row >= m_apDataPublishers.size() || m_apDataPublishers[row]) continue;
        RegistryIdType converted[5] = {};
        if (m_pIRegistry->ConvertInstance(kIndexMotionRow.address, converted, static_cast<unsigned short>(n)) != S_OK)
            continue;
        CalcPublisherItem rows[2] = {kIndexMotionRow, {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}}};
        // The row offset is the index number itself, which lets _MotionOfTheObjects report the
        // number without a list of indexes.
        rows[0].index = firstIndex + n;
        m_nInstance = static_cast<unsigned short>(n);
        _AquireMorePublishers(rows);
    }
    m_nInstance = 0;
}

// Returns one motion word even if several flags are set; the first match wins: homing, the lowest
// index number, jogs, gearing, torque mode. A flag that can't be read counts as no motion.
UINT calcOnlineKor3::_MotionOfTheObjects() {
    const auto inProgress = [this](int row) {
        int flag = 0;
        return _Read(static_cast<unsigned>(row), flag, ATTR_cvxValue) && flag != 0;
    };
    if (inProgress(m_nFirstMotionRow)) return MotionWord(kHoming);
    const int firstJog = m_nFirstMotionRow + kObjectMotionRows;
    const int firstIndex = firstJog + static_cast<int>(m_aJogs.size());
    for (int n = 0; n < kIndexNumbers; ++n)
        if (inProgress(firstIndex + n)) return MotionWord(kIndexing, n);
    for (size_t i = 0; i < m_aJogs.size(); ++i)
        if (inProgress(firstJog + static_cast<int>(i))) return MotionWord(kJogging, m_aJogs[i]);
    if (inProgress(m_nFirstMotionRow + 1)) return MotionWord(kGearing);
    if (inProgress(m_nFirstMotionRow + 2)) return MotionWord(kTorqueMode);
    return MotionWord(kNoMotion);
}

int calcOnlineKor3::Invoke() {
    // The container is tested first, so _EnterInvoke isn't called on that return and no
    // _ExitInvoke is owed. Once inside, the run must reach _ExitInvoke below.
    if (!m_pUApp || _EnterInvoke()) return 0;  // true: another run is inside
    if (!m_pPublisherTable) _FirstTimeInit();
    // Taken before both refreshes, so that ReadOnlineState also notices a change that comes from
    // the display override alone.
    const UINT old = GetOnlineStatus();
    ReadDisplayOnline();
    ReadOnlineState(old);
    int enabled = 0;
    _Read(7, enabled, ATTR_cvxValue);
    m_pUApp->SetDriveEnableStatus(enabled);
    if (m_fOnlineStatus.load() == 1) {
        int report = 0;
        // The fault report opens a dialog: it goes to the GUI thread (where
        // a report that finds the dialog open is absorbed). The run goes on,
        // so the feedhold and the status line stay current meanwhile.
        if ((_Read(1, report, ATTR_cvxValue) && report == 1) || (_Read(2, report, ATTR_cvxValue) && report == 1))
            m_pUApp->PostCommand(kCmdFaultReport);
    }
    int feedhold = 0;
    if (_Read(8, feedhold, ATTR_cvxValue) && m_pFamily) m_pFamily->SetFeedholdStatus(feedhold);
    _InvokeSpecial();
    _ExitInvoke();
    return 1;
}

void calcOnlineKor3::_InvokeSpecial() {
    // Row 9 carries the metrics blob. Its publisher may be absent, hence the tests before it is
    // used directly.
    if (m_apDataPublishers.size() > 9 && m_apDataPublishers[9]) {
        TqlVariant v;
        if (m_apDataPublishers[9]->GetAttribute(static_cast<IDataSubscriber*>(nullptr), ATTR_cvxValue, v) == S_OK &&
            v.vt == (VT_ARRAY | VT_UI1)) {
            CByteArray blob;
            v.Get(blob);
            if (blob.size() >= 12) {
                // The blob comes in 16-bit units with their bytes swapped.
                for (size_t i = 0; i + 1 < 12; i += 2) std::swap(blob[i], blob[i + 1]);
                // After the swap the high byte stands first: bytes 34 12 arrive, become 12 34 and
                // are read as 0x1234. The stamp joins two such words, so 0x0001 and 0x0002 give
                // 65538.
                auto word = [&blob](size_t at) { return static_cast<uint16_t>((blob[at] << 8) | blob[at + 1]); };
                const uint32_t stamp = (static_cast<uint32_t>(word(0)) << 16) | word(2);
                // The cast to a signed 16-bit type lets the margins be negative: 0xFFFF is read as
                // -1.
                const auto limit = static_cast<int16_t>(word(6));
                const auto average = static_cast<int16_t>(word(8));
                const auto peak = static_cast<int16_t>(word(10));
                tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(2), "*** BLOB 2 *** -Axis.UserMetrics-");
                tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(2), "  Time Stamp = %d", static_cast<int>(stamp));
                tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(2), "  Margin Lim = %d", limit);
                tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(2), "  Margin Avg = %d", average);
                tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(2), "  Margin Peak= %d", peak);
                // Row 10 keeps the lowest positive limit seen: with 500 stored, 300 replaces it
                // and a later 400 is ignored. The other three rows are written on every run.
                if (limit > 0 && limit < m_nMarginLimit.load()) {
                    m_nMarginLimit = limit;
                    _Write(10, static_cast<short>(limit), ATTR_cvxValue);
                }
                _Write(11, static_cast<short>(average), ATTR_cvxValue);
                _Write(12, static_cast<short>(peak), ATTR_cvxValue);
                _Write(13, static_cast<unsigned int>(stamp), ATTR_cvxValue);
            }
        }
    }
    int active = 0;
    // Counts changes, not runs, so a reader can notice a change by comparing the counter with the
    // value it saw before.
    if (_Read(15, active, ATTR_cvxValue) && active != m_nProgramsActive.load()) {
        m_nProgramsActive = active;
        ++m_nProgramsActiveChanges;
    }
    if (!m_pFamily) return;
    // Each state is passed on under its position in the list: tasks 0 and 2 are reported as 0 and
    // 1. A failed read reports state 0, so an old state doesn't linger.
    for (size_t i = 0; i < m_aTasks.size(); ++i) {
        unsigned int state = 0;
        if (!_Read(static_cast<unsigned>(m_nFirstTaskRow + static_cast<int>(i)), state, ATTR_cvxValue)) state = 0;
        m_pFamily->SetGlobalWhereAmI(state, static_cast<int>(i));
    }
    for (size_t i = 0; i < m_aProfilers.size(); ++i) {
        unsigned int state = 0;
        if (!_Read(static_cast<unsigned>(m_nFirstProfilerRow + static_cast<int>(i)), state, ATTR_cvxValue)) state = 0;
        m_pFamily->SetMotionState(state, static_cast<int>(i));
    }
    // Reached only by projects without profilers, so slot 0 hasn't been written by the loop above.
    // The index rows are brought up to date first, so that a newly added index is already
    // included.
    if (m_nFirstMotionRow >= 0) {
        _FollowTheIndexes();
        m_pFamily->SetMotionState(_MotionOfTheObjects(), 0);
    }
}

// Returns the row layout to its state before _FirstTimeInit, so no row number of the old registry
// remains in use.
void calcOnlineKor3::_ReleaseAdditional() {
    m_aTasks.clear();
    m_aProfilers.clear();
    m_aJogs.clear();
    m_nFirstMotionRow = -1;
    m_nIndexTableSize = -1;
    m_nFirstTaskRow = m_nFirstProfilerRow = kFixedRows;
    // With -1 stored, the next reading of 0 or 1 counts as a change.
    m_nProgramsActive = -1;
}

void calcOnlineKor3::ReleaseRegistry() {
    // The lists are dropped before the base class releases the registry, while both pointers
    // tested here are still in place.
    if (m_pPublisherTable && m_pIRegistry) _ReleaseAdditional();
    KorBaseCalculationObject::ReleaseRegistry();
}

// Joins value and units, with the decimals taken from a second row. Value and digits start at 0,
// so there is always a text to show.
std::string calcOnlineKor3::_ValueText(unsigned valueRow, unsigned digitsRow) {
    double value = 0;
    int digits = 0;
    std::string units;
    _Read(valueRow, value, ATTR_cvxValue);
    _Read(digitsRow, digits, ATTR_cvxValue);
    // A negative count would turn into a large number in the unsigned cast below, and printf would
    // ignore it as a precision.
    if (digits < 0) digits = 0;
    value = ConvertWithLSBDigits(value, static_cast<unsigned short>(digits));
    _Read(valueRow, units, ATTR_UnitString);
    units = plat::TrimRight(units);
    char text[128];
    // The # flag keeps the decimal point even without decimals: 5 with 0 digits prints as "5."
    // before the units. Text beyond 127 characters is cut.
    std::snprintf(text, sizeof text, "%#.*f %s", digits, value, units.c_str());
    return text;
}
