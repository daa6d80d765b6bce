/*
 * Holds what the program kinds share: the text, its compile into the registry's code value, the
 * line marks the editor shows, formatting, printing, locking and the where-am-I read. m_text is
 * the working copy; TextFromEditor fills it from the page, and CompileRoad stores it in the
 * registry, loads it back and runs m_coding over it. Meanwhile the compiler's side of this node
 * opens line records and marks errors, and m_bValid gathers the outcome. AmIValid and
 * SendToRegistry rest on that result, and busy flags keep a compile or a where-am-I read from
 * being entered twice.
 */
#include "projmodel/programs/UApp3ProgramBase.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/CoUApp3Program.h"
#include "projmodel/ZentarPrgVariables.h"
#include "projmodel/prg/PrgAutoFormatter.h"
#include "projmodel/prg/PrgRegistryVariables.h"
#include "projmodel/programs/PrgTreeMenu.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3ProgramBaseCollection.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <QApplication>

#include <cstdio>

namespace program_base {

std::string Format(const char* format, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

// The binary program of an empty text: the end word alone.
const CByteArray kEndOnlyCode = {0x00, 0x38};

constexpr UINT kEditClear = 57632, kEditCopy = 57634, kEditCut = 57635, kEditFind = 57636, kEditPaste = 57637,
               kEditReplace = 57641, kEditUndo = 57643;
constexpr UINT kEditCommands[] = {kEditClear, kEditCopy, kEditCut, kEditFind, kEditPaste, kEditReplace, kEditUndo};

// A line longer than this is left as it stands by the formatter.
constexpr size_t kMaxFormattedLine = 500;

// Cuts a line before its comment, adds the given one and ends the line.
std::string WithComment(std::string line, const std::string& comment) {
    // For "MOVE 'old" with a line end and the comment "new", the cuts leave "MOVE", and the result
    // is "MOVE", a tab, "'new" and CR LF. The second trim takes off the blanks that stood before
    // the old quote.
    const size_t cr = line.find('\r');
    if (cr != std::string::npos) line.erase(cr);
    line = plat::TrimRight(line, plat::kBlanksAndLineEnds);
    const size_t quote = line.find('\'');
    if (quote != std::string::npos) line.erase(quote);
    line = plat::TrimRight(line, plat::kBlanksAndLineEnds);
    return line + "\t'" + comment + "\r\n";
}

}  // namespace program_base

UApp3ProgramBase::UApp3ProgramBase(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppCommonInstance(uapp, view, resources),
      m_pPublisher(std::make_unique<CoUApp3Program>()),
      m_pWndCtrl(std::make_unique<PrgWndCtrl>()) {
    // The pop-up control, the publisher and the compiler each get a pointer back to this node; the
    // destructor closes the pop-ups before it unbinds the publisher.
    m_pWndCtrl->SetOwnerNode(this);
    m_pPublisher->Bind(this);
    m_coding.SetNode(this);
    UApp3ProgramBase::_Initialize();
}

UApp3ProgramBase::~UApp3ProgramBase() {
    // The pop-ups reach this node while they close, and no page of the user
    // application any more.
    m_pWndCtrl->DetachFromContainer();
    m_pWndCtrl.reset();
    m_pPublisher->Bind(nullptr);
    m_coding.SetOutput(nullptr);
}

IProgPublisher* UApp3ProgramBase::GetProgPublisher() { return m_pPublisher->GetProgPublisher(); }

int UApp3ProgramBase::_Initialize() {
    // This version never sets m_bInitialized. The deriving kind does so when its own set-up is
    // complete, and from then on a call changes nothing here.
    if (m_bInitialized) return 1;
    m_nLastOnlineStatus = 0;
    m_bLocked = 0;
    m_bSavedLock = 0;
    m_nWhereAmILine = -1;
    m_nToolBarMask = 0;
    m_nCurrentLine = -1;
    m_bValid = 0;
    m_bCompileBusy = 0;
    m_bWhereAmIBusy = 0;
    m_bParserDisabled = 0;
    return 1;
}

void UApp3ProgramBase::BindVariables() {
    // Binding happens once. When neither source was there, m_pVariables stays null and the next
    // call tries again, which is why CompileRoad and AutoFormat call this before they use the
    // compiler.
    if (m_pVariables) return;
    if (auto* kor3 = dynamic_cast<CUAppKor3*>(m_pUApp)) {
        m_pVariables = std::make_unique<ZentarPrgVariables>(kor3->GetVariables());
    } else if (IRegistry* registry = _GetRegistryInterface()) {
        m_pVariables = std::make_unique<PrgRegistryVariables>(registry);
    }
    if (m_pVariables) m_coding.SetVariables(m_pVariables.get());
}

void UApp3ProgramBase::RegistryFailed(HRESULT result) const {
    plat::MessageBox(program_base::Format("Internal Error: Registry Interface call failed, result = %X\n",
                                          static_cast<unsigned>(result)),
                     {}, MB_OK);
}

bool UApp3ProgramBase::ItemAddress(RegistryIdType item, RegistryIdType out[5], bool report) const {
    IRegistry* registry = _GetRegistryInterface();
    // For a motion program's run-anytime item the template is {20490, 34047, 8722, 0, 0};
    // ConvertInstance fills out with the address for m_nInstanceNumber. The virtual ids let one
    // method serve each program kind.
    const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), item, 0, 0};
    const HRESULT r = registry ? registry->ConvertInstance(templ, out, static_cast<unsigned short>(m_nInstanceNumber))
                               : E_FAIL;
    // S_FALSE: the number converts, but this registry has no such address.
    if (r != S_OK) {
        if (report) RegistryFailed(r);
        return false;
    }
    return true;
}

