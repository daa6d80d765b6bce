/*
 * Puts one motion program behind a page: it names the node, compiles with the program level,
 * writes start and stop commands to the drive and reports how a run ended. RunProgram marks a run
 * as followed; the container's tick then calls FollowRun, which waits until no program is active,
 * reads the code address through ReadWhereAmI and lets _RunEndText word the result. m_nRunFollowed
 * carries the run's state between these calls, and m_bWhereAmIBusy keeps them from overlapping.
 * Compiling goes through the base's CompileRoad, which hands the finished code to
 * AfterCodeGenerated.
 */
#include "projmodel/programs/UApp3Program.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/calcOnlineKor3.h"
#include "projmodel/programs/PrgPopUps.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/ProgramPages.h"
#include "projmodel/prg/PrgWords.h"
#include "registry/VariantInt.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <chrono>
#include <cstdio>
#include <new>

namespace motion_program {

constexpr RegistryIdType kTasks[5] = {20501, 8213, 0, 0, 0};        // UserProgramThread.TableSize
constexpr RegistryIdType kPrograms[5] = {20490, 8213, 0, 0, 0};     // Program.TableSize
constexpr RegistryIdType kTaskInstance = 50431;                     // UserPrgThreadInstance
constexpr RegistryIdType kStop[5] = {20486, 8260, 0, 0, 0};         // Axis.Stop
constexpr RegistryIdType kAnyActive[5] = {20490, 8299, 0, 0, 0};    // Program.AnyActive
// The instructions that end a run: End and the TERM behind the last statement.
constexpr uint16_t kEnd = 43, kTerm = 56;
constexpr int kHelpId = 135126;

}  // namespace motion_program

UApp3Program::UApp3Program(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3ProgramBase(uapp, view, resources) {
    SetViewManager(MakeProgramPage(kDialog, this, view, resources));
    SetNodeID(idProgram);
    // Named with its class because virtual dispatch inside a constructor goes no further down than
    // this class. It must run before _SetToolBarMask, as the base's initialization sets the mask
    // to 0.
    UApp3Program::_Initialize();
    m_nToolBarMask = 0;
    _SetToolBarMask();
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrExpanded, 1);
    SetColumnAttribute(kAttrHelpId, motion_program::kHelpId);
}

UApp3Program* UApp3Program::Create(CUApp* uapp, CSoftView* view, HINSTANCE resources) {
    return new (std::nothrow) UApp3Program(uapp, view, resources);
}

int UApp3Program::_Initialize() {
    // The base constructor has already run the base's _Initialize, which leaves m_bInitialized
    // alone, so the first call here passes this test and resets the state once more. Later calls
    // return at once and keep locks, marks and masks as they are.
    if (m_bInitialized) return 1;
    UApp3ProgramBase::_Initialize();
    BindVariables();
    m_bInitialized = 1;
    return 1;
}

int UApp3Program::SetName(const std::string& name) {
    // A program made anew has a blank name in the registry: its row shows
    // its default name, so that the user sees what was added.
    if (name.find_first_not_of(' ') == std::string::npos) return SetDefaultName(GetInstance());
    UApp3ProgramBase::SetName(name);
    return 1;
}

int UApp3Program::SetDefaultName(int number) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Program #%d", number);
    // The text handed over is never blank, so SetName takes its other branch and the two methods
    // do not call each other endlessly: a blank name on instance 3 becomes "Program #3" and is set
    // by the base.
    return SetName(buf);
}

int UApp3Program::GetToolBarId(int* id) {
    RegTypeEnum type{};
    IRegistry* registry = _GetRegistryInterface();
    const int t = registry && registry->GetCurrentRegistryType(type) == S_OK ? static_cast<int>(type) : 0;
    if (id) *id = t == 7 || t == 21 || t == 22 ? 4157 : 4001;
    return 1;
}

int UApp3Program::Compile() { return CompileRoad(true); }

void UApp3Program::AfterCodeGenerated(const CByteArray& code) {
    // Zero stands for no checksum learned yet. With 0x1234 stored, a compile giving 0x1234 again
    // changes nothing, while 0x5678 flags the target as modified and becomes the new value to
    // compare with.
    const WORD checksum = ProgramCodeChecksum(code);
    // The first compile after loading only learns the checksum; a later
    // one with other code means the device holds an older program.
    if (m_nChecksum != 0 && checksum != m_nChecksum)
        if (IRegistry* registry = _GetRegistryInterface()) registry->SetTargetModified(1);
    m_nChecksum = checksum;
}

