/*
 * Follows drive values for online pages and shows many of them as lamps. Each class gives
 * CalcOnlineLamps a row table and a colour list; SetPollingEnable acquires the rows, a reported
 * change is posted, and the posted Changed reads the value again and repaints its lamp. Classes
 * with an empty colour list have no lamps, and CalcOnlineError tells its owner instead.
 * CalcObjectDriveIO differs: it builds its single row from m_nKind and spreads the bits of one
 * word over its lamps.
 */
#include "projmodel/diag/CalcOnlineIndicators.h"

#include "projmodel/diag/PublisherRows.h"
#include "viewkit/ILed.h"

using diag::kGreen;
using diag::kGrey;
using diag::kRed;

namespace {

using diag::kEndRow;

// In the lamp tables the row index is also the lamp slot and the position in the class's colour
// list, so rows and colours must be kept in the same order.
const CalcPublisherItem kCam[] = {diag::PolledRow(0, 32, 0x3FF, 0x508F, 0x211A), kEndRow};
const CalcPublisherItem kCyclic[] = {diag::PolledRow(0, 32, 0x3FF, 0x50BA, 0xA6FF, 0x23F6), diag::PolledRow(1, 32, 0x3FF, 0x50BA, 0xA6FF, 0x23F8),
                                     diag::PolledRow(2, 32, 0x3FF, 0x50BA, 0xA6FF, 0x23FC), kEndRow};
const CalcPublisherItem kServo[] = {diag::PolledRow(0, 32, 0x3FF, 0x50B8, 0xA5FF, 0x23F6), diag::PolledRow(1, 32, 0x3FF, 0x50B8, 0xA5FF, 0x23F8),
                                    diag::PolledRow(2, 32, 0x3FF, 0x50B8, 0xA5FF, 0x23FC), kEndRow};
const CalcPublisherItem kDualLoop[] = {diag::PolledRow(0, 0, 0x83, 0x50BE, 0x243C), kEndRow};
const CalcPublisherItem kPid[] = {diag::PolledRow(0, 36, 0x4, 0x50BF, 0x244D), diag::PolledRow(1, 36, 0x4, 0x5045, 0x2228),
                                  diag::PolledRow(2, 36, 0x4, 0x50BF, 0x245C), diag::PolledRow(3, 36, 0x4, 0x50BF, 0x2457), kEndRow};
// Six rows for the six colours given in CalcOnlineTorqueMode's constructor; a row added here needs
// a colour there to get a lamp.
const CalcPublisherItem kTorque[] = {diag::PolledRow(0, 0, 0x83, 0x518A, 0x205B), diag::PolledRow(1, 0, 0x83, 0x5006, 0x205D),
                                     diag::PolledRow(2, 0, 0x83, 0x5006, 0x2035), diag::PolledRow(3, 0, 0x83, 0x5006, 0x205C),
                                     diag::PolledRow(4, 33, 0x83, 0x518A, 0x205E), diag::PolledRow(5, 0, 0x83, 0x5006, 0x205A), kEndRow};
// VirtualMaster.PosnCmdInCounts, and its Initiate, which the drive clears
// when the master has gone its distance: the page's Initiate box follows the
// drive while the page is online.
const CalcPublisherItem kVirtual[] = {diag::PolledRow(0, 33, 0x3FF, 0x50BD, 0x2410),
                                      diag::PolledRow(1, 0, 0x3FF, 0x50BD, 0x200A), kEndRow};
// Index.<instance>.Initiate.
const CalcPublisherItem kIndexCommand[] = {diag::PolledRow(0, 0, 0x3FF, 0x5007, 0x80FF, 0x200A), kEndRow};
// Home.<instance>.Initiate.
const CalcPublisherItem kHomeCommand[] = {diag::PolledRow(0, 0, 0x3FF, 0x5013, 0x88FF, 0x200A), kEndRow};
const CalcPublisherItem kSlotErrors[] = {diag::PolledRow(0, 18, 0x4, 0x5064, 0x223A), diag::PolledRow(1, 18, 0x4, 0x5065, 0x223A),
                                         diag::PolledRow(2, 18, 0x4, 0x5066, 0x223A), kEndRow};

}  // namespace