CByteArray* UApp3ProgramBase::ItemBytes(RegistryIdType item) const {
    RegistryIdType address[5] = {};
    if (!ItemAddress(item, address, true)) return nullptr;
    TqlVariant value;
    const HRESULT r = _GetRegistryInterface()->GetAttribute(address, ATTR_cvxValue, value);
    if (FAILED(r) || value.vt != VT_TQLBYTEARRAY || !value.pTqlBytes) {
        RegistryFailed(FAILED(r) ? r : E_FAIL);
        return nullptr;
    }
    // The caller gets the registry's own array, not a copy: _StoreProgramToRegistry and
    // CompileRoad write through it. It must not be freed, and is fetched anew for each use.
    return value.pTqlBytes;
}

int UApp3ProgramBase::_StoreProgramToRegistry() {
    // Checked before anything is written, so text is not stored for an instance that has no code
    // value to go with it.
    if (!ItemBytes(kItemCode)) return 0;
    CByteArray* cabinet = ItemBytes(kItemCabinet);
    if (!cabinet) return 0;
    std::vector<BYTE> bytes;
    if (!ProgramTextBytes(m_text, bytes)) {
        // The registry's value holds no more: the stored program stays as
        // it was, and the compile fails.
        plat::MessageBox(program_base::Format("Program #%d is too big for Program.%d.cvxCabinet, press Undo",
                                              m_nInstanceNumber, m_nInstanceNumber),
                         {}, MB_OK);
        return 0;
    }
    cabinet->assign(bytes.begin(), bytes.end());
    return 1;
}

int UApp3ProgramBase::_LoadProgramFromRegistry() {
    CByteArray* cabinet = ItemBytes(kItemCabinet);
    if (!cabinet) return 0;
    m_text.assign(cabinet->begin(), cabinet->end());
    return 1;
}

void UApp3ProgramBase::InstanceLoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    UAppCommonInstance::InstanceLoadFromRegistry(ok, messages, continueOnFailure);
    // m_text must be loaded before the key data, which is worked out from it. CompileRoad also
    // passes through here, so the compiler sees the text as the registry holds it.
    _LoadProgramFromRegistry();
    SetKeyDataText(GetKeyDataText());
}

std::string UApp3ProgramBase::GetKeyDataText() { return ProgramKeyDataText(m_text); }

void UApp3ProgramBase::ClearLines() {
    m_lines.Clear();
    m_nCurrentLine = -1;
}

int UApp3ProgramBase::Compile() { return CompileRoad(false); }

