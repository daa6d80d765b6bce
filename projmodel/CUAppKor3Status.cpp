// The family container's status line: the state words of the program tasks
// and motion profilers turned into texts, and the global where-am-I.
#include "projmodel/CUAppKor3.h"

#include "corelib/CProgressBar.h"
#include "corelib/IRegistry.h"
#include "projmodel/SelectGlobalWhereAmI.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/calcOnlineKor3.h"
#include "registry/VariantInt.h"
#include "trace/tqlTraceDlg.h"

#include <cstdio>

namespace {

// Grows the array on demand, so tasks and profilers may report in any order: storing at 2 in an
// empty array gives three slots, with 0 and 1 holding zero or an empty text. Callers hold
// m_StatusLock, since the resize may move the elements.
template <class T>
void Store(std::vector<T>& array, size_t at, const T& value) {
    if (array.size() <= at) array.resize(at + 1);
    array[at] = value;
}

std::string Format(const char* format, unsigned a, unsigned b = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// Bit 27 means homing, bit 26 a running program whose number is in bits 16 to 25. For example
// 0x04050012 gives "Prog5,". With neither bit set the text is empty and the task adds nothing to
// the line. Negative numbers are dropped before the cast, which would turn them into huge indexes.
void CUAppKor3::SetGlobalWhereAmI(UINT state, int task) {
    if (task < 0) return;
    std::lock_guard<std::mutex> lock(m_StatusLock);
    const auto at = static_cast<size_t>(task);
    Store(m_aTaskStates, at, state);
    std::string text;
    if (state & 0x8000000) text = "Homing,";
    if (state & 0x4000000) text += Format("Prog%d,", (state >> 16) & 0x3FF);
    Store(m_aTaskTexts, at, text);
    _RebuildStatusText();
}

// Bits 10 to 15 of the word choose the kind of motion and the low ten bits its number: 0x0803 has
// kind 2 and number 3 and gives "Index3,".
void CUAppKor3::SetMotionState(UINT state, int profiler) {
    if (profiler < 0) return;
    std::lock_guard<std::mutex> lock(m_StatusLock);
    const auto at = static_cast<size_t>(profiler);
    Store(m_aProfilerStates, at, state);
    const unsigned n = state & 0x3FF;
    std::string text;
    switch ((state >> 10) & 0x3F) {
    case 1: text = "Homing,"; break;
    case 2: text = Format("Index%d,", n); break;
    case 3: text = Format("Jog%d,", n); break;
    // Kind 4 leaves the text empty, so the profiler adds nothing to the line. A kind without a
    // case, 0 included, is shown with its raw word.
    case 4: break;
    case 5: text = "Stopping,"; break;
    case 6: text = "Dwell,"; break;
    case 7: text = "Gearing,"; break;
    case 8: text = Format("Cam%d,", n); break;
    case 9: text = "TorqueMode,"; break;
    default: text = Format("Profiler%d Unknown State: 0x%x,", static_cast<unsigned>(profiler), state);
    }
    Store(m_aProfilerTexts, at, text);
    _RebuildStatusText();
}

// Joins task texts first, then profiler texts, such as "Prog5,Index3,". The idle text appears only
// when the drive is enabled and no stored text is left. The mutex is not recursive, so nothing
// called from here may take it again.
void CUAppKor3::_RebuildStatusText() {
    const std::string before = m_strStatus;
    std::string text = IsDriveEnabled() ? "" : "Drive Disabled. ";
    for (const std::string& t : m_aTaskTexts) text += t;
    for (const std::string& t : m_aProfilerTexts) text += t;
    if (text.empty()) text = "Drive Ready and Idle";
    m_strStatus = text;
    // The text is rebuilt on each status update while polling; tracing only changes keeps the
    // trace from filling with equal lines.
    if (text != before)
        tqlTraceDlg::PostMsgWithFilter(static_cast<TQLTraceFilter>(0x80), "  >> Status Bar: \"%s\"", text.c_str());
}

std::string CUAppKor3::_GetGlobalProfilerProgControllerStatus() {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    _RebuildStatusText();
    return m_strStatus;
}

void CUAppKor3::RefreshStatusText() {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    _RebuildStatusText();
}

std::string CUAppKor3::GetStatusText() {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    return m_strStatus;
}

// Leaves m_strStatus as it is, so a text set just before the call stays on the line until the next
// rebuild.
void CUAppKor3::_ClearStatusBarWithProgramControllerAndMotionProfile() {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    for (auto& t : m_aTaskTexts) t.clear();
    for (auto& t : m_aProfilerTexts) t.clear();
    for (auto& s : m_aTaskStates) s = 0;
    for (auto& s : m_aProfilerStates) s = 0;
}

// A task that has not reported yet gives 0, which callers read as not running.
UINT CUAppKor3::_GetGlobalWhereAmI(unsigned short task) {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    return task < m_aTaskStates.size() ? m_aTaskStates[task] : 0;
}

HRESULT CUAppKor3::GetStatusBarProfilerString(std::string& text, UINT profiler) {
    std::lock_guard<std::mutex> lock(m_StatusLock);
    text = profiler < m_aProfilerTexts.size() ? m_aProfilerTexts[profiler] : std::string();
    return S_OK;
}

// Needs either the container or its calculation online, and an interface revision of at least 6.
// Otherwise the bar keeps its text; the result is 1 in every case.
int CUAppKor3::UpdateStatusBarWithProgramControllerAndMotionProfile() {
    calcOnlineKor3* calc = GetCalcOnlineKor3();
    if (GetOnlineStatus() != 1 && !(calc && calc->GetOnlineStatus() == 1)) return 1;
    IRegistry* registry = GetIRegistry();
    RevEnum rev = REV_0;
    unsigned short base = 0;
    if (!registry || registry->GetInterfaceRev(rev, base) != S_OK || rev <= 5) return 1;
    if (!registry->IsPoll()) {
        {
            // This block ends the lock before the call below takes the same mutex; holding it
            // across that call would deadlock.
            std::lock_guard<std::mutex> lock(m_StatusLock);
            m_strStatus = "Polling Stopped";
        }
        _ClearStatusBarWithProgramControllerAndMotionProfile();
    } else {
        // Polling again: the line says what the drive does, not that
        // polling stopped a while ago.
        RefreshStatusText();
    }
    if (CProgressBar* bar = GetProgressBar()) {
        const std::string text = GetStatusText();
        bar->SetPos(0);
        bar->SetText(text.c_str());
    }
    if (m_bWhereAmIOn) {
        const UINT v = _GetGlobalWhereAmI(m_nSelectedTask);
        // The page is touched only when the word changes. The new word is kept first, so a failed
        // lookup is not repeated until the word changes again.
        if (v != m_nLastWhereAmI) {
            m_nLastWhereAmI = v;
            if (v & kTaskRunning) {
                _ExecuteGlobalWhereAmI();
            } else if (auto* program = dynamic_cast<UApp3Program*>(GetUappCurrent())) {
                program->UpdateWhereAmI(-1);
            }
        }
    }
    return 1;
}

// With the word 0x04050012 it looks up program 5 and passes 0x12 as the program address. If a
// lookup fails it returns 0 before the view is changed.
int CUAppKor3::_ExecuteGlobalWhereAmI() {
    const UINT v = _GetGlobalWhereAmI(m_nSelectedTask);
    if (!(v & kTaskRunning)) return 0;
    UAppNodeBase* root = GetUappRoot();
    auto* programs = root ? dynamic_cast<UApp3CommonInstances*>(root->FindNode(UAppNodeBase::idPrograms)) : nullptr;
    IRegistry* registry = GetIRegistry();
    if (!programs || !registry) return 0;
    const RegistryIdType templ[5] = {UApp3Program::kObject, UApp3Program::kPlaceholder, 0, 0, 0};
    RegistryIdType address[5] = {};
    if (registry->ConvertInstance(templ, address, static_cast<unsigned short>((v >> 16) & 0x3FF)) != S_OK) return 0;
    auto* program = dynamic_cast<UApp3Program*>(programs->GetUAppNodeBaseFromInstance(address));
    if (!program) return 0;
    _ChangeView(program);
    RequestNodePage(program);
    return program->ExecuteWhereAmI(static_cast<int>(v & 0xFFFF));
}

int CUAppKor3::_SelectThreadForGlobalWhereAmI() {
    IRegistry* registry = GetIRegistry();
    if (!registry) return 0;
    RevEnum rev = REV_0;
    unsigned short base = 0;
    registry->GetInterfaceRev(rev, base);
    if (rev <= 9) {
        m_nSelectedTask = 0;
        return 1;
    }
    const RegistryIdType count[5] = {20501, 8213, 0, 0, 0};
    TqlVariant v;
    int64_t tasks = 0;
    if (SUCCEEDED(registry->GetAttribute(count, ATTR_cvxValue, v))) VariantToInt64(v, tasks);
    // A count that could not be read stays 0 and is treated like a single task: no dialog.
    if (tasks <= 1) return 1;
    SelectGlobalWhereAmI dlg(nullptr);
    dlg.SetIRegistry(registry);
    dlg.SetSelectedTask(m_nSelectedTask);
    // Cancelling keeps the task chosen before.
    if (dlg.DoModal() != IDOK) return 0;
    m_nSelectedTask = static_cast<unsigned short>(dlg.GetSelectedTask());
    return 1;
}