bool UApp3Program::ReadInt(const RegistryIdType* address, int& value) const {
    IRegistry* registry = _GetRegistryInterface();
    TqlVariant v;
    int64_t n = 0;
    if (!registry || FAILED(registry->GetAttribute(address, ATTR_cvxValue, v)) || !VariantToInt64(v, n)) return false;
    value = static_cast<int>(n);
    return true;
}

int UApp3Program::GetTaskNumber() {
    RegistryIdType address[5] = {};
    int task = 0;
    // An unreadable task number comes back as 0, the same as a program on task 0. PruneUnusedTasks
    // therefore calls ReadInt itself, where a failure can be told apart.
    if (!ItemAddress(kItemThreadNumber, address, false) || !ReadInt(address, task)) return 0;
    return task;
}

int UApp3Program::OnEditorNotify(UINT id, UINT code) {
    if (id != kToolBarNotify) return 0;
    switch (code) {
    // The notification counts as handled whatever RunProgram or StopProgram returns, as both tell
    // the user about a failure themselves.
    case kCmdRun: RunProgram(); return 1;
    case kCmdStop: StopProgram(); return 1;
    case kCmdIoPicker:
    case kCmdOperatorPicker: ShowPicker(code); return 1;
    default: return UApp3ProgramBase::OnEditorNotify(id, code);
    }
}

int UApp3Program::ShowPicker(UINT command) {
    std::unique_ptr<PrgPopUpGrid> popup;
    int kind = PrgWndCtrl::kKindIO;
    if (command == kCmdOperatorPicker) {
        popup = std::make_unique<PrgPopUpOpr>();
        popup->SetCaption("Select Math Operator");
        kind = PrgWndCtrl::kKindOperators;
    } else {
        RegTypeEnum type{};
        IRegistry* registry = _GetRegistryInterface();
        if (registry && SUCCEEDED(registry->GetCurrentRegistryType(type)) &&
            (type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB)) {
            popup = std::make_unique<PrgPopUpIO_VyxP>();
            popup->SetCaption("Select VyxP Inputs/Outputs");
        } else {
            popup = std::make_unique<PrgPopUpIO_Kor>();
            popup->SetCaption("Select Kor-3/4 Inputs/Outputs");
        }
    }
    popup->SetIRegistry(_GetRegistryInterface());
    popup->SetComParameters(GetUApp());
    // A second picker of a kind is refused and dropped; the open one shows.
    GetWndCtrl().AddWindow(GetUApp() ? GetUApp()->GetResourceModule() : m_hResources, std::move(popup), kind);
    return GetWndCtrl().DisplayWindow(kind) ? 1 : 0;
}