int UApp3ProgramBase::CompileRoad(bool motion) {
    // A compile started from a message box or a callback of a running one
    // has compiled nothing: it must not pass for a good one.
    if (m_bCompileBusy) return 0;
    struct Busy {
        int& flag;
        explicit Busy(int& f) : flag(f) { flag = 1; }
        ~Busy() { flag = 0; }
    } busy(m_bCompileBusy);
    m_nWhereAmILine = -1;
    BindVariables();
    // Compile of this class passes false and so leaves the compiler's mode as it is.
    if (motion) m_coding.SetXolAdvSysMode(GetProgLevel());
    if (!_StoreProgramToRegistry()) {
        ClearLines();
        GetInstrMsg(1, 0);
        SetLineMessage(program_base::Format("Error: Program #%d was not stored.", m_nInstanceNumber));
        SetLineError(1);
        return 0;
    }
    int ok = 1;
    std::string messages;
    InstanceLoadFromRegistry(ok, messages, 0);
    ClearLines();
    // The code value is fetched for this compile only: the registry may
    // drop or rebuild the instance between compiles.
    CByteArray* code = ItemBytes(kItemCode);
    if (!code) return 0;
    if (m_text.empty()) {
        // An empty program must not leave the previous code to be downloaded.
        *code = program_base::kEndOnlyCode;
        AfterCodeGenerated(*code);
        m_bValid = 1;
        return 1;
    }
    GetInstrMsg(1, 0);
    // Set before the compiler runs, because SetLineError and MarkLineError clear it when an error
    // is marked. The result needs both this flag and the compiler's own return value.
    m_bValid = 1;
    m_coding.SetOutput(code);
    const BOOL generated = m_coding.Compile(this, GetCompileKind());
    // The compiler must not keep the pointer past this call, as the array belongs to the registry.
    m_coding.SetOutput(nullptr);
    AfterCodeGenerated(*code);
    return m_bValid && generated ? 1 : 0;
}

// ---- the compiler's side ----

void UApp3ProgramBase::GetInstrMsg(int line, int position) {
    m_lines.GetInstrMsg(line, position);
    m_nCurrentLine = line;
}

void UApp3ProgramBase::SetLineError(BOOL flag) {
    PrgInstrMsg* r = m_lines.Current();
    if (!r) return;
    // Clearing the dot does not make the program valid again; one error in a compile is enough
    // until CompileRoad sets the flag anew.
    r->redDot = flag;
    if (flag) m_bValid = 0;
}

void UApp3ProgramBase::SetLineMessage(const std::string& text) {
    PrgInstrMsg* r = m_lines.Current();
    // The first message of a line wins; later ones are dropped.
    if (r && r->message.empty()) r->message = text;
}

void UApp3ProgramBase::MarkLineError(int line, const std::string& text) {
    // The line need not be the current one. One without a record is left alone and does not make
    // the program invalid; one already marked keeps its message.
    PrgInstrMsg* r = m_lines.FindLineRecordExact(line);
    if (!r) return;
    if (!r->redDot) {
        r->redDot = 1;
        if (r->message.empty()) r->message = text;
    }
    m_bValid = 0;
}

void UApp3ProgramBase::SetElseInstr(BOOL flag) {
    if (PrgInstrMsg* r = m_lines.Current()) r->elseFlag = flag;
}

void UApp3ProgramBase::ShiftPositions(int position, int count) { m_lines.ShiftLineAddresses(position, count, 0); }

int UApp3ProgramBase::WriteLineMap(FILE* file, int* ok) {
    if (!ok) return 0;
    // Records and text lines are paired by order, not by number: each record takes the next line
    // of m_text. A line brings its own line end, so the format adds none, and once the text is
    // used up the remaining records print with empty text.
    size_t at = 0;
    for (const PrgInstrMsg& r : m_lines.Records()) {
        if (!*ok) break;
        size_t end = m_text.find('\n', at);
        end = end == std::string::npos ? m_text.size() : end + 1;
        const std::string source = m_text.substr(at, end - at);
        at = end;
        if (std::fprintf(file, "%4d(%4d) %s", r.line, r.position, source.c_str()) < 0) *ok = 0;
        if (*ok && (r.elseFlag || r.redDot || !r.message.empty()) &&
            std::fprintf(file, "           [%s%s%s]\n", r.elseFlag == 1 ? ", -ELSE instr- " : "",
                         r.redDot ? ",RedDot ," : "", r.message.c_str()) < 0)
            *ok = 0;
    }
    return *ok;
}