// ---- the common machinery ----

CalcOnlineLamps::CalcOnlineLamps(const CalcPublisherItem* table, std::vector<COLORREF> colours, const char* className)
    : m_table(table), m_colours(std::move(colours)), m_leds(m_colours.size(), nullptr) {
    if (className) m_strClassName = className;
    // A lamp shows the drive's state: polled into the device's value, as
    // some (the torque limit's and the PID loop's enables) show settings the
    // project also keeps, whose own value a poll must never replace. The
    // objects without lamps poll the values their pages read.
    if (!m_colours.empty()) m_eTableAttribute = kLampValue;
}

CalcOnlineLamps::~CalcOnlineLamps() { _ReleasePublishers(); }

// The result becomes m_acquired. An override that returns false leaves the object unacquired, so
// the next enable tries again.
bool CalcOnlineLamps::Acquire() {
    _AquirePublishers(m_table);
    return true;
}

// Enabling twice acquires once, and any value other than 1 releases.
void CalcOnlineLamps::SetPollingEnable(BOOL enable) {
    if (enable == 1) {
        if (!m_acquired) m_acquired = Acquire();
    } else if (m_acquired) {
        _ReleasePublishers();
        m_acquired = false;
    }
    // This comes after m_acquired is updated: on release each lamp then turns grey instead of
    // keeping its last colour.
    Repaint();
}

int CalcOnlineLamps::Invoke() {
    if (_EnterInvoke()) return 0;
    if (AcquiresInInvoke() && !m_acquired) m_acquired = Acquire();
    _ExitInvoke();
    return 1;
}

// A cookie counts only if it names a lamp slot, so with an empty colour list this version accepts
// none.
bool CalcOnlineLamps::Drives(ULONG cookie) const { return cookie < m_leds.size(); }

void CalcOnlineLamps::Changed(ULONG cookie) {
    if (cookie < m_leds.size()) RepaintSlot(cookie);
}

HRESULT CalcOnlineLamps::OnAttributeChange(AttributeIdEnum, ULONG cookie) {
    if (!Drives(cookie)) return E_FAIL;
    // Only the cookie is carried over, not the value. The repaint reads the value when it runs, so
    // several quick changes end on the latest one.
    m_post.Post([this, cookie] { Changed(cookie); });
    return S_OK;
}

// The lamp is painted at once, so one bound while polling is on need not wait for the next change.
// A null led empties the slot; a slot outside the colour list is ignored.
void CalcOnlineLamps::SetSlot(size_t slot, ILed* led) {
    if (slot >= m_leds.size()) return;
    m_leds[slot] = led;
    RepaintSlot(slot);
}

void CalcOnlineLamps::Repaint() {
    for (size_t i = 0; i < m_leds.size(); ++i) RepaintSlot(i);
}

void CalcOnlineLamps::RepaintSlot(size_t slot) {
    ILed* led = slot < m_leds.size() ? m_leds[slot] : nullptr;
    if (!led) return;
    short value = 0;
    // Unacquired or unreadable rows count as 0, so a lamp never shows a state that was not read.
    if (!m_acquired || !_Read(static_cast<unsigned>(slot), value, kLampValue)) value = 0;
    // Exactly 1 lights the lamp. In a {kGreen, kRed} class slot 1 turns red at 1 and grey at 0, 2
    // or any other value.
    led->SetOnColor(value == 1 ? m_colours[slot] : kGrey);
    led->SetOffColor(kGrey);
}

// ---- the classes ----

CalcOnlineCam::CalcOnlineCam() : CalcOnlineLamps(kCam, {kGreen}, "CalcOnlineCam") {}
CalcOnlineCyclicProgram::CalcOnlineCyclicProgram() : CalcOnlineLamps(kCyclic, {kGreen, kRed}, nullptr) {}
CalcOnlineServoProgram::CalcOnlineServoProgram() : CalcOnlineLamps(kServo, {kGreen, kRed}, nullptr) {}
CalcOnlineDualLoop::CalcOnlineDualLoop() : CalcOnlineLamps(kDualLoop, {kRed}, nullptr) {}
CalcOnlineXol4PID::CalcOnlineXol4PID() : CalcOnlineLamps(kPid, {kRed, kRed, kRed, kRed}, nullptr) {}
CalcOnlineTorqueMode::CalcOnlineTorqueMode()
    : CalcOnlineLamps(kTorque, {kGreen, kRed, kGreen, kRed, kRed, kRed}, nullptr) {}