namespace {

// What a run that did not start says: the step that failed, and whether the
// project is still online to the drive.
std::string NotStarted(const char* step, IRegistry* registry) {
    std::string text = "The program was not started: ";
    text += step;
    text += ".\n";
    if (registry->IsOnline() != S_OK) text += "The project is no longer online to the drive.\n";
    return text;
}

std::string RunText(const char* format, int a) {
    char text[256];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

}  // namespace

int UApp3Program::RunProgram() {
    // A run or a where-am-I read of this program is under way.
    if (m_bWhereAmIBusy) return 1;
    // Set for the rest of RunProgram and cleared on each way out. While it is 1, FollowRun and
    // ReadWhereAmI return early, so a tick that arrives during a message box or a drive access
    // cannot start a second direct read.
    struct Busy {
        int& flag;
        explicit Busy(int& f) : flag(f) { flag = 1; }
        ~Busy() { flag = 0; }
    } busy(m_bWhereAmIBusy);
    IRegistry* registry = _GetRegistryInterface();
    RegistryIdType runAnytime[5] = {}, initiate[5] = {};
    if (!registry || !ItemAddress(kItemRunAnytime, runAnytime, false) || !ItemAddress(kItemInitiate, initiate, false)) {
        plat::MessageBox("Internal Error: _GetRegistryInterface ()->ConvertInstance.\n", {}, MB_OK);
        return 0;
    }
    // An enabled drive needs no further check. Otherwise, and also with no application object, the
    // drive's own RunAnytimeEnable decides: nonzero lets the start go ahead, zero or a failed read
    // ends here.
    if (!m_pUApp || !m_pUApp->IsDriveEnabled()) {
        TqlVariant value;
        int64_t anytime = 0;
        if (FAILED(registry->ReadDirect(runAnytime, value, static_cast<OnlineValueStorageEnum>(0), 0)) ||
            !VariantToInt64(value, anytime)) {
            plat::MessageBox(NotStarted("the drive did not answer the read of its RunAnytimeEnable", registry), {},
                             MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        if (anytime == 0) {
            plat::MessageBox("FYI: Drive must be enabled to run a program(or RunAnytime set).\n", {}, MB_OK);
            return 0;
        }
    }
    TqlVariant one(1);
    if (FAILED(registry->WriteDirect(initiate, one, 1))) {
        plat::MessageBox(NotStarted("the drive did not take its Initiate command", registry), {},
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Set after the write has gone through, so a refused start leaves the state and status text of
    // an earlier run untouched.
    m_nRunFollowed = 1;
    m_nRunAskedAt = 0;  // the drive is asked at the next tick, unless the poll tells first
    // The poll's change count is taken as the starting point, so FollowRun does not mistake a
    // reading from before this start for news about it.
    if (auto* family = dynamic_cast<CUAppKor3*>(m_pUApp))
        if (calcOnlineKor3* calc = family->GetCalcOnlineKor3()) calc->ProgramsActive(&m_nRunPollChanges);
    m_nWhereAmILine = -1;
    _ShowRunStatus("Running.");
    return 1;
}

int UApp3Program::StopProgram() {
    IRegistry* registry = _GetRegistryInterface();
    // Stop is written as a pulse, 1 and then 0. The && leaves the 0 out when the 1 failed, and a
    // failure of either write is reported as a failed stop.
    TqlVariant one(1), zero(0);
    // The stop must be known to have reached the device: a moving axis
    // that the user believes stopped is a hazard.
    const bool stopped = registry && SUCCEEDED(registry->WriteDirect(motion_program::kStop, one, 1)) &&
                         SUCCEEDED(registry->WriteDirect(motion_program::kStop, zero, 1));
    if (!stopped) {
        plat::MessageBox("Stop failed: the device did not take the Stop command.\n", {}, MB_OK | MB_ICONERROR);
        return 0;
    }
    // A stop with no run being followed must not set 2, or FollowRun would start looking for the
    // end of a run that this page never began.
    if (m_nRunFollowed) m_nRunFollowed = 2;
    return 1;
}

void UApp3Program::_ShowRunStatus(const std::string& text) {
    // The text is kept apart from the editor, and the editor that got it is remembered, so
    // FollowRun can show it again when the page comes up with another editor.
    m_strRunStatus = text;
    m_pRunStatusShownIn = GetEditor();
    if (m_pRunStatusShownIn) m_pRunStatusShownIn->SetStatusText(text);
}

std::string UApp3Program::_RunEndText(int address) const {
    const PrgInstrMsg* r = FindLineByAddress(address);
    const int line = r ? r->line : -1;
    if (line < 0)
        return RunText("The run ended: the drive stands at code address %d, on no line of this program.", address);
    // Whether the instruction it stands at ends a run, in the code as it was
    // downloaded (the project's copy: a program that runs on the drive is
    // locked against edits). Past the last word stands the closing TERM.
    bool atEnd = false;
    RegistryIdType at[5] = {};
    TqlVariant value;
    IRegistry* registry = _GetRegistryInterface();
    if (registry && ItemAddress(kItemCode, at, false) && SUCCEEDED(registry->GetAttribute(at, ATTR_cvxValue, value)) &&
        value.vt == VT_TQLBYTEARRAY && value.pTqlBytes) {
        const CByteArray& code = *value.pTqlBytes;
        // With 20 code words, address 19 is looked up in the code and address 20 counts as kTerm,
        // so a program standing just behind its last word is reported as ended at its end.
        const bool inside = address >= 0 && address < prgwords::WordCount(code);
        const uint16_t word = inside ? prgwords::Get(code, address) : motion_program::kTerm;
        atEnd = word == motion_program::kEnd || word == motion_program::kTerm;
    }
    if (atEnd) return RunText("The run ended at the program's end (line %d).", line);
    // The statement's text, as the page shows it.
    std::string statement;
    size_t from = 0;
    for (int n = 1; n < line && from != std::string::npos; ++n) {
        from = m_text.find('\n', from);
        if (from != std::string::npos) ++from;
    }
    if (from != std::string::npos && from <= m_text.size()) {
        statement = m_text.substr(from, m_text.find('\n', from) - from);
        while (!statement.empty() && (statement.back() == '\r' || statement.back() == ' ' || statement.back() == '\t'))
            statement.pop_back();
        statement.erase(0, statement.find_first_not_of(" \t"));
    }
    // The statement is joined on after formatting, so neither a percent sign in it nor the
    // 256-character buffer in RunText can spoil it.
    if (m_nRunFollowed == 2) return RunText("The run was stopped by Stop at line %d: ", line) + statement;
    return RunText("The run ended at line %d, before the program's end: the drive stopped the program at ", line) +
           "\"" + statement + "\" and runs no program.";
}

void UApp3Program::FollowRun(int polled, unsigned changes) {
    // Done before the test for a followed run, so the closing message of a finished run also
    // reaches a newly opened editor.
    if (GetEditor() != m_pRunStatusShownIn) _ShowRunStatus(m_strRunStatus);
    if (!m_nRunFollowed || m_bWhereAmIBusy) return;
    IRegistry* registry = _GetRegistryInterface();
    if (!registry || registry->IsOnline() != S_OK) {
        // Offline, the page no longer knows whether the program runs.
        m_nRunFollowed = 0;
        _ShowRunStatus("");
        return;
    }
    int64_t active = 0;
    // A new change count makes the poll's value newer than the last look: at count 4 after a
    // remembered 3, polled is taken without asking the drive. An unchanged count, or polled at -1,
    // leads to the direct read.
    if (changes != m_nRunPollChanges && polled >= 0) {
        // The poll read a change since the run was last looked at.
        m_nRunPollChanges = changes;
        active = polled;
    } else {
        // No newer reading (a run that ended before the poll saw it run
        // changes nothing): the drive is asked, seldom, as a direct read
        // holds the poll up.
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
        // Asked at 5000 ms, the drive is left alone by a tick at 5400 and asked again by one at
        // 6000. The time is noted before the read, so a drive that fails to answer is not asked at
        // every tick either.
        if (now - m_nRunAskedAt < 1000) return;
        m_nRunAskedAt = now;
        TqlVariant value;
        m_bWhereAmIBusy = 1;
        const HRESULT r =
            registry->ReadDirect(motion_program::kAnyActive, value, static_cast<OnlineValueStorageEnum>(0), 0);
        m_bWhereAmIBusy = 0;
        if (FAILED(r) || !VariantToInt64(value, active)) return;
    }
    if (active != 0) return;
    int address = -1;
    // On a failed read the run stays followed and a later tick tries again.
    if (!ReadWhereAmI(&address)) return;
    // Must come before the reset below, as _RunEndText tells a stop by the user from other ends by
    // m_nRunFollowed being 2.
    const std::string text = _RunEndText(address);
    m_nRunFollowed = 0;
    const PrgInstrMsg* line = FindLineByAddress(address);
    m_nWhereAmILine = line ? line->line : -1;
    if (IProgSubscriber* editor = GetEditor(); editor && m_nWhereAmILine > 0) editor->SetRowCol(m_nWhereAmILine, 0);
    _ShowRunStatus(text);
}

int UApp3Program::ExecuteWhereAmI(int address) {
    const PrgInstrMsg* r = FindLineByAddress(address);
    m_nWhereAmILine = r ? r->line : -1;
    if (m_nWhereAmILine < 0) FailureBeep();
    else if (IProgSubscriber* editor = GetEditor()) editor->SetRowCol(m_nWhereAmILine, 0);
    return 1;
}

int UApp3Program::UpdateWhereAmI(int address) {
    m_nWhereAmILine = -1;
    const PrgInstrMsg* r = FindLineByAddress(address);
    if (IProgSubscriber* editor = GetEditor()) editor->SetRowCol(r ? r->line : 0, 0);
    return 1;
}

// Finds the highest task number in use and deletes the tasks above it from the top down. With 5
// tasks and programs on 0 and 2, highest is 2, so instances 4 and 3 go and the table size ends at
// 3; task 1 stays although no program uses it.
int UApp3Program::PruneUnusedTasks(int flags) {
    if (!(flags & 3) || GetRegistryRev() <= 9 || DoesAddressExist(motion_program::kTasks) != 1) return 1;
    int tasks = 0, programs = 0;
    if (!ReadInt(motion_program::kTasks, tasks) || tasks <= 1) return 1;
    if (!ReadInt(motion_program::kPrograms, programs)) return 1;
    IRegistry* registry = _GetRegistryInterface();
    int highest = 0;
    for (int n = 0; n < programs; ++n) {
        const RegistryIdType instance[5] = {kObject, kPlaceholder, 0, 0, 0};
        const RegistryIdType templ[5] = {kObject, kPlaceholder, kItemThreadNumber, 0, 0};
        RegistryIdType address[5] = {};
        HRESULT r = registry->ConvertInstance(instance, address, static_cast<unsigned short>(n));
        if (r == S_FALSE) continue;  // no such program: it uses no task
        if (r == S_OK) r = registry->ConvertInstance(templ, address, static_cast<unsigned short>(n));
        int task = 0;
        // A task number that cannot be read may be the highest: deleting
        // tasks on a guess could take one a program still runs on.
        if (r != S_OK || !ReadInt(address, task)) return 1;
        if (task > highest) highest = task;
    }
    if (highest + 1 >= tasks) return 1;
    char question[160];
    std::snprintf(question, sizeof question,
                  "Deleting Unused Tasks.\n\nNo program uses the tasks above task %d. Delete them?", highest);
    if (plat::MessageBox(question, "Deleting Unused Tasks", MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
    while (highest + 1 < tasks) {
        const RegistryIdType templ[5] = {20501, motion_program::kTaskInstance, 0, 0, 0};
        RegistryIdType task[5] = {};
        HRESULT r = registry->ConvertInstance(templ, task, static_cast<unsigned short>(tasks - 1));
        if (r == S_OK) r = registry->DeleteInstance(task);
        if (FAILED(r) || r == S_FALSE) {
            RegistryFailed(r == S_FALSE ? E_FAIL : r);
            return 1;
        }
        // The size is written after each single deletion, so a later deletion that fails leaves
        // the table size in step with the tasks already gone.
        --tasks;
        TqlVariant count(tasks);
        RegistryIdType size[5] = {20501, 8213, 0, 0, 0};
        r = registry->SetAttribute(size, ATTR_cvxValue, count);
        if (FAILED(r)) {
            RegistryFailed(r);
            return 1;
        }
    }
    return 1;
}

void UApp3Program::Print(PrintJob* job) {
    const DWORD options = m_pUApp ? m_pUApp->GetPrintOptions() : 0;
    if (job && (options & 0x10)) {
        job->CreateNewPage();
        job->AddSectionHeader(GetName(), nullptr, 1);
        job->PrintFooter();
        m_columnPositions = {50, 75, 300};
        RegTypeEnum type{};
        IRegistry* registry = _GetRegistryInterface();
        const int t = registry && registry->GetCurrentRegistryType(type) == S_OK ? static_cast<int>(type) : 0;
        // Types outside this list get column -2 instead of 1 or 2 in the two task rows; an
        // unreadable type counts as 0 and is outside it.
        const bool tasks = t == 3 || t == 4 || t == 6 || t == 7 || t == 9 || t == 16 || t == 17 || t == 20 ||
                           t == 21 || t == 22;
        const short task = tasks ? 1 : -2;
        const tagPrintColumn rows[] = {
            {0, "Program Settings:", {}, ATTR_cvxValue, 0},
            {task, nullptr, {kObject, kPlaceholder, kItemThreadNumber, 0, 0}, ATTR_Title, 1},
            {static_cast<short>(tasks ? 2 : -2), nullptr, {kObject, kPlaceholder, kItemThreadNumber, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {kObject, kPlaceholder, kItemRunAnytime, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {kObject, kPlaceholder, kItemRunAnytime, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {kObject, kPlaceholder, kItemGlobalWhereAmI, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {kObject, kPlaceholder, kItemGlobalWhereAmI, 0, 0}, ATTR_cvxValue, 0},
            {0, " ", {}, ATTR_cvxValue, 0},
            {-1, nullptr, {}, ATTR_cvxValue, 0}};
        PrintGroup(job, rows, static_cast<unsigned short>(m_nInstanceNumber));
    }
    UApp3ProgramBase::Print(job);
}