// ---- the editor's questions ----

int UApp3ProgramBase::ParseProgram(int indent, int comment, int force) {
    // With the parser switched off, the old marks are dropped rather than left on text they may no
    // longer fit; force overrides the switch.
    if (IsMotionProgram() && m_bParserDisabled && !force) {
        ClearLines();
        m_nWhereAmILine = -1;
        return 1;
    }
    if (!m_pView) return 0;
    // Formatting changes the editor's lines, so it must come before TextFromEditor, or the compile
    // would work on the unformatted text.
    if (indent || comment) AutoFormat(indent, comment);
    if (!TextFromEditor()) return 0;
    Compile();  // the editor reads the marks
    return 1;
}

int UApp3ProgramBase::OnEditorNotify(UINT id, UINT code) {
    if (id != kToolBarNotify) return 0;
    switch (code) {
    case kCmdLock: ToggleLock(); return 1;
    case kCmdWhereAmI: ShowWhereAmI(); return 1;
    case kCmdParserSwitch: ToggleParserSwitch(); return 1;
    case kCmdVariablesTree:
        // Real-time programs (kind 3) drag with filter 1, cyclic ones (4) with 2.
        ShowVariablesTree(GetCompileKind() == 3 ? DRAGFILTER_SERVO
                          : GetCompileKind() == 4 ? DRAGFILTER_CYCLIC
                                                  : DRAGFILTER_NORMAL);
        return 1;
    default: return 0;
    }
}

BOOL UApp3ProgramBase::ShowVariablesTree(int filter) {
    RegTypeEnum type{};
    IRegistry* registry = _GetRegistryInterface();
    if (registry) registry->GetCurrentRegistryType(type);
    auto popup = std::make_unique<PrgTreeMenu>(static_cast<unsigned>(type));
    popup->SetCaption("Select Variables From Tree");
    popup->SetDragFilter(static_cast<EnumFilterDragDataNode>(filter));
    popup->SetProgramText(true);
    popup->SetIRegistry(registry);
    popup->SetComParameters(GetUApp());
    // A second tree is refused and dropped; the open one shows.
    m_pWndCtrl->AddWindow(GetUApp() ? GetUApp()->GetResourceModule() : m_hResources, std::move(popup),
                          PrgWndCtrl::kKindVariables);
    return m_pWndCtrl->DisplayWindow(PrgWndCtrl::kKindVariables);
}

int UApp3ProgramBase::OnCommand(UINT id, LONG code) {
    // LevelOfCommand gives 0 for ids that set no level, so these go on to the editor below.
    if (const int level = UApp3ProgramBaseCollection::LevelOfCommand(id)) return SetProgLevel(level);
    if (id != program_base::kEditCopy) {
        if (id == 19312) return 0;
        // A nonzero low word in code ends the command here as handled; Copy is exempt and goes to
        // the editor regardless.
        if (code & 0xFFFF) return 1;
    }
    if (m_pEditor && SUCCEEDED(m_pEditor->DoEditCommand(id))) return 1;
    for (UINT edit : program_base::kEditCommands)
        if (edit == id) return 0;
    return UAppNodeBase::OnCommand(id, code);
}

int UApp3ProgramBase::OnUpdateCommand(CCmdUI* ui, int) {
    if (!ui) return 0;
    switch (ui->m_nID) {
    case 19250:
    case 19251:
        ui->Enable(IsMotionProgram());
        return 1;
    case 19283:
        ui->Enable(IsMotionProgram() && !(m_pUApp && m_pUApp->GetOnlineStatus() == 1));
        return 1;
    case 19296:
    case 19316:
    case program_base::kEditCopy:
    case program_base::kEditCut:
    case program_base::kEditPaste: ui->Enable(TRUE); return 1;
    default: {
        TqlOnCmdItem* menu = GetLevelMenu();
        if (!menu || !menu->OnUpdateCommand(ui)) return 0;
        // The entry of the collection's current level gets the check mark, the others lose it.
        ui->SetCheck(UApp3ProgramBaseCollection::LevelOfCommand(ui->m_nID) == GetProgLevel() ? 1 : 0);
        return 1;
    }
    }
}

