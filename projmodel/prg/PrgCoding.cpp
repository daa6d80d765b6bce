// Life cycle, word output, the error path and the dictionary access of the
// code generator.
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgLanguageParsers.h"

#include <stdexcept>

#include "corelib/TqlWinRegistry.h"
#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgWords.h"

// Starts with the parsers of PrgLanguageParsers; SetParsers can put another set in their place
// before a compile.
PrgCoding::PrgCoding() : m_parsers(PrgLanguageParsers()) {}

PrgCoding::~PrgCoding() {
    // A listing's text is gathered in memory and reaches its file when it closes, so one still
    // open is closed here.
    if (m_listing) CloseTextFile();
}

BOOL PrgCoding::SetVariables(IPrgVariables* variables) {
    m_variables = variables;
    return TRUE;
}

void PrgCoding::SetXolAdvSysMode(int level) {
    if (m_variables) m_variables->SetXolAdvSysMode(level, 0);
}

CByteArray& PrgCoding::Out() {
    // Every write and size check goes through here, so a compile without SetOutput throws in
    // Reset, before anything is parsed.
    if (!m_output) throw std::invalid_argument("the code generator has no output");
    return *m_output;
}
const CByteArray& PrgCoding::Out() const {
    if (!m_output) throw std::invalid_argument("the code generator has no output");
    return *m_output;
}

// Output, counter, labels and blocks are cleared together: emitters return the counter as a
// position in the output, and labels or blocks left from an earlier program would refer to code
// that is gone.
void PrgCoding::Reset() {
    Out().clear();
    Out().reserve(4096);
    m_wordCounter = 0;
    ClearLabels();
    ClearBlocks();
}

BOOL PrgCoding::Compile(IPrgProgramNode* node, int kind) {
    if (!node) return FALSE;
    // Set before anything can fail, since Error marks the line through this node.
    m_node = node;
    Reset();
    const BOOL result = PrgParse(*this, *node, kind, m_parsers);
    // Labels are dealt with only after the whole text is parsed, because a jump may name a label
    // defined further down.
    CheckGotoLabels();
    ScanLabels(0);
    ScanLabels(1);

    int enabled = 0;
    TqlWinRegistry settings;
    // A setting that cannot be read counts as off, so listings are written only on an explicit
    // nonzero value.
    if (!settings.QuickRead("UserLevel", "EnPrgTextFiles", enabled)) enabled = 0;
    if (enabled) {
        if (OpenTextFile("Kor3Assy.Txt")) {
            DumpAssembly();
            CloseTextFile();
        }
        if (OpenTextFile("Kor3Hex.Txt")) {
            DumpHex();
            CloseTextFile();
        }
        if (kind == 0 && OpenTextFile("Kor3Instr.Txt")) {
            DumpInstrList(*node);
            CloseTextFile();
        }
    }
    return result;
}

// ---- the error path ----

void PrgCoding::Error(const std::string& message) {
    // The listing gets the text even without a node; only the marking of the source line depends
    // on one.
    WriteText(message);
    if (!m_node) return;
    m_node->SetLineError(TRUE);
    m_node->SetLineMessage(message);
}

void PrgCoding::DictionaryError() {
    // The dictionary's own message is preferred; the fixed text covers a missing dictionary and an
    // empty message, so the line never fails without a reason.
    std::string message = m_variables ? m_variables->GetErrorMessage() : std::string();
    if (message.empty()) message = "Internal Error: The variable dictionary refused the request. ";
    Error(message);
}

void PrgCoding::ReportError(const std::string& text) { Error(text); }

int PrgCoding::Revision() { return m_variables ? m_variables->GetInterfaceRev() : 0; }

std::string PrgCoding::TokenText(int length) const {
    if (!m_context || length <= 0) return std::string();
    // Clamped to the token's real length, so a caller's longer length cannot read past it. No
    // context or a length of 0 or less gives an empty string.
    const int n = std::min(length, m_context->TokenLength());
    return std::string(m_context->TokenStart(), static_cast<size_t>(n));
}

void PrgCoding::ResetTokenText() {
    if (m_context) m_context->ResetToken();
}

// ---- word output ----

void PrgCoding::Append(uint16_t word) {
    // Makes no size check of its own: callers first check the whole instruction, then append its
    // words one by one.
    prgwords::Append(Out(), word);
    ++m_wordCounter;
}

int PrgCoding::EmitWord(uint16_t value) {
    const int at = m_wordCounter;
    if (CheckProgramSize(1)) prgwords::Append(Out(), value);
    return at;
}

