/*
 * Runs a graph page's data capture from arming the drive to the finished plot and log. Settings
 * and commands pass through registry items under kGraphObject; _WriteMyAttribute and
 * _ReadMyAttribute move them to and from the drive. OnButtonPlot uploads pages into m_raw, turns
 * them into m_scaled, then writes the CSV log and fills the chart, so each step relies on the one
 * before it. m_nCycleState and m_bAutoCycle tie the buttons to a one-second timer that repeats
 * run, wait and plot. Registry notifications arrive on another thread and are posted to the GUI
 * thread, where the page and the timer map are used.
 */
#include "projmodel/diag/vmGraphBase.h"

#include "projmodel/ZentarVariables.h"

#include "corelib/IDataPublisher.h"
#include "corelib/IDataSubscriber.h"
#include "corelib/IPublisherHold.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"
#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/UApp3GraphBase.h"
#include "trace/MessageBoxes.h"
#include "viewkit/editors/SvcChart.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

namespace {

constexpr const char kGraphLogFileName[] = "CaldxGraphData.csv";

// Each open document writes a log file of its own: the first
// "CaldxGraphData.csv", others "CaldxGraphData-2.csv" and so on; a number is
// free again once the document's last graph page has gone.
struct GraphLogClaim {
    // The number in the file name; it stays fixed while the claim exists, so pages of one document
    // share one log file.
    int number;
    // Pages of the document that still hold the claim; the entry is erased when this drops to
    // zero.
    int pages;
};
// Guards the claims map; both ClaimGraphLog and ReleaseGraphLog take it before they touch the map.
std::mutex g_graphLogLock;
std::map<const void*, GraphLogClaim>& GraphLogClaims() {
    static std::map<const void*, GraphLogClaim> claims;
    return claims;
}

// Returns the document's number and counts one more page on it. Each call needs one
// ReleaseGraphLog with the same pointer, or the number stays taken.
int ClaimGraphLog(const void* document) {
    std::lock_guard<std::mutex> lock(g_graphLogLock);
    auto& claims = GraphLogClaims();
    auto it = claims.find(document);
    if (it != claims.end()) {
        ++it->second.pages;
        return it->second.number;
    }
    // Looks for the lowest free number: the scan starts again after each step because the map is
    // ordered by document, not by number. With 1 and 3 in use, 1 is found taken, 2 is not, and 2
    // is claimed.
    int number = 1;
    for (bool taken = true; taken; ) {
        taken = false;
        for (const auto& c : claims)
            if (c.second.number == number) taken = true;
        if (taken) ++number;
    }
    claims[document] = {number, 1};
    return number;
}

// An unknown document is ignored. The count is lowered first, so the last page's release erases
// the entry and frees its number.
void ReleaseGraphLog(const void* document) {
    std::lock_guard<std::mutex> lock(g_graphLogLock);
    auto& claims = GraphLogClaims();
    auto it = claims.find(document);
    if (it != claims.end() && --it->second.pages <= 0) claims.erase(it);
}

// Number 1 gets the plain name, and 2 gives "CaldxGraphData-2.csv".
std::string GraphLogName(int number) {
    if (number <= 1) return kGraphLogFileName;
    return "CaldxGraphData-" + std::to_string(number) + ".csv";
}

// One CSV field, quoted as RFC 4180 says where it must be.
std::string CsvField(const std::string& text) { return ZentarVariables::CsvField(text); }
constexpr const char kGraphPollingCaller[] = "Graphing";

// printf into a string.
std::string GraphFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a stack buffer first and falls back to the heap for long text. A formatting error
// gives an empty string.
std::string GraphFormat(const char* fmt, ...) {
    char small[512];
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n < 0) return {};
    // The count n leaves out the terminating zero, so 511 characters still fit the 512-byte buffer
    // and 512 do not.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf used up the argument list, so it has to be started again for the second
    // pass. The extra byte in out takes the terminating zero and is cut off afterwards.
    va_start(args, fmt);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    va_end(args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The pages whose timers run, by timer id; used only on the GUI thread.
std::map<UINT, vmGraphBase*>& GraphTimerMap() {
    static std::map<UINT, vmGraphBase*> map;
    return map;
}

// Taken from the steady clock, so a change of the system time cannot shorten or stretch a wait.
// The value is fit for measuring differences, not for showing a time of day.
unsigned long long GraphNowMs() {
    using namespace std::chrono;
    return static_cast<unsigned long long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Receives the capture state from the registry. The registry calls it on its
// polling thread: the change is handed to the GUI thread as a posted call and
// the page is touched only there, and only while it still exists.
class vmGraphBase::XDataSubscriberCls final : public IDataSubscriber {
public:
    // The owner pointer sits in a shared cell. Posted calls keep their own reference to the cell,
    // so it outlives this object; the destructor empties it, and a call still in the queue then
    // finds null and does nothing.
    explicit XDataSubscriberCls(vmGraphBase* owner) : m_alive(std::make_shared<vmGraphBase*>(owner)) {}
    ~XDataSubscriberCls() { *m_alive = nullptr; }
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IDataSubscriber) {
            *out = static_cast<IDataSubscriber*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // No reference counting: the page creates this object and deletes it in its own destructor, so
    // Release must not free anything.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override {
        // The lambda captures the cell and not this, because the subscriber may be deleted before
        // the queued call runs.
        std::shared_ptr<vmGraphBase*> alive = m_alive;
        auto deliver = [alive, attribute, cookie]() {
            if (vmGraphBase* page = *alive) page->_OnAttributeChange(attribute, static_cast<DWORD>(cookie));
        };
        // Without a Qt application there is no event loop to post to, and the change is dropped
        // while S_OK is still returned.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
        return S_OK;
    }
    HRESULT OnClose(ULONG cookie) override {
        std::shared_ptr<vmGraphBase*> alive = m_alive;
        auto deliver = [alive, cookie]() {
            if (vmGraphBase* page = *alive) page->_OnClose(static_cast<DWORD>(cookie));
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, deliver, Qt::QueuedConnection);
        return S_OK;
    }

private:
    std::shared_ptr<vmGraphBase*> m_alive;
};

vmGraphBase::vmGraphBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : BaseViewManager(dialogId, node, view, resources), m_pSubscriber(new XDataSubscriberCls(this)) {
    // Each user has a log of their own, in a folder only they can enter, and
    // each document a file of its own there.
    m_pLogDocument = GetpUApp() ? static_cast<const void*>(GetpUApp()) : static_cast<const void*>(this);
    // The key kept in m_pLogDocument is the one the destructor releases. A page without an
    // application object uses its own address and so gets a number of its own.
    m_strLogFileName = plat::PrivateLogFolder() + GraphLogName(ClaimGraphLog(m_pLogDocument));
}

// The trigger state must be let go of before the subscriber is deleted, because unsubscribing
// passes m_pSubscriber to the publisher. The timer is stopped first so that no tick can find this
// page in the map.
vmGraphBase::~vmGraphBase() {
    ReleaseGraphLog(m_pLogDocument);
    _KillOurTimer();
    _LetGoOfTriggerState();
    delete m_pSubscriber;
}

// --- registry access ---------------------------------------------------------

BOOL vmGraphBase::_GetMyAttribute(RegistryIdType item, AttributeIdEnum attr, TqlVariant& value) {
    // Reads what the registry holds for an item below kGraphObject; _ReadMyAttribute is the call
    // that asks for a direct read. FALSE also covers a page without a registry.
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return FALSE;
    const RegistryIdType path[6] = {kGraphObject, item, 0, 0, 0, 0};
    return SUCCEEDED(reg->GetAttribute(path, attr, value));
}

BOOL vmGraphBase::_SetMyAttribute(RegistryIdType item, AttributeIdEnum attr, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (!reg) return FALSE;
    RegistryIdType path[6] = {kGraphObject, item, 0, 0, 0, 0};
    return SUCCEEDED(reg->SetAttribute(path, attr, value));
}

// The fallback is returned both when the item cannot be read and when its value does not convert
// to a number, so callers cannot tell the two apart.
long vmGraphBase::ItemLong(RegistryIdType item, long fallback) {
    TqlVariant v;
    if (!_GetMyAttribute(item, ATTR_cvxValue, v)) return fallback;
    return tqlv::ToLong(v, fallback);
}

// Stores the value in the registry and ignores a refusal. To send it on to the drive, call
// _WriteMyAttribute afterwards, which picks the stored value up again.
void vmGraphBase::SetItemLocal(RegistryIdType item, const TqlVariant& value) {
    TqlVariant v(value);
    _SetMyAttribute(item, ATTR_cvxValue, v);
}

// The value read is not handed back: on TRUE the caller fetches it with _GetMyAttribute, as
// _LoadBuffer does. On failure the user has already been told, with the item's user address in the
// message, so callers just stop.
BOOL vmGraphBase::_ReadMyAttribute(RegistryIdType item) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType path[6] = {kGraphObject, item, 0, 0, 0, 0};
    TqlVariant value;
    if (reg && SUCCEEDED(reg->ReadDirect(path, value, static_cast<OnlineValueStorageEnum>(ATTR_cvxValue), 1)))
        return TRUE;
    TqlVariant addr;
    _GetMyAttribute(item, ATTR_cvxUserAddr, addr);
    const std::string text = "Internal Error: Failed to read from drive " + addr.GetText();
    OkBox(text.c_str(), 0);
    return FALSE;
}

// Sends the value the registry holds at this moment, so SetItemLocal has to come first. A missing
// registry, an unreadable item and a failed transfer all end in the same message and FALSE.
BOOL vmGraphBase::_WriteMyAttribute(RegistryIdType item) {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType path[6] = {kGraphObject, item, 0, 0, 0, 0};
    TqlVariant value;
    if (reg && _GetMyAttribute(item, ATTR_cvxValue, value) && SUCCEEDED(reg->WriteDirect(path, value, 1)))
        return TRUE;
    TqlVariant addr;
    _GetMyAttribute(item, ATTR_cvxUserAddr, addr);
    const std::string text = "Internal Error: Failed to write from drive " + addr.GetText();
    OkBox(text.c_str(), 0);
    return FALSE;
}

// Answers for buttons that hold no value. Attribute 12325 gets the control's number plus 0x50000,
// the same sum TextControl gives for ATTR_HelpId; attributes not listed get 0.
int vmGraphBase::_GetAttributeCommonButton(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    if (attr == static_cast<AttributeIdEnum>(0x3000))
        value = TqlVariant(7);
    else if (attr == static_cast<AttributeIdEnum>(12325))
        value = TqlVariant(static_cast<int>(control + 0x50000));
    else
        value = TqlVariant(0);
    return 1;
}

// --- the controls every family's graph page has ---------------------------------

long vmGraphBase::Trunc(double x) {
    // Converting a double that does not fit to an integer is undefined in C++, so NaN and
    // infinities become 0 and large values stop at the 32-bit limits. Inside the range the
    // fraction is dropped toward zero: -3.9 gives -3.
    if (!std::isfinite(x)) return 0;
    if (x >= 2147483647.0) return 2147483647L;
    // Written as a subtraction because 2147483648 on its own does not fit a 32-bit long.
    if (x <= -2147483648.0) return -2147483647L - 1;
    return static_cast<long>(std::trunc(x));
}

double vmGraphBase::NumberOf(const TqlVariant& value, double fallback) { return tqlv::ToDouble(value, fallback); }

// NaN serves as the mark for a value that is no number, which then yields the fallback. Otherwise
// the fraction is dropped and the low 16 bits are kept: -1 gives 65535 and 65549 gives 13. The
// range check must precede the cast, which is undefined for larger values.
WORD vmGraphBase::SourceCodeOf(const TqlVariant& value, WORD fallback) {
    const double number = NumberOf(value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(number) || std::fabs(number) > 2147483647.0) return fallback;
    return static_cast<WORD>(static_cast<uint32_t>(static_cast<int32_t>(number)) & 0xFFFFu);
}

// The format must take exactly one int. Text longer than 63 characters is cut off.
std::string vmGraphBase::NumberText(const char* format, int n) {
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

// Shared by the read-only text fields: the caller supplies the help and the current text, and
// attributes without a case of their own answer 0.
int vmGraphBase::TextControl(UINT control, AttributeIdEnum attr, TqlVariant& value, const char* help,
                             const std::string& text) {
    switch (attr) {
    case ATTR_AtomicDataType: value = TqlVariant(8L); break;
    case ATTR_HelpString: value = TqlVariant(help); break;
    case ATTR_cvxValue: value = TqlVariant(text); break;
    case ATTR_HelpId: value = TqlVariant(static_cast<long>(control + 0x50000)); break;
    default: value = TqlVariant(0L); break;
    }
    return 1;
}

namespace {

const char* CaptureButtonHelp(UINT button) {
    switch (button) {
    case vmGraphBase::kRun: return "Initiate a data capture to get graph data";
    case vmGraphBase::kStop: return "Freeze data capture to get graph data";
    case vmGraphBase::kPlot: return "Upload the graph data and open the graph window";
    case vmGraphBase::kPrint: return "Print the displayed graph";
    default: return "Set mode to auto cycle - wait for trigger, upload/plot, and re-run";
    }
}

// Null stands for a state without a text; GetTriggerStateText then shows the bare number. State 3
// is also the one the auto cycle waits for in _OnTimer2.
const char* CaptureStateText(long state) {
    switch (state) {
    case 0: return "Filling Buffer";
    case 1: return "Filled, Waiting Trigger";
    case 2: return "Manually Triggered";
    case 3: return "Filled and Triggered";
    default: return nullptr;
    }
}

}  // namespace

// Auto cycle is the one button here with a value of its own, taken from m_bAutoCycle; other
// requests fall through to the common answers.
int vmGraphBase::GetCaptureButton(UINT button, UINT control, AttributeIdEnum attr, TqlVariant& value) {
    if (attr == ATTR_HelpString)
        value = TqlVariant(CaptureButtonHelp(button));
    else if (button == kAutoCycle && attr == ATTR_cvxValue)
        value = TqlVariant(static_cast<long>(m_bAutoCycle));
    else
        _GetAttributeCommonButton(control, attr, value);
    return 1;
}

// Writing the value is the press, whatever value is written; just the auto cycle button looks at
// it, where any non-zero number switches the mode on.
void vmGraphBase::PressCaptureButton(UINT button, AttributeIdEnum attr, const TqlVariant& value) {
    if (attr != ATTR_cvxValue) return;
    switch (button) {
    case kRun: OnButtonRun(); break;
    case kStop: OnButtonStop(); break;
    case kPlot: OnButtonPlot(); break;
    case kPrint: OnPrint(); break;
    case kAutoCycle: m_bAutoCycle = NumberOf(value, 0) != 0 ? 1 : 0; break;
    default: break;
    }
}

int vmGraphBase::GetTriggerStateText(AttributeIdEnum attr, TqlVariant& value) {
    if (attr == ATTR_AtomicDataType) {
        value = TqlVariant(8L);
    } else if (attr == ATTR_cvxValue) {
        CUApp* uapp = GetpUApp();
        // The text stays empty until this page has commanded a capture, and while offline, so a
        // state left in the registry from before is not shown as this capture's.
        if (!m_bCaptureCommanded || !uapp || !uapp->GetOnlineStatus()) {
            value = TqlVariant("");
            return 1;
        }
        // An unreadable state becomes -1, which has no text and is therefore shown as "-1".
        const long state = ItemLong(TriggerState2, -1);
        const char* text = CaptureStateText(state);
        value = text ? TqlVariant(text) : TqlVariant(std::to_string(state));
    } else {
        _GetMyAttribute(TriggerState2, attr, value);
    }
    return 1;
}

// Until the next successful run or stop command, GetTriggerStateText answers with an empty text.
void vmGraphBase::ForgetCaptureState() {
    m_bCaptureCommanded = false;
    _UpdateControl(_GetGraphControl(kTriggerStateText));
}

int vmGraphBase::GetSampleRateText(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    return TextControl(control, attr, value, "The total graph buffer size in time", m_strSampleRate);
}

int vmGraphBase::GetTriggerUnitsText(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    return TextControl(control, attr, value, "The units of the channel the trigger is selected to", m_strTriggerUnits);
}

int vmGraphBase::GetLogNote(UINT control, AttributeIdEnum attr, TqlVariant& value) {
    return TextControl(control, attr, value,
                       "Data saved for plotting using Microsoft Excel\nLocation of the CaldxGraphData.csv file is "
                       "dependent on the Windows operating system used.",
                       m_bLogWritten ? "Note: Data saved in file " + GetLogFileName() : std::string());
}

// Reading the value has side effects: the decode refreshes m_wTriggerChannel and m_nTriggerOffset
// from the registry's word and rewrites cvxTriggerLocation. The page keeps the samples after the
// trigger, while the user sees those before it.
int vmGraphBase::GetTriggerSamples(AttributeIdEnum attr, TqlVariant& value) {
    if (attr == ATTR_cvxValue) {
        _DecodeGraphTriggerLocation();
        value = TqlVariant(static_cast<long>(kSamples - m_nTriggerOffset));
    } else {
        _GetMyAttribute(cvxTriggerLocation, attr, value);
    }
    return 1;
}

int vmGraphBase::SetTriggerSamples(AttributeIdEnum attr, TqlVariant& value) {
    if (attr == ATTR_cvxValue) {
        // Outside 1 to 511 samples the trigger location would not fit its word.
        const double samples = NumberOf(value, kSamples - m_nTriggerOffset);
        // With 512 samples, a request of 100 gives offset 412, 0 is raised to 1 and gives 511, and
        // 600 is lowered to 511 and gives 1. Input that is no number falls back to the present
        // count.
        m_nTriggerOffset = static_cast<int32_t>(kSamples - std::max(1.0, std::min(511.0, samples)));
        _EncodeGraphTriggerLocation();
        _SetMyAttribute(cvxTriggerLocation, attr, value);
    } else {
        // Attributes other than the value go to both items, the encoded word and the count shown
        // to the user, so the two stay alike.
        _SetMyAttribute(TriggerLocation, attr, value);
        _SetMyAttribute(cvxTriggerLocation, attr, value);
    }
    return 1;
}

// The period is entered as a multiple of the servo update period. It must be stored before
// _DisplaySampleRate runs, since SampleTime reads it back from the registry.
int vmGraphBase::SetSamplePeriod(AttributeIdEnum attr, TqlVariant& value) {
    _SetMyAttribute(SamplePeriod, attr, value);
    if (attr == ATTR_cvxValue) {
        _DisplaySampleRate();
        // The derived item is in tenths of a millisecond: a multiple of 5 at a servo period of
        // 0.0002 s gives 5 * 2 = 10, which is 1 ms.
        SetItemLocal(cvxSamplePeriod,
                     TqlVariant(static_cast<float>(NumberOf(value, 1) * (_GetServoUpdatePeriod() * 10000.0))));
    }
    return 1;
}

// Reading the value also brings the page count in line with the registry, so a size changed
// elsewhere takes effect on the next upload.
int vmGraphBase::GetBufferSize(RegistryIdType sizeItem, AttributeIdEnum attr, TqlVariant& value) {
    _GetMyAttribute(sizeItem, attr, value);
    if (attr == ATTR_cvxValue) SetPageCount(static_cast<int>(NumberOf(value, kPages)));
    return 1;
}

// Returns true just for a write of the value, the case in which the share item has changed too.
bool vmGraphBase::SetBufferSize(RegistryIdType sizeItem, RegistryIdType shareItem, AttributeIdEnum attr,
                                TqlVariant& value) {
    _SetMyAttribute(sizeItem, attr, value);
    // Other attributes change neither the page count nor the share.
    if (attr != ATTR_cvxValue) return false;
    // The share of the buffer uploaded, of the pages actually kept (1 to 64).
    SetPageCount(static_cast<int>(std::max(-1e6, std::min(1e6, NumberOf(value, kPages)))));
    // Computed from the count the page kept, not from the number typed. The division drops the
    // fraction: with 64 pages, 16 give 25 percent and 10 give 15. The earlier clamp to a million
    // keeps the conversion to int defined.
    SetItemLocal(shareItem, TqlVariant(static_cast<long>(m_nPageCount * 100 / kPages)));
    return true;
}

// The inverse of PickTriggerBit: turns the mask into a list item counted from 1, using the lowest
// set bit, so 0x10 gives 5. The masks 0 and -1 select no single bit and show the first item.
long vmGraphBase::TriggerBitItem() const {
    if (m_nTriggerBitMask != -1 && m_nTriggerBitMask != 0)
        for (int n = 1; n <= 32; ++n)
            if (static_cast<uint32_t>(m_nTriggerBitMask) & (1u << (n - 1))) return n;
    return 1;
}

// Item n selects bit n - 1, so 5 gives 0x10. Items above 32 wrap round, 33 giving bit 0 again,
// which also keeps the shift below the word's width. Anything that is not a number of at least 1
// is ignored.
void vmGraphBase::PickTriggerBit(AttributeIdEnum attr, const TqlVariant& value) {
    if (attr != ATTR_cvxValue) return;
    const double item = NumberOf(value, 0);
    if (item < 1 || item > 4294967295.0) return;
    const unsigned n = static_cast<unsigned>(item);
    m_nTriggerBitMask = static_cast<int32_t>(1u << ((n - 1) % 32));
    // The threshold is worked out again because the mask has changed.
    _UpdateTriggerThreshold();
}

void vmGraphBase::_SetTriggerMask(UINT mask) { SetItemLocal(TriggerMask, TqlVariant(static_cast<long>(mask))); }

// The caller's mask goes in as the fallback and comes back unchanged when the item cannot be read.
void vmGraphBase::_GetTriggerMask(UINT& mask) { mask = static_cast<UINT>(ItemLong(TriggerMask, static_cast<long>(mask))); }

std::string vmGraphBase::_GetAxisName() {
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant v;
    // The name is looked up by its text path, outside kGraphObject; without a registry or a
    // readable name the chart title is empty.
    if (reg && SUCCEEDED(reg->GetAttribute("MotorAxis.Name", ATTR_cvxValue, v))) return v.GetText();
    return {};
}

// --- settings ----------------------------------------------------------------

BOOL vmGraphBase::_DownloadGraphSettings() {
    IRegistry* reg = _GetRegistryInterface();
    return reg && SUCCEEDED(reg->UpdateGraphCommands()) ? TRUE : FALSE;
}

// Seconds between two samples: the stored multiple times the servo update period, so 5 at 0.0002 s
// gives 0.001 s. An unreadable multiple counts as 1. The plot, the log and the trigger line all
// take their time scale from here.
float vmGraphBase::SampleTime() {
    const float period = static_cast<float>(ItemLong(SamplePeriod, 1));
    return period * static_cast<float>(_GetServoUpdatePeriod());
}

// For 512 samples 0.001 s apart the text reads 0.5120 sec. It is kept in m_strSampleRate because
// GetSampleRateText and the log header reuse it.
void vmGraphBase::_DisplaySampleRate() {
    m_strSampleRate = GraphFormat("Total of %d samples over %.4f sec", kSamples,
                             static_cast<double>(static_cast<float>(kSamples) * SampleTime()));
    _UpdateControl(_GetGraphControl(kSampleRateText));
}

void vmGraphBase::_RefreshSampleRate() {
    // The same conversion as in SetSamplePeriod, but starting from the stored multiple, for use
    // when no new value has been typed.
    const float value = static_cast<float>(static_cast<double>(ItemLong(SamplePeriod, 1)) *
                                           (_GetServoUpdatePeriod() * 10000.0));
    SetItemLocal(cvxSamplePeriod, TqlVariant(value));
}

// Tells whether the decimals changed, so that the caller can leave the control alone otherwise.
// When the present digits cannot be read they count as -1, and any real number of decimals is then
// written.
bool vmGraphBase::_ShowThresholdDecimals(long decimals) {
    TqlVariant digits;
    long current = -1;
    if (_GetMyAttribute(TriggerThresholdUserUnit, ATTR_LSBDigits, digits)) current = tqlv::ToLong(digits, -1);
    if (current == decimals) return false;
    TqlVariant v(decimals);
    _SetMyAttribute(TriggerThresholdUserUnit, ATTR_LSBDigits, v);
    return true;
}

void vmGraphBase::_SetTriggerLevelLSBDigits() {
    // A trigger channel out of range falls back to the first channel so the array index stays
    // valid.
    const WORD channel = m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0;
    if (_ShowThresholdDecimals(m_nChannelDecimals[channel])) _UpdateControl(_GetGraphControl(kThresholdUserUnit));
}

// Packs offset and channel into one 16-bit word as 8 * offset - 2 * channel. Offset 100 on channel
// index 1 gives 2 * (400 - 1) = 798; on channel index 0 it gives 800. Bit 0 stays clear.
void vmGraphBase::_EncodeGraphTriggerLocation() {
    const int offset = m_nTriggerOffset;
    const int16_t value = static_cast<int16_t>(2 * (4 * offset - static_cast<int>(m_wTriggerChannel)));
    SetItemLocal(TriggerLocation, TqlVariant(static_cast<short>(value)));
    // The word also selects the trigger channel, so the threshold is recomputed with it.
    _UpdateTriggerThreshold();
}

// Takes the word apart again into m_wTriggerChannel and m_nTriggerOffset. For 798, bits 1 and 2
// hold 3, which means channel index 1, and 798 >> 3 is 99, corrected to 100.
void vmGraphBase::_DecodeGraphTriggerLocation() {
    const int16_t v = static_cast<int16_t>(ItemLong(TriggerLocation, 0));
    // The channel was subtracted when packing, so its two bits hold the negative modulo 4: 1 is
    // stored as 3, 2 as 2 and 3 as 1.
    static const WORD kChannelOf[4] = {0, 3, 2, 1};
    m_wTriggerChannel = kChannelOf[(v >> 1) & 3];
    int offset = v >> 3;
    // For channels other than the first, the subtraction borrowed one from the offset, which is
    // given back here.
    if (m_wTriggerChannel != 0) offset += 1;
    // Keeps at least one sample on each side of the trigger. An unreadable word counts as 0 and so
    // ends up as channel index 0 with offset 1.
    if (offset > kSamples - 1) offset = kSamples - 1;
    if (offset < 1) offset = 1;
    m_nTriggerOffset = offset;
    SetItemLocal(cvxTriggerLocation, TqlVariant(static_cast<long>(kSamples - offset)));
}

// The trigger has no source of its own: it takes that of the channel it is set to. Adding the
// channel index relies on the four channel items having consecutive ids.
void vmGraphBase::_CalculateSelection() {
    const WORD channel = m_wTriggerChannel < kChannels ? m_wTriggerChannel : 0;
    _SetTriggerSource(static_cast<WORD>(ItemLong(static_cast<RegistryIdType>(Channel1 + channel), 0)));
}

// --- capture -----------------------------------------------------------------

DWORD vmGraphBase::WordFromBytes(const BYTE* b) {
    // Bytes within each 16-bit half come high byte first, but the low half comes before the high
    // one: the bytes 12 34 56 78 (hex) give 0x56781234. The casts make the products unsigned, so a
    // set top bit does not overflow an int.
    return (static_cast<DWORD>(b[2]) * 256u + b[3]) * 65536u + (static_cast<DWORD>(b[0]) * 256u + b[1]);
}

// Uploads the buffer page by page: the page number is written to the drive, then CaptureData is
// read, and that order selects which part arrives. After FALSE, m_raw may be partly overwritten
// and must not be scaled or logged.
BOOL vmGraphBase::_LoadBuffer(StatusWnd* status) {
    if (status) {
        status->SetMessage("Uploading graph data");
        status->EnableBar(m_nPageCount);
    }
    // A shorter upload leaves the tail of m_raw untouched, so it is cleared first; otherwise
    // samples of an earlier capture would follow the new ones.
    if (m_nPageCount < kPages) m_raw.fill(0);
    IRegistry* reg = _GetRegistryInterface();
    // Polling pauses for the upload. Errors below leave the loop with break instead of returning,
    // so that the matching call after the loop still resumes it.
    if (reg) reg->SuspendPolling(1, kGraphPollingCaller);
    BOOL ok = TRUE;
    for (int page = 0; page < m_nPageCount && ok; ++page) {
        // The progress window's Cancel ends the upload between two pages
        // (the transfers run the event loop, where the click arrives): the
        // plot and the log stay as they were, as after a failed upload.
        if (status && status->IsCanceled()) {
            ok = FALSE;
            break;
        }
        SetItemLocal(CapturePage, TqlVariant(static_cast<long>(page)));
        if (!_WriteMyAttribute(CapturePage) || !_ReadMyAttribute(CaptureData)) {
            ok = FALSE;
            break;
        }
        TqlVariant data;
        CByteArray bytes;
        if (_GetMyAttribute(CaptureData, ATTR_cvxValue, data)) {
            // The registry holds a byte array of its own kind; a plain one is taken too.
            if (const CByteArray* held = static_cast<CByteArray*>(data))
                bytes = *held;
            else
                data.Get(bytes);
        }
        // The size is checked before unpacking, which would otherwise read past the end of a short
        // array.
        if (bytes.size() != static_cast<size_t>(kPageBytes)) {
            const std::string text =
                GraphFormat("CaptureData uploaded Buffer Size wrong expected size 128, received : %d\n",
                       static_cast<int>(bytes.size()));
            WarningBox(text.c_str(), 0, "");
            ok = FALSE;
            break;
        }
        // Four bytes make one word, and page p starts at word kPageWords * p. At 128 bytes a page
        // that is 32 words, so page 2 fills words 64 to 95.
        for (int k = 0; k < kPageWords; ++k) m_raw[static_cast<size_t>(kPageWords * page + k)] = WordFromBytes(&bytes[4 * k]);
        if (status) status->UpdateInfo(1);
    }
    // Catches a Cancel that arrived during the last page, after the loop's final check.
    if (ok && status && status->IsCanceled()) ok = FALSE;
    if (reg) reg->SuspendPolling(0, kGraphPollingCaller);
    if (ok) {
        // Sets the drive back to the first page. A failure is reported to the user but does not
        // undo the finished upload.
        SetItemLocal(CapturePage, TqlVariant(0L));
        _WriteMyAttribute(CapturePage);
    }
    return ok;
}

// The buffer interleaves the channels, so word i belongs to channel i % kChannels and sample i /
// kChannels.
void vmGraphBase::_ScaleData(StatusWnd* status) {
    if (status) status->SetMessage("Scaling graph data");
    for (int i = 0; i < kWords; ++i) {
        const WORD channel = static_cast<WORD>(i % kChannels);
        long value = 0;
        _ExtractRawValue(channel, m_raw[static_cast<size_t>(i)], value);
        // Replaces the uploaded word by the extracted value, which the log's hex and bit columns
        // then use. For that reason this may run just once per upload: a second pass would extract
        // from values already extracted.
        m_raw[static_cast<size_t>(i)] = static_cast<DWORD>(value);
        double scaled = 0.0;
        _ScaleValue(channel, m_wChannelSource[channel], value, scaled);
        m_scaled[static_cast<size_t>(i)] = scaled;
    }
}

// Sends the settings, then arms the capture. The order matters, since arming first would capture
// with the previous settings. The button stays disabled meanwhile, so a second press cannot start
// another run on top.
void vmGraphBase::OnButtonRun() {
    const UINT control = _GetGraphControl(kRun);
    EnableControl(control, FALSE);
    if (!_DownloadGraphSettings()) {
        // The device would be armed with settings it never received.
        WarningBox("The capture settings could not be sent to the drive; the capture was not started.", 0, "");
        m_nCycleState = kIdle;
        m_bAutoCycle = 0;
        _UpdateControl(_GetGraphControl(kAutoCycle));
        EnableControl(control, TRUE);
        return;
    }
    m_nCycleState = kArmed;
    // Writing 0 to TriggerState starts a capture; OnButtonStop writes 2 to the same item.
    SetItemLocal(TriggerState, TqlVariant(0L));
    if (_WriteMyAttribute(TriggerState)) {
        // The drive's state is this capture's from now on, even while it
        // stays at the value it had (which tells no change).
        m_bCaptureCommanded = true;
        _UpdateControl(_GetGraphControl(kTriggerStateText));
    } else {
        // Without a successful write there is nothing to wait for, so the timer must not find the
        // state armed.
        m_nCycleState = kIdle;
    }
    m_runTime.SetTime(0);
    // Start of the wait that _OnTimer2 measures, for both the settling time and the deadline.
    m_runTicks = static_cast<unsigned>(GraphNowMs());
    EnableControl(control, TRUE);
}

void vmGraphBase::OnButtonStop() {
    const UINT control = _GetGraphControl(kStop);
    EnableControl(control, FALSE);
    // Auto cycle goes off before the command is sent, so that a tick cannot start the next run.
    // The timer's next tick then sets the cycle state to idle.
    m_bAutoCycle = 0;
    _UpdateControl(_GetGraphControl(kAutoCycle));
    m_nAutoPlotCount = 0;
    SetItemLocal(TriggerState, TqlVariant(2L));
    if (_WriteMyAttribute(TriggerState)) {
        m_bCaptureCommanded = true;
        _UpdateControl(_GetGraphControl(kTriggerStateText));
    }
    EnableControl(control, TRUE);
}

void vmGraphBase::OnButtonPlot() {
    const UINT control = _GetGraphControl(kPlot);
    EnableControl(control, FALSE);
    // The upload runs the event loop, so timer ticks can arrive during it; _OnTimer2 leaves this
    // state alone and does not start a second plot or run.
    m_nCycleState = kPlotting;
    std::unique_ptr<StatusWnd> status;
    // The progress window is left out when no application runs or message boxes are answered by a
    // handler; the steps below therefore accept a null status.
    if (QCoreApplication::instance() && !plat::HasMessageBoxAnswerer())
        status = std::make_unique<StatusWnd>("Prepare to upload graph data", nullptr, kPages);
    _CalculateSelection();
    const BOOL uploaded = _LoadBuffer(status.get());
    if (uploaded) {
        // Scaling comes first because both the log and the plot read m_scaled.
        _ScaleData(status.get());
        m_bDataValid = true;
        _LoadLogFile(status.get());
        _PlotGraph(status.get());
    }
    // A failed or short upload leaves the log and the plot as they were: the
    // buffers hold a mix of this capture and the last.
    if (status) status->DestroyWindow();
    // From the plotted state the auto cycle starts its next run; a failed upload ends in idle and
    // stops the cycle instead of repeating the error.
    m_nCycleState = uploaded ? kPlotted : kIdle;
    if (!uploaded) m_bAutoCycle = 0;
    EnableControl(control, TRUE);
}

// Fills the chart from m_scaled. Without a graph node or window it just returns; the log has been
// written by then.
void vmGraphBase::_PlotGraph(StatusWnd* status) {
    if (status) status->SetMessage("Plotting Data");
    auto* node = dynamic_cast<UApp3GraphBase*>(m_pNode);
    GraphWindow* window = node ? node->OnCreateGraphWindow() : nullptr;
    if (!window) return;
    SvcChart* chart = window->GetHwndGraph();
    // Must come before the loop: it refreshes the units kinds that decide which channels are
    // plotted, sets the number of subsets and computes m_nRightSubsets.
    _SetSecondYAxis(chart);
    const float t = SampleTime();
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool any[2] = {false, false};
    // Subsets from this index on belong to the right axis: with 3 subsets of which 1 is on the
    // right, that is subset 2.
    const int rightFrom = chart->Subsets() - m_nRightSubsets;
    for (int s = 0; s < kSamples; ++s) {
        const double x = static_cast<double>(static_cast<float>(s) * t);
        // Counts plotted channels. A channel that is not plotted takes no subset, so channels 1
        // and 3 alone become subsets 0 and 1.
        int j = 0;
        for (int ch = 0; ch < kChannels; ++ch) {
            if (!IsPlotted(m_nChannelUnitsKind[ch])) continue;
            const double y = static_cast<double>(static_cast<float>(m_scaled[static_cast<size_t>(4 * s + ch)]));
            chart->SetData(j, s, x, y);
            const int side = j >= rightFrom ? 1 : 0;
            // The first value on a side starts its range; beginning from the 0 in the array would
            // force zero into the plot.
            lo[side] = any[side] ? std::min(lo[side], y) : y;
            hi[side] = any[side] ? std::max(hi[side], y) : y;
            any[side] = true;
            ++j;
        }
    }
    // A side without a curve keeps its range, since lo and hi hold no data for it.
    if (any[0]) chart->SetYRangeWithMargin(lo[0], hi[0]);
    if (any[1]) chart->SetRightYRangeWithMargin(lo[1], hi[1]);
    _SetSubSetLabels(chart);
    _SetTriggerAnnotation(chart);
    window->showNormal();
    chart->Refresh();
    window->FitLabels();
    window->update();
}

// Null when the page's node is not a graph node or gives no window, so callers have to test the
// result.
GraphWindow* vmGraphBase::GetGraphWindow() const {
    auto* node = dynamic_cast<UApp3GraphBase*>(m_pNode);
    return node ? node->GetGraphWindow() : nullptr;
}

void vmGraphBase::OnPrint() {
    const UINT control = _GetGraphControl(kPrint);
    EnableControl(control, FALSE);
    if (GraphWindow* window = GetGraphWindow())
        window->PrintChart();
    else
        WarningBox("The plot is not available for printing", 0, "");
    EnableControl(control, TRUE);
}

// Divides the plotted channels between the two axes and sets up the chart for them. With units
// kinds A, A, B, A the runs are AA, B and A: two subsets go left, two go right, and the right
// title lists the units of B and A.
void vmGraphBase::_SetSecondYAxis(SvcChart* chart) {
    for (WORD ch = 0; ch < kChannels; ++ch) {
        int kind = kUnknown;
        m_strChannelUnitsText[ch].clear();
        _GetChannelUnits(ch, m_strChannelUnitsText[ch], kind);
        m_nChannelUnitsKind[ch] = kind;
    }
    // Runs of neighbouring plotted channels of one units kind; a custom
    // channel has a run of its own. The first run is drawn against the left
    // axis, all later ones against the right.
    int plotted = 0;
    int firstRun = 0;
    int runKind = -1;
    int runs = 0;
    // Joined with commas. The search below puts separators round both strings, so that a unit is
    // compared whole and "rpm" is not taken for present because of "krpm".
    std::string rightUnits;
    bool closeRun = false;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int kind = m_nChannelUnitsKind[ch];
        if (!IsPlotted(kind)) continue;
        if (runs == 0 || closeRun || kind != runKind) {
            ++runs;
            runKind = kind;
            if (runs == 1) chart->SetYTitle(m_strChannelUnitsText[ch]);
            // The right axis serves every later run: its title names each of their units.
            if (runs >= 2 && (", " + rightUnits + ", ").find(", " + m_strChannelUnitsText[ch] + ", ") == std::string::npos)
                rightUnits += (rightUnits.empty() ? "" : ", ") + m_strChannelUnitsText[ch];
        }
        // Ends the run after a custom channel, so even a second custom channel next to it starts a
        // new one; their variables may have unrelated units.
        closeRun = kind == kCustom;
        if (runs == 1) ++firstRun;
        ++plotted;
    }
    // Colours and line styles are saved before the subset count changes and put back after it, for
    // as many subsets as existed before.
    std::vector<COLORREF> colors;
    std::vector<int> styles;
    for (int i = 0; i < chart->Subsets(); ++i) {
        colors.push_back(chart->SubsetColor(i));
        styles.push_back(chart->SubsetLineStyle(i));
    }
    chart->SetSubsets(plotted);
    for (int i = 0; i < plotted && i < static_cast<int>(colors.size()); ++i) {
        chart->SetSubsetColor(i, colors[static_cast<size_t>(i)]);
        chart->SetSubsetLineStyle(i, styles[static_cast<size_t>(i)]);
    }
    chart->SetPointsPerSubset(kSamples);
    m_nRightSubsets = plotted - firstRun;
    chart->SetRightAxisSubsets(m_nRightSubsets);
    if (GraphWindow* window = GetGraphWindow()) window->SetRightSubsets(m_nRightSubsets);
    chart->SetRightYTitle(m_nRightSubsets > 0 ? rightUnits : std::string());
}

// The labels follow the subsets, so this loop must skip the same channels as the plot loop, or
// names would move to the wrong curves. Each label ends with a tab.
void vmGraphBase::_SetSubSetLabels(SvcChart* chart) {
    std::string labels;
    for (WORD ch = 0; ch < kChannels; ++ch) {
        if (!IsPlotted(m_nChannelUnitsKind[ch])) continue;
        std::string name;
        _GetChannelName(ch, name);
        labels += name + "\t";
    }
    chart->SetSubsetLabels(labels);
    chart->SetMainTitle(_GetAxisName());
    chart->SetSubTitle("Shift-Mouse to zoom, Z to unzoom, Mouse click for options");
    chart->SetXTitle("Seconds");
}

void vmGraphBase::_SetTriggerAnnotation(SvcChart* chart) {
    // The plot's time starts at 0 with the first sample. With 512 samples, offset 100 and 0.001 s
    // a sample, the line stands at 412 * 0.001 = 0.412 s.
    const double x = static_cast<double>(static_cast<float>(kSamples - m_nTriggerOffset) * SampleTime());
    // A line across the plot at the trigger, named in the legend.
    chart->ClearAnnotations();
    chart->SetMarkerLine(x, "Trigger Offset", 255);
}

// --- the log file ------------------------------------------------------------

void vmGraphBase::_LoadLogFile(StatusWnd* status) {
    // Builds the whole file in m_logText and writes it in one go at the end. It needs the buffers
    // _ScaleData has filled.
    if (status) status->SetMessage("Loading Log File");
    IRegistry* reg = _GetRegistryInterface();
    std::string typeText;
    std::string motor;
    if (reg) {
        RegTypeEnum type{};
        if (SUCCEEDED(reg->GetCurrentRegistryType(type))) reg->GetRegistryTypeString(type, typeText);
        reg->GetUserDefinedMotorName(motor);
    }
    const float t = SampleTime();
    const long location = ItemLong(TriggerLocation, 0);
    m_logText.clear();
    m_logText += CsvField("Drive Type =  " + typeText) + "\r\n";
    m_logText += CsvField("Motor Name =  " + motor) + "\r\n";
    m_logText += GraphFormat("R&S scaling multiplier = %f (based on SystemPeakAmps); system peak current = %f Amps "
                        "(min of motor or Drive)\r\n",
                        m_dPeakCurrentMultiplier, m_dSystemPeakCurrent);
    m_logText += GraphFormat("Modbus Trigger Threshold = %d (0x%X); Scaled Threshold = %f\r\n", m_nDeviceThreshold,
                        static_cast<unsigned>(m_nDeviceThreshold), m_dTriggerThresholdUserUnit);
    m_logText += GraphFormat("%s; Sampling done at the multiple (%d) times the servo update rate (%.4f sec)\r\n",
                        m_strSampleRate.c_str(), static_cast<int>(ItemLong(SamplePeriod, 1)),
                        _GetServoUpdatePeriod());
    (void)t;
    // The item is a signed word, shown here as its 16 bits: -8 is logged as 65528 (0xfff8).
    const unsigned location16 = static_cast<unsigned>(location) & 0xFFFFu;
    m_logText += GraphFormat("Trigger Location = %d (0x%x) [Channel: %d; Offset: %d]\r\n", static_cast<int>(location16),
                        location16, m_wTriggerChannel + 1, m_nTriggerOffset);
    m_logText += "Sample,Time,Ch1,Ch2,Ch3,Ch4\r\n\r\n";
    m_logText += ",Seconds";
    for (WORD ch = 0; ch < kChannels; ++ch) {
        std::string name;
        _GetChannelName(ch, name);
        m_logText += "," + CsvField(name);
    }
    m_logText += ",Ch1-0x,Ch2-0x,Ch3-0x,Ch4-0x";
    // The columns must keep the order _LogFileWriteLines uses: sample, time, scaled values, hex
    // words, then the bits channel by channel.
    for (WORD ch = 0; ch < kChannels; ++ch) _LogFileWriteBitHeader(m_wChannelSource[ch]);
    m_logText += "\r\n,(sec)";
    for (WORD ch = 0; ch < kChannels; ++ch) {
        std::string units;
        int kind = kUnknown;
        _GetChannelUnits(ch, units, kind);
        m_logText += "," + CsvField("(" + units + ")");
    }
    m_logText += "\r\n";
    _LogFileWriteLines(TRUE);
    // Written beside the old file and renamed over it: never through a link
    // planted at the name, and a failed write keeps the last log whole.
    errno = 0;
    // A name that is empty or not absolute is refused here, so without a log folder the file does
    // not land in the current directory.
    if (m_strLogFileName.empty() || m_strLogFileName[0] != '/' ||
        !plat::ReplaceFileContents(m_strLogFileName, m_logText)) {
        // When the refusal set no error code, EACCES stands in so that the message still gives a
        // reason.
        const int err = errno ? errno : EACCES;
        const std::string text = GraphFormat("File could not be opened: %s\n", std::strerror(err));
        WarningBox(text.c_str(), 0, m_strLogFileName.c_str());
    } else if (!m_bLogWritten) {
        // The note names the file once there is one.
        m_bLogWritten = true;
        _UpdateControl(_GetGraphControl(kLogNoteText));
    }
    m_logText.clear();
}

// Appends one line per sample; with write false the lines are formatted but nothing is added.
void vmGraphBase::_LogFileWriteLines(BOOL write) {
    const float t = SampleTime();
    // The trigger sample: the decoded offset counts back from the buffer's end.
    const int z = kSamples - m_nTriggerOffset;
    for (int s = 0; s < kSamples; ++s) {
        // Index of the sample's first word in the interleaved buffers. It is also what the Sample
        // column shows, so that column counts 0, 4, 8.
        const int c = 4 * s;
        // Time counts from the trigger here, unlike in the plot: with 512 samples and offset 100
        // the trigger is sample 412, which gets 0, and earlier samples are negative.
        const float time = static_cast<float>(s - z) * t;
        std::string line = GraphFormat("%d,%.*f", c, 5, static_cast<double>(time));
        for (int ch = 0; ch < kChannels; ++ch)
            line += GraphFormat(",%.*f", static_cast<int>(m_nChannelDecimals[ch]), m_scaled[static_cast<size_t>(c + ch)]);
        if (!write) continue;
        m_logText += line;
        m_logText += GraphFormat(",0x%08X,0x%08X,0x%08X,0x%08X", m_raw[static_cast<size_t>(c)],
                            m_raw[static_cast<size_t>(c + 1)], m_raw[static_cast<size_t>(c + 2)],
                            m_raw[static_cast<size_t>(c + 3)]);
        for (int ch = 0; ch < kChannels; ++ch)
            _LogFileWriteBitValues(m_wChannelSource[ch], static_cast<long>(m_raw[static_cast<size_t>(c + ch)]));
        m_logText += "\r\n";
    }
}

// --- subscription --------------------------------------------------------------

long vmGraphBase::_InitializePubSub() {
    IRegistry* reg = _GetRegistryInterface();
    // Subscribes once: while a publisher is held, further calls do nothing, so the hold and the
    // subscription stay paired.
    if (!reg || m_pTriggerStatePublisher) return 0;
    const RegistryIdType path[6] = {kGraphObject, TriggerState2, 0, 0, 0, 0};
    IDataPublisher* publisher = nullptr;
    if (FAILED(reg->GetPublisher(path, publisher)) || !publisher) return 0;
    // Held, so that it stays to be let go of when its registry item goes
    // (the close is heard here later than it happens).
    if (IPublisherHold* hold = HoldOf(publisher)) hold->Hold();
    m_pTriggerStatePublisher = publisher;
    // The item's id is passed as the cookie, by which _OnAttributeChange and _OnClose recognise
    // the item.
    publisher->Subscribe(m_pSubscriber, static_cast<AttributeIdEnum>(0), 1, TriggerState2);
    return 0;
}

// Clearing the pointer first makes a second call harmless, such as the destructor's after
// _OnClose. The hold is given up last because the publisher may go away with it.
void vmGraphBase::_LetGoOfTriggerState() {
    IDataPublisher* publisher = m_pTriggerStatePublisher;
    if (!publisher) return;
    m_pTriggerStatePublisher = nullptr;
    publisher->Unsubscribe(m_pSubscriber, static_cast<AttributeIdEnum>(0));
    if (IPublisherHold* hold = HoldOf(publisher)) hold->Let();
}

long vmGraphBase::_OnAttributeChange(AttributeIdEnum, DWORD cookie) {
    if (cookie == TriggerState2) _UpdateControl(_GetGraphControl(kTriggerStateText));
    return 0;
}

long vmGraphBase::_OnClose(DWORD cookie) {
    if (cookie == TriggerState2) _LetGoOfTriggerState();
    return 0;
}

// --- timer -------------------------------------------------------------------

void vmGraphBase::_SetOurTimer() {
    // A running timer is kept, so calling this again does not add a second one or shift its ticks.
    if (m_nTimerId == 0) m_nTimerId = _SetTimer();
    m_bInTimer = 0;
}

void vmGraphBase::_KillOurTimer() {
    if (m_nTimerId != 0) _KillTimer(m_nTimerId);
    m_nTimerId = 0;
    m_bInTimer = 0;
}

UINT vmGraphBase::_SetTimer() {
    // A timer of the GUI thread's event loop, known to the map by an id of its own.
    static UINT lastId = 0;
    // Id 0 means no timer in m_nTimerId, so it is skipped when the counter wraps.
    if (++lastId == 0) ++lastId;
    const UINT id = lastId;
    if (!m_pTimer) m_pTimer = std::make_unique<QTimer>();
    // The QTimer object is reused. Without dropping the old connection, each restart would add
    // another tick, still carrying an old id.
    m_pTimer->disconnect();
    m_pTimer->setInterval(1000);
    // The lambda holds the id and not the page; _OnTimer looks it up, so a tick for an id no
    // longer in the map does nothing.
    QObject::connect(m_pTimer.get(), &QTimer::timeout, [id] { vmGraphBase::_OnTimer(nullptr, 0, id, 0); });
    m_pTimer->start();
    GraphTimerMap()[id] = this;
    return id;
}

// An unknown id is ignored. The timer belongs to the page found in the map, so that page's timer
// is stopped.
void vmGraphBase::_KillTimer(UINT id) {
    auto it = GraphTimerMap().find(id);
    if (it == GraphTimerMap().end()) return;
    // Stopped, not deleted: this may run inside the timer's own tick.
    if (it->second->m_pTimer) it->second->m_pTimer->stop();
    GraphTimerMap().erase(it);
    if (id == m_nTimerId) m_nTimerId = 0;
}

void vmGraphBase::_OnTimer(HWND, UINT, uintptr_t id, DWORD) {
    auto it = GraphTimerMap().find(static_cast<UINT>(id));
    if (it != GraphTimerMap().end()) it->second->_OnTimer2(static_cast<UINT>(id));
}

void vmGraphBase::_OnTimer2(UINT id) {
    // Uploads and message boxes below can run the event loop, and a tick arriving then must not
    // enter a second time.
    if (m_bInTimer) return;
    m_bInTimer = 1;
    CUApp* uapp = GetpUApp();
    if (!uapp || !uapp->GetOnlineStatus()) {
        // Going offline ends the timer itself, not just the cycle; _SetOurTimer has to be called
        // to start it again.
        _KillTimer(id);
        m_bAutoCycle = 0;
        m_nCycleState = kIdle;
    } else if (m_nCycleState == kPlotting) {
    } else if (!m_bAutoCycle) {
        // Without auto cycle the timer has nothing to follow, whatever state a manual run or plot
        // left behind.
        m_nCycleState = kIdle;
    } else {
        // One step per tick: armed to triggered, triggered to plotted, plotted to armed again. A
        // full cycle therefore takes at least three ticks, or about three seconds.
        switch (m_nCycleState) {
        case kArmed: {
            // Unsigned subtraction gives the right difference even when the 32-bit count has
            // wrapped: from 4294967290 to 4 is 10 ms.
            const unsigned elapsed = static_cast<unsigned>(GraphNowMs()) - m_runTicks;
            // Right after arming, the registry may still hold state 3 from the capture before; the
            // settling time keeps that from being taken for the new one.
            if (elapsed >= kArmSettleMs && ItemLong(TriggerState2, 0) == 3) {
                m_nCycleState = kTriggered;
            } else if (elapsed >= m_captureDeadlineMs) {
                // The drive never finished the capture: stop waiting for it.
                m_nCycleState = kIdle;
                m_bAutoCycle = 0;
                _UpdateControl(_GetGraphControl(kAutoCycle));
                m_nAutoPlotCount = 0;
                // Shown after the state has been reset, since the box may wait a long time for the
                // user.
                WarningBox("The drive did not finish the capture in time; auto cycle was stopped.", 0, "");
            }
            break;
        }
        case kTriggered:
            // Once a plot has been made, a missing graph window ends the auto cycle. Before the
            // first plot there need not be a window yet, which is why the count is tested.
            if (!HasGraphWindow() && m_nAutoPlotCount > 0) {
                m_bAutoCycle = 0;
                _UpdateControl(_GetGraphControl(kAutoCycle));
                m_nAutoPlotCount = 0;
            } else {
                // Counted before the plot, so a window closed by the next round is noticed.
                ++m_nAutoPlotCount;
                OnButtonPlot();
            }
            break;
        case kPlotted:
            // If arming fails, OnButtonRun leaves the state idle, and the following ticks then do
            // nothing until a new run.
            OnButtonRun();
            break;
        default:
            break;
        }
    }
    m_bInTimer = 0;
}