void UApp3ProgramBase::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    PruneUnusedTasks(flags);
    m_bParserDisabled = 0;
    if (flags & kValidLeavingPage) {
        // The page is left (or a program added while it shows): the text
        // typed is parsed and kept as it is, errors and all; they are told
        // line by line, and the program stays free to be reopened and
        // mended. A program whose page is not shown is not in the way.
        if (IsPageOpenWithEditor()) {
            ParseProgram(0, 0, 1);
            messages += ErrorLinesMessage();
        }
        if (ok || continueOnFailure) UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
        return;
    }
    // 1 is a download, 2 a save, and 10 is added when the page is open with its editor: a download
    // from an open page is 11. Save wins when both bits are set. With neither bit, at 0 or 10,
    // nothing is compiled here.
    int situation = (flags & kValidSave) ? 2 : (flags & kValidDownload) ? 1 : 0;
    if (IsPageOpenWithEditor()) situation += 10;
    if (situation == 1 || situation == 2 || situation == 11) {
        if (situation == 11 && !TextFromEditor()) {
            // Without the editor's text the code in the registry may be older
            // than what the user sees: it must not go to the device.
            ok = 0;
            messages += TrimmedName() + ": the program text could not be read from the editor.\n";
        } else if (!Compile()) {
            ok = 0;
            messages += ValidityErrorMessage();
        }
    } else if (situation == 12) {
        // Saving from an open page parses the editor's text for its marks, but errors found do not
        // clear ok here, so they do not hold up the save.
        ParseProgram(0, 0, 1);
    }
    if (ok || continueOnFailure) UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
}
int UApp3ProgramBase::GetToolBarId(int* id) {
    if (id) *id = static_cast<int>(kToolBarNotify);
    return 1;
}

int UApp3ProgramBase::GetLineErrorFlag(int line, int& flag) const {
    flag = 0;
    const PrgInstrMsg* r = m_lines.FindLineRecord(line);
    if (!r) return 0;
    flag = r->redDot;
    return 1;
}

std::string UApp3ProgramBase::ErrorLinesMessage() {
    std::string lines;
    size_t listed = 0, more = 0;
    for (const PrgInstrMsg& r : m_lines.Records()) {
        if (!r.redDot) continue;
        // Past the cap, errors are counted but not listed: three beyond it end the text with "...
        // and 3 more lines with errors."
        if (listed == kErrorLinesListed) {
            ++more;
            continue;
        }
        ++listed;
        lines += "Line " + std::to_string(r.line) + ": " + (r.message.empty() ? "error" : r.message) + "\n";
    }
    if (lines.empty()) return {};
    if (more) lines += "... and " + std::to_string(more) + " more lines with errors.\n";
    // "<name> has marked Errors.\n" introduces the lines.
    std::string head = ValidityErrorMessage();
    // The full stop at the end becomes a colon; a head that ends otherwise is left as it is.
    if (head.size() >= 2 && head.compare(head.size() - 2, 2, ".\n") == 0) head.replace(head.size() - 2, 2, ":\n");
    return head + lines;
}

int UApp3ProgramBase::GetLineErrorText(int line, std::string& text) const {
    text.clear();
    const PrgInstrMsg* r = m_lines.FindLineRecord(line);
    if (!r) return 0;
    text = r->message;
    return 1;
}

int UApp3ProgramBase::CopyLineError(int line, int from) {
    PrgInstrMsg* target = m_lines.FindLineRecordExact(line);
    if (!target) return 0;
    const PrgInstrMsg* source = m_lines.FindLineRecordExact(from);
    if (source && source->redDot) {
        // Copied before the next lookup, so the text does not depend on the source record's
        // pointer staying good. A message already on the target is kept.
        const std::string message = source->message;
        target = m_lines.FindLineRecordExact(line);
        target->redDot = 1;
        if (target->message.empty()) target->message = message;
    }
    return 1;
}

int UApp3ProgramBase::ProbeLine(int line) const {
    m_lines.FindLineRecordExact(line);
    return 0;
}