int PrgCoding::EmitOp(int opcode) {
    const int at = m_wordCounter;
    if (CheckProgramSize(1)) Append(static_cast<uint16_t>(opcode));
    return at;
}

int PrgCoding::EmitOpWord(int opcode, int word) {
    const int at = m_wordCounter;
    // Both words are checked at once, so an instruction is written whole or not at all. The
    // returned position is the same either way.
    if (!CheckProgramSize(2)) return at;
    Append(static_cast<uint16_t>(opcode));
    Append(static_cast<uint16_t>(word));
    return at;
}

int PrgCoding::EmitOpLong(int opcode, int32_t value) {
    const int at = m_wordCounter;
    if (!CheckProgramSize(3)) return at;
    // The high word goes first: 0x00012345 is stored as 0x0001, 0x2345. The unsigned copy keeps
    // the shift well defined for negative values.
    const uint32_t v = static_cast<uint32_t>(value);
    Append(static_cast<uint16_t>(opcode));
    Append(static_cast<uint16_t>(v >> 16));
    Append(static_cast<uint16_t>(v & 0xFFFF));
    return at;
}

// The distance counts from the jump's own first word, but the operand from the word after its
// three words: a distance of 10 is stored as 7, and -5 as -8.
int PrgCoding::EmitJump(int opcode, int distance) { return EmitOpLong(opcode, distance - 3); }

int PrgCoding::EmitOpNumberKeep(int opcode, int32_t mantissa, int decimals) {
    const int at = m_wordCounter;
    if (!CheckProgramSize(4)) return at;
    const uint32_t m = static_cast<uint32_t>(mantissa);
    Append(static_cast<uint16_t>(opcode));
    Append(static_cast<uint16_t>(m >> 16));
    Append(static_cast<uint16_t>(m & 0xFFFF));
    // The number travels as a scaled integer: 12.5 gives mantissa 125 in two words, then decimals
    // 1. Unlike EmitOpNumber, this leaves the token text alone.
    Append(static_cast<uint16_t>(decimals));
    return at;
}

int PrgCoding::EmitOpNumber(int opcode, int32_t mantissa, int decimals) {
    const int at = EmitOpNumberKeep(opcode, mantissa, decimals);
    ResetTokenText();
    return at;
}

int PrgCoding::AppendEncoded(const CByteArray& words) {
    // Counts whole words, so an odd last byte would not be copied. A result of 0 means either
    // refused or nothing to append.
    const int n = static_cast<int>(words.size() / 2);
    if (!CheckProgramSize(n)) return 0;
    CByteArray& out = Out();
    out.insert(out.end(), words.begin(), words.begin() + n * 2);
    m_wordCounter += n;
    return n;
}

int PrgCoding::EmitAddress(int opcode, int handle) {
    const int at = m_wordCounter;
    // A handle of -1 comes from a failed name lookup that has already reported its error, so
    // nothing is written and no second message follows.
    if (handle == -1) return at;
    // Encoded aside first, so that the size is known before anything is
    // written; on failure whatever the dictionary appended still goes out.
    CByteArray words;
    // Opcode 0 stands for no opcode: the address is written alone.
    if (opcode != 0) prgwords::Append(words, static_cast<uint16_t>(opcode));
    const BOOL ok = m_variables && m_variables->CodeAddress(handle, words);
    AppendEncoded(words);
    if (!ok) DictionaryError();
    return at;
}

int PrgCoding::EmitAddressFirst(int opcode, int handle) {
    const int at = m_wordCounter;
    if (handle == -1) return at;
    CByteArray words;
    // Here the opcode follows the address; from interface revision 21 on, a NoOp word precedes
    // both.
    if (Revision() >= 21) prgwords::Append(words, prgop::NoOp);
    const BOOL ok = m_variables && m_variables->CodeAddress(handle, words);
    if (opcode != 0) prgwords::Append(words, static_cast<uint16_t>(opcode));
    AppendEncoded(words);
    if (!ok) DictionaryError();
    return at;
}

int PrgCoding::InsertOpLong(int opcode, int32_t value, int position) {
    // Checked before the gap is opened: InsertWords returns silently changed nothing when refused,
    // and the SetWord calls would then overwrite existing code.
    if (!CheckProgramSize(3)) return 0;
    InsertWords(position, 3);
    const uint32_t v = static_cast<uint32_t>(value);
    SetWord(position, static_cast<uint16_t>(opcode));
    SetWord(position + 1, static_cast<uint16_t>(v >> 16));
    SetWord(position + 2, static_cast<uint16_t>(v & 0xFFFF));
    return 0;
}