CalcOnlineVirtual::CalcOnlineVirtual() : CalcOnlineLamps(kVirtual, {}, "CalcOnlineVirtual") {}
CalcOnlineIndex::CalcOnlineIndex() : CalcOnlineIndex(kIndexCommand, "CalcOnlineIndex") {}
// Lets CalcOnlineHome reuse this class with its own table and name.
CalcOnlineIndex::CalcOnlineIndex(const CalcPublisherItem* table, const char* className)
    : CalcOnlineLamps(table, {}, className) {}
CalcOnlineHome::CalcOnlineHome() : CalcOnlineIndex(kHomeCommand, "CalcOnlineHome") {}
CalcOnlineError::CalcOnlineError() : CalcOnlineLamps(kSlotErrors, {}, "CalcOnlineError") {}

// The slot is not passed on, so the owner learns only that one of the three error rows changed.
void CalcOnlineError::Changed(ULONG) {
    if (m_owner) m_owner();
}

// There is no fixed table because Acquire fills m_row. The 33 colours set the number of slots and
// make the base constructor choose kLampValue, the attribute Repaint reads.
CalcObjectDriveIO::CalcObjectDriveIO()
    : CalcOnlineLamps(nullptr, std::vector<COLORREF>(33, kGreen), "CalcObjectDriveIO") {}

// m_nKind must be set before polling is enabled; an unknown kind returns false and stays
// unacquired. Kinds 3 and 6, 4 and 7, 5 and 8 follow the same object and differ only in how many
// lines SetControl accepts.
bool CalcObjectDriveIO::Acquire() {
    RegistryIdType object = 0;
    switch (m_nKind) {
    case 1: object = 0x5041; break;
    case 2: object = 0x5046; break;
    case 3: case 6: object = 0x5064; break;
    case 4: case 7: object = 0x5065; break;
    case 5: case 8: object = 0x5066; break;
    default: return false;
    }
    m_row[0] = diag::PolledRow(0, 18, 0x4, object, 0x2233);
    m_row[1] = kEndRow;
    _AquirePublishers(m_row);
    return true;
}

void CalcObjectDriveIO::SetControl(int line, ILed* led) {
    if (line < 0 || line >= 33) return;
    int last = 32;
    switch (m_nKind) {
    case 1: last = 6; break;
    case 2: last = 5; break;
    case 3: case 4: case 5: last = 7; break;
    case 6: case 7: case 8: last = 31; break;
    default: break;
    }
    if (line > last) return;
    m_leds[static_cast<size_t>(line)] = led;
    Repaint();
}

void CalcObjectDriveIO::Reset() {
    // Polling stops first, while the registry and lamps are still known, so the rows are released
    // and the lamps turn grey before their pointers are forgotten.
    SetPollingEnable(FALSE);
    m_nKind = 0;
    m_pIRegistry = nullptr;
    std::fill(m_leds.begin(), m_leds.end(), nullptr);
}

void CalcObjectDriveIO::Repaint() {
    unsigned int word = 0;
    if (!m_acquired || m_nKind < 1 || m_nKind > 8 || !_Read(0u, word, kLampValue)) word = 0;
    for (size_t i = 0; i < m_leds.size(); ++i) {
        ILed* led = m_leds[i];
        if (!led) continue;
        // Bit i drives lamp i: a word of 5 lights lamps 0 and 2. Slot 32 has no bit and stays
        // grey, and the i < 32 test also prevents an undefined shift by the full width of the
        // word.
        led->SetOnColor(i < 32 && (word >> i) & 1u ? kGreen : kGrey);
        led->SetOffColor(kGrey);
        led->SetBlink(FALSE, 1000);
    }
}