int UApp3ProgramBase::GetLineMarks(int line, int& marks) const {
    marks = 0;
    if (!m_lines.FindLineRecordExact(line)) return 0;
    if (line == m_nWhereAmILine) marks |= 1;
    return 1;
}

int UApp3ProgramBase::GetOnlineStatus(int& status) const {
    status = m_pUApp ? static_cast<int>(m_pUApp->GetfLastOnlineStatus()) : 0;
    return 1;
}

int UApp3ProgramBase::GetToolBarEnableMask(int& mask) const {
    mask = m_nToolBarMask;
    return 1;
}

// ---- program level ----

UApp3ProgramBaseCollection* UApp3ProgramBase::GetProgramCollection() const {
    return dynamic_cast<UApp3ProgramBaseCollection*>(GetParent());
}

TqlOnCmdItem* UApp3ProgramBase::GetLevelMenu() const {
    UApp3ProgramBaseCollection* collection = GetProgramCollection();
    return collection ? &collection->GetLevelMenu() : nullptr;
}

int UApp3ProgramBase::SetProgLevel(int level) {
    UApp3ProgramBaseCollection* collection = GetProgramCollection();
    // The level belongs to the collection, so this changes it for its other programs too.
    if (collection) collection->SetLevel(level);
    m_pWndCtrl->DisplayAll();  // the open pop-ups show the new level
    if (!m_pView) return 0;
    m_pView->RefreshView();
    return 1;
}

int UApp3ProgramBase::GetProgLevel() {
    UApp3ProgramBaseCollection* collection = GetProgramCollection();
    return collection ? collection->GetLevel() : UApp3ProgramBaseCollection::CurrentLevel();
}

// ---- device ----

BOOL UApp3ProgramBase::ReadWhereAmI(int* address) {
    // A read that is already running answers for both; a second one would
    // report an address it never read.
    if (m_bWhereAmIBusy) return FALSE;
    // From here on a failure leaves -1 in the caller's variable; the busy return above leaves it
    // untouched.
    if (address) *address = -1;
    RegistryIdType at[5] = {};
    if (!ItemAddress(kItemCurrentIP, at, false)) return FALSE;
    m_bWhereAmIBusy = 1;
    TqlVariant value;
    const HRESULT r = _GetRegistryInterface()->ReadDirect(at, value, static_cast<OnlineValueStorageEnum>(0), 0);
    m_bWhereAmIBusy = 0;
    if (FAILED(r)) return FALSE;
    if (address) *address = static_cast<int>(value);
    return TRUE;
}

int UApp3ProgramBase::ShowWhereAmI() {
    m_nWhereAmILine = -1;
    int address = -1;
    if (!ReadWhereAmI(&address)) return 0;
    if (const PrgInstrMsg* r = m_lines.FindLineByAddress(address)) m_nWhereAmILine = r->line;
    // A code address on no line beeps but still returns 1, as the drive did answer; 0 is kept for
    // a failed read.
    if (m_nWhereAmILine < 0) FailureBeep();
    else if (m_pEditor) m_pEditor->SetRowCol(m_nWhereAmILine, 0);
    return 1;
}

void UApp3ProgramBase::FailureBeep() { QApplication::beep(); }

// ---- lock and tool bar ----

void UApp3ProgramBase::ChangeOnlineStatus(UINT online) {
    const int status = online == 1 ? 1 : 0;
    // A repeated status must stop here: a second online call would save the forced lock as the
    // user's own, and going offline would then leave the program locked.
    if (status == (m_nLastOnlineStatus == 1 ? 1 : 0)) return;
    m_nLastOnlineStatus = static_cast<int>(online);
    if (online) {
        // Going online forces the lock on. A program unlocked before (0) is saved as 0, locked as
        // 1 while online and set back to 0 afterwards.
        m_bSavedLock = m_bLocked;
        m_bLocked = 1;
    } else {
        m_bLocked = m_bSavedLock;
        m_nWhereAmILine = -1;
    }
    _SetToolBarMask();
    UAppNodeBase::ChangeOnlineStatus(online);
}