void PrgCoding::InsertWords(int position, int count) {
    CByteArray& out = Out();
    // Positions count words and the buffer holds bytes, hence the factor 2. A position equal to
    // the program's length is allowed and appends.
    if (position < 0 || static_cast<size_t>(position) * 2 > out.size() || count < 0)
        throw std::invalid_argument("program word position out of range");
    if (!CheckProgramSize(count)) return;
    out.insert(out.begin() + position * 2, static_cast<size_t>(count) * 2, 0);
    m_wordCounter += count;
    // The node is told of the gap, since code from this position on now lies count words later.
    if (m_node) m_node->ShiftPositions(position, count);
}

void PrgCoding::SetWord(int position, uint16_t value) { prgwords::Set(Out(), position, value); }

uint16_t PrgCoding::GetWord(int position) const { return prgwords::Get(Out(), position); }

bool PrgCoding::CheckProgramSize(int words) {
    // Exactly 64000 bytes, or 32000 words, still fit; one word more is refused.
    if (Out().size() + static_cast<size_t>(words) * 2 <= static_cast<size_t>(kMaxProgramBytes)) return true;
    Error("Internal Error: Exceeded Binary Program Space. Max is " + std::to_string(kMaxProgramBytes) + ". \n");
    // Only a parse still running is ended, so an exit code set earlier is kept.
    if (m_context && m_context->CompilingKind() && m_context->exitCode == PRG_RUNNING)
        m_context->exitCode = PRG_SEMANTIC_ERROR;
    return false;
}

// ---- dictionary access ----

int PrgCoding::GetVarHandleAtomic(int length) {
    const std::string name = TokenText(length);
    const int handle = m_variables ? m_variables->GetVarHandleAtomic(name.c_str(), static_cast<int>(name.size())) : -1;
    // The dictionary's two failure values, -1 and 0, become a single -1, which the address
    // emitters skip.
    if (handle == -1 || handle == 0) {
        const std::string message = m_variables ? m_variables->GetErrorMessage() : std::string();
        WriteText(message);
        if (m_node) {
            m_node->SetLineError(TRUE);
            m_node->SetLineMessage("\"" + name + "\" " + message);
        }
        return -1;
    }
    return handle;
}

int PrgCoding::GetBoolean(int length) {
    const std::string text = TokenText(length);
    // Without a dictionary the answer is -1, as in GetSelection, and no error is reported here.
    return m_variables ? m_variables->GetBoolean(text.c_str(), static_cast<int>(text.size())) : -1;
}

int PrgCoding::GetSelection(int length) {
    const std::string text = TokenText(length);
    return m_variables ? m_variables->GetSelection(text.c_str(), static_cast<int>(text.size())) : -1;
}

int PrgCoding::GetSelectionValue(int handle, int selection) {
    // This guard also proves that m_variables is set, so the calls after it need no test of their
    // own.
    if (InValidVarHandle(handle)) return 0;
    int value = 0;
    if (!m_variables->GetSelectionValue(handle, selection, value)) {
        DictionaryError();
        return 0;
    }
    return value;
}

BOOL PrgCoding::IsVariableCommand(int handle) {
    return !InValidVarHandle(handle) && m_variables->IsVariableCommand(handle);
}
BOOL PrgCoding::IsServoVariableCommand(int handle) {
    return !InValidVarHandle(handle) && m_variables->IsServoVariableCommand(handle);
}
BOOL PrgCoding::IsCyclicVariableCommand(int handle) {
    return !InValidVarHandle(handle) && m_variables->IsCyclicVariableCommand(handle);
}
BOOL PrgCoding::IsSelector(int handle) { return !InValidVarHandle(handle) && m_variables->IsSelector(handle); }

BOOL PrgCoding::InValidVarHandle(int handle) {
    // Mind the sense: TRUE means the handle is unusable, and the error is then already reported.
    if (handle != 0 && handle != -1 && m_variables) return FALSE;
    Error("Internal Error: varHandle is not valid");
    return TRUE;
}

int PrgCoding::DataTypeOfAddress(const RegistryIdType* ids) {
    if (!m_variables) return 0;
    // Zero-filled with one slot more than the loop can copy, so the path ends in 0 even when all
    // five ids are used.
    RegistryIdType path[6] = {};
    for (int i = 0; i < 5 && ids[i]; ++i) path[i] = ids[i];
    const int handle = m_variables->GetVarHandle(path);
    int type = 0;
    // Failure gives type 0 without marking the line.
    if (handle == -1 || handle == 0 || !m_variables->GetVarHandleDtaTypeEnum(handle, type)) return 0;
    return type;
}