void UApp3ProgramBase::ToggleLock() {
    m_bLocked = !m_bLocked;
    // Saving the choice too makes a lock changed while online outlast the return to offline.
    m_bSavedLock = m_bLocked;
}

int UApp3ProgramBase::_SetToolBarMask() {
    // All bits on; the where-am-I bit is taken away when the registry has no such address for this
    // instance. With no registry the full mask stays and the result is 0.
    m_nToolBarMask = -1;
    IRegistry* registry = _GetRegistryInterface();
    if (!registry) return 0;
    const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), kItemCurrentIP, 0, 0};
    RegistryIdType out[5] = {};
    const HRESULT r = registry->ConvertInstance(templ, out, static_cast<unsigned short>(m_nInstanceNumber));
    if (r == S_FALSE) m_nToolBarMask &= ~kMaskWhereAmI;
    else if (r != S_OK) return 0;
    return 1;
}

// ---- editor text ----

bool UApp3ProgramBase::IsPageOpenWithEditor() const {
    return m_pEditor && m_pView && m_pUApp && m_pUApp->GetBvmCurrent() == m_pView;
}

int UApp3ProgramBase::TextFromEditor() {
    if (!m_pEditor) return 0;
    // Read into a local string, so a failed read leaves m_text as it was.
    std::string text;
    if (m_pEditor->GetText(text) != S_OK) return 0;
    m_text = std::move(text);
    return 1;
}

int UApp3ProgramBase::AutoFormat(int indent, int comment) {
    if (!m_pEditor) return 0;
    BindVariables();
    PrgAutoFormatter formatter;
    formatter.PrgAutoFormatInit(&m_coding, this);
    std::string line;
    if (m_pEditor->GetFirstLine(line) != S_OK) return 1;
    int formatted = 1;
    do {
        // Reset for each line, so FormatLine cannot put the previous line's variable or operation
        // comment on this one.
        m_nFormatVariable = 0;
        m_nFormatOperation = 0;
        std::string message;
        formatted = formatter.PrgAutoFormat(line, m_strFormatResult, message);
        // In a do-while loop, continue goes to the condition, so the next line is still fetched
        // and this one stays as typed. The value returned at the end is that of the last line
        // handled.
        if (!formatted) continue;
        m_nFormatVariable = formatter.GetCommandHandle();
        m_nFormatOperation = formatter.GetStatementKind();
        std::string changed = FormatLine(line, formatter.PrgAutoFormatLineLevel(), indent, comment);
        if (changed.size() > program_base::kMaxFormattedLine) continue;
        if (changed != line && m_pEditor->SetTextIntoLine(changed) != S_OK) return 0;
    } while (m_pEditor->GetNextLine(line) == S_OK);
    return formatted;
}

std::string UApp3ProgramBase::FormatLine(const std::string& line, int level, int indent, int comment) {
    std::string out = line;
    if (indent) {
        const size_t first = out.find_first_not_of(" \t");
        // A blank line is emptied altogether. At level 2 a line's own indent is replaced by 8
        // spaces, at level 0 by none.
        out.erase(0, first == std::string::npos ? out.size() : first);
        if (level > 0) out.insert(0, static_cast<size_t>(level) * 4, ' ');
    }
    if (comment) {
        // The indented form is kept to fall back on when the comment makes the line longer than
        // 500 characters.
        const std::string plain = out;
        if (m_nFormatVariable != 0 && m_nFormatVariable != -1) {
            std::string key;
            auto* kor3 = dynamic_cast<CUAppKor3*>(m_pUApp);
            if (kor3 && kor3->GetVariables().GetVarHandleKeyData(m_nFormatVariable, key) && !key.empty())
                out = program_base::WithComment(out, key);
        }
        // When both apply, the operation's comment replaces the variable's, because WithComment
        // cuts at the first quote.
        if (m_nFormatOperation > 0) {
            const std::string text = OperationComment(m_nFormatOperation);
            if (!text.empty()) out = program_base::WithComment(out, text);
        }
        if (out.size() > program_base::kMaxFormattedLine) out = plain;
    }
    return out;
}

std::string UApp3ProgramBase::OperationComment(int operation) const {
    switch (operation) {
    case 1: return GetRegistryString(20518, 8193, 0, 0, ATTR_cvxValue, 0);
    case 2: return "Read from slave to Bit (SlaveInstance#,ModbusAddr,Qty,BitInstance)";
    case 3: return "Read from slave to Variable (SlaveInstance#,ModbusAddr,Qty,VarInstance)";
    case 4: return "Write slave with bit (SlaveInstance#,ModbusAddr,Qty,BitInstance)";
    case 5: return "Write slave with Variable(SlaveInstance#,ModbusAddr,Qty,VarInstance)";
    case 6: return "Write slave with Value(SlaveInstance#,ModbusAddr,Qty,Value)";
    default: return {};
    }
}

void UApp3ProgramBase::Print(PrintJob* job) {
    const DWORD options = m_pUApp ? m_pUApp->GetPrintOptions() : 0;
    if (job && (options & 0x10)) {
        LOGFONT font = job->GetDefaultFont();
        // The low two bits hold the pitch; they become 1, fixed pitch, with the font family kept:
        // 0x22 turns into 0x21. Columns then line up in the printed text.
        font.lfPitchAndFamily = static_cast<BYTE>((font.lfPitchAndFamily & ~3) | 1);
        int tab = 4;
        if (!TqlWinRegistry().QuickRead("Editor\\Zentar Files", "Tab size", tab) || tab <= 0) tab = 4;
        size_t at = 0;
        while (at < m_text.size()) {
            size_t end = m_text.find('\n', at);
            if (end == std::string::npos) end = m_text.size();
            const std::string line = ProgramPrintLine(m_text.substr(at, end - at), tab);
            // Steps over the line end. Text that ends in one prints no extra empty line, and a
            // last line without one ends the loop, as at is then past the size.
            at = end + 1;
            job->AddLine(line.c_str(), 50, job->GetY(), &font);
            job->AddLineAtCP("", 300, &font);
        }
    }
    UAppNodeBase::Print(job);
}

std::string UApp3ProgramBase::TrimmedName() const {
    std::string name = GetName();
    name = plat::TrimRight(name, plat::kPadding);
    return name;
}

int UApp3ProgramBase::InitializeInstanceRow(UINT captionOfFirst, int image, int helpId) {
    EnsureColumns();
    if (m_nInstanceNumber == 0) SetName(LoadStringA(captionOfFirst));
    SetColumnAttribute(kAttrImage, static_cast<DWORD>(image));
    SetColumnAttribute(kAttrExpanded, 1);
    SetColumnAttribute(kAttrHelpId, static_cast<DWORD>(helpId));
    BindVariables();
    // From here on _Initialize returns at once, so the state built up so far is not reset.
    m_bInitialized = 1;
    return 1;
}

void UApp3ProgramBase::PrintKindHeader(PrintJob* job, const char* title, RegistryIdType item) {
    if (!job) return;
    job->AddLineAtCP(" ", 50, nullptr);
    job->AddSectionHeader(GetName(), nullptr, 1);
    job->PrintFooter();
    // Without a title, the header stands alone and no settings row is printed.
    if (!title) return;
    m_columnPositions = {50, 75, 300};
    const RegistryIdType object = GetRegistryObjectId(), placeholder = GetInstanceParameterId();
    const tagPrintColumn rows[] = {{0, title, {}, ATTR_cvxValue, 0},
                                   {1, nullptr, {object, placeholder, item, 0, 0}, ATTR_Title, 1},
                                   {2, nullptr, {object, placeholder, item, 0, 0}, ATTR_cvxValue, 0},
                                   {0, " ", {}, ATTR_cvxValue, 0},
                                   {-1, nullptr, {}, ATTR_cvxValue, 0}};
    PrintGroup(job, rows, static_cast<unsigned short>(m_nInstanceNumber));
}

void UApp3ProgramBase::SendToRegistry(int& ok, std::string& messages, int continueOnFailure) {
    if (!Compile()) {
        ok = 0;
        messages += StoreErrorMessage();
    }
    // Runs whatever the compile said, so that a program with errors still keeps its text in the
    // registry.
    _StoreProgramToRegistry();
    UAppNodeBase::SendToRegistry(ok, messages, continueOnFailure);
}
