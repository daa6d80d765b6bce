// Control statements, blocks and labels of the code generator, and the
// label pass that turns GoTo and Break label numbers into jump offsets.
// A jump at P with offset k goes to P + 3 + k; many jumps are inserted
// after the code they skip exists, moving all later code by three words.
#include <algorithm>
#include <cctype>

#include "projmodel/prg/IPrgProgramNode.h"
#include "projmodel/prg/PrgCoding.h"
#include "projmodel/prg/PrgOpcodes.h"
#include "projmodel/prg/PrgParseContext.h"
#include "projmodel/prg/PrgStreamWalker.h"

// ---- blocks ----

void PrgCoding::PushBlock(int type, int label) { m_blocks.push_back(std::make_unique<PrgBreak>(type, label)); }

// The end statements pop even after EndOfBlock has reported an error, so an empty stack has to be
// accepted here.
void PrgCoding::PopBlock() {
    if (!m_blocks.empty()) m_blocks.pop_back();
}

int PrgCoding::ClearBlocks() {
    m_blocks.clear();
    return 1;
}

BOOL PrgCoding::GetBlockLabel(int& label) {
    PrgBreak* block = Innermost();
    label = block ? block->GetLabel() : -1;
    return block != nullptr;
}

// Looks only at the innermost block. With no block open the name is "none" and only PrgBreak::None
// matches; EndOfBlock puts the name into its message.
BOOL PrgCoding::GetBlockType(int type, const char*& name) {
    PrgBreak* block = Innermost();
    if (!block) {
        name = "none";
        return type == PrgBreak::None;
    }
    PrgBreak::GetTypeName(block->GetType(), name);
    return block->GetType() == type;
}

// Searches the whole stack, not just the innermost block, so a GoTo in a Do While that sits inside
// a For Count is still found to be in the For Count.
BOOL PrgCoding::IsInBlock(int type) {
    return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const auto& b) { return b->GetType() == type; });
}

// The value is kept by the innermost block, so nested switches may use the same case values.
// Without an open block nothing is stored or reported.
int PrgCoding::AddCaseValue(int32_t mantissa, int decimals) {
    PrgBreak* block = Innermost();
    if (block && !block->AddCaseValue(Kor3FLOAT{mantissa, static_cast<uint16_t>(decimals)}))
        Error("Error: Case Statement has a duplicate case value. ");
    return 0;
}

// ---- labels ----

PrgLabel* PrgCoding::CreateLabel(const std::string& name, bool defined, bool system) {
    // m_labels owns the label, and the two maps hold plain pointers to it. Those pointers stay
    // valid when the vector grows, because it moves only the unique_ptrs. The counter is raised
    // first, so numbers start at 1.
    m_labels.push_back(std::make_unique<PrgLabel>(++m_labelCounter, defined, system));
    PrgLabel* label = m_labels.back().get();
    m_labelNumbers[label->GetNumber()] = label;
    m_labelNames[name] = label;
    return label;
}

// Finds or creates the label named by the token, for a definition or for a jump. A jump may come
// first: "GoTo Loop" creates "loop" as undefined, and a later "LOOP" label finds the same entry
// and marks it defined. On a duplicate the number is still set, so the caller can go on emitting.
BOOL PrgCoding::FindLabel(int length, BOOL define, int& number) {
    std::string name = TokenText(length);
    // Names are stored in lower case, which makes labels case-insensitive. It also keeps user
    // labels apart from the "sysLabel" names, whose capital L no lowered name can contain.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int line = m_node ? m_node->GetCurrentLine() : -1;
    auto found = m_labelNames.find(name);
    if (found != m_labelNames.end()) {
        PrgLabel* label = found->second;
        number = label->GetNumber();
        if (!label->IsDefined()) label->AddGotoLine(line);
        if (define && label->IsDefined()) {
            Error("Error: Duplicate Label. ");
            return FALSE;
        }
        if (define) label->SetDefined(true);
        return TRUE;
    }
    PrgLabel* label = CreateLabel(name, define, false);
    number = label->GetNumber();
    if (!define) label->AddGotoLine(line);
    return TRUE;
}

BOOL PrgCoding::NewSysLabel(int& number) {
    // The number is needed for the name before CreateLabel raises the counter, so it is worked out
    // here as the value that CreateLabel will assign.
    number = m_labelCounter + 1;
    CreateLabel("sysLabel" + std::to_string(number), true, true);
    return TRUE;
}

int PrgCoding::Label(int length) {
    // For Count and Switch keep a value on the stack until the Pop after their end label. A jump
    // across that border would miss the Pop or reach it without the value.
    if (IsInBlock(PrgBreak::ForCount)) Error("Error: Can not have a Label in a For Count.");
    if (IsInBlock(PrgBreak::Switch)) Error("Error: Can not have a Label in a Switch.");
    int number = 0;
    FindLabel(length, TRUE, number);
    const int at = EmitLabel(number);
    ResetTokenText();
    return at;
}

int PrgCoding::GoTo(int length) {
    if (IsInBlock(PrgBreak::ForCount)) Error("Error: Can not have a GoTo in a For Count.");
    if (IsInBlock(PrgBreak::Switch)) Error("Error: Can not have a GoTo in a Switch.");
    int number = 0;
    FindLabel(length, FALSE, number);
    // The label number goes into the high word as a placeholder: label 5 is emitted as the words 5
    // and 0. ScanLabels later overwrites both words with the real offset.
    const int at = EmitOpLong(prgop::GotoLabel, static_cast<int32_t>(static_cast<uint32_t>(number) << 16));
    ResetTokenText();
    return at;
}

int PrgCoding::CheckGotoLabels() {
    if (m_node)
        for (const auto& label : m_labels) label->ReportUndefined(*m_node);
    return 1;
}

int PrgCoding::ClearLabels() {
    // Restarting the counter makes the next program's labels begin at 1 again. The maps are
    // emptied before the labels that they point to are destroyed.
    m_labelCounter = 0;
    m_labelNames.clear();
    m_labelNumbers.clear();
    m_labels.clear();
    return 1;
}

const PrgLabel* PrgCoding::GetLabel(int number) const {
    auto found = m_labelNumbers.find(number);
    return found == m_labelNumbers.end() ? nullptr : found->second;
}

void PrgCoding::ErrorAtPosition(int position, const std::string& message) {
    WriteText(message);
    if (!m_node) return;
    // The line whose code holds the position: the last record that starts
    // at or before it.
    int line = -1, start = -1;
    // With records at 0, 10, 10 and 25, position 12 selects the second record at 10, since an
    // equal start replaces the earlier match. The records need not be sorted. If none fits, the
    // line stays -1.
    for (const PrgInstrMsg& record : m_node->GetInstrMsgs())
        if (record.position <= position && record.position >= start) {
            start = record.position;
            line = record.line;
        }
    m_node->MarkLineError(line, message);
}

// Pass 0 stores the position of each Label instruction, and pass 1 replaces the label numbers in
// the GotoLabel instructions by offsets. Pass 0 must come first, and no code may be inserted after
// it, since that would shift the stored positions. Patching keeps the length of the code. Walk
// errors are reported only in pass 0, so they do not appear twice.
BOOL PrgCoding::ScanLabels(int pass) {
    CByteArray& out = Out();
    PrgStreamWalker walker(out, [this](const RegistryIdType* ids) { return DataTypeOfAddress(ids); },
                           {prgop::ExplicitInitiate, prgop::EmailInitiate});
    const int words = prgwords::WordCount(out);
    PrgInstr in;
    while (walker.Next(in)) {
        if (in.opPosition < 0) break;
        // A walk that cannot go on fails the compile on the line of the
        // instruction, so that no statement is dropped unnoticed.
        if (!in.instruction) {
            if (pass == 0)
                ErrorAtPosition(in.opPosition, "Internal Error: Unexpected instruction " + std::to_string(in.opcode) +
                                                   " in the binary program. ");
            return FALSE;
        }
        // What follows a RegWrite depends on the type of the address before it, so with type 0 the
        // start of the next instruction cannot be known.
        if (in.opcode == prgop::RegWrite && in.prefixWords && in.prefixType == 0) {
            if (pass == 0)
                ErrorAtPosition(in.start, "Internal Error: The data type of the written variable is unknown. ");
            return FALSE;
        }
        if (pass == 0 && in.opcode == prgop::Label && in.operand < words) {
            auto found = m_labelNumbers.find(GetWord(in.operand));
            if (found != m_labelNumbers.end()) found->second->SetPosition(in.opPosition);
        } else if (pass == 1 && in.opcode == prgop::GotoLabel && in.operand + 1 < words) {
            auto found = m_labelNumbers.find(GetWord(in.operand));
            if (found != m_labelNumbers.end() && found->second->GetPosition() >= 0) {
                // A jump at 10 to a label at 40 gets 40 - 13 = 27. Backwards, from 40 to 10, it
                // gets 10 - 43 = -33, stored as 0xFFFF, 0xFFDF.
                const uint32_t offset = static_cast<uint32_t>(found->second->GetPosition() - (in.opPosition + 3));
                SetWord(in.operand, static_cast<uint16_t>(offset >> 16));
                SetWord(in.operand + 1, static_cast<uint16_t>(offset & 0xFFFF));
            } else if (found != m_labelNumbers.end() && found->second->IsDefined()) {
                // Defined, but no Label: instruction carries it: the jump
                // would keep a label number where its offset belongs.
                ErrorAtPosition(in.opPosition, "Internal Error: The label of this jump has no position. ");
            }
        }
    }
    return TRUE;
}

// ---- If ----

PrgExprValue PrgCoding::EndIf(const PrgExprValue& value, int conditionEnd) {
    // The offset is the length of the body. With the condition ending at 10 and the body at 30,
    // the jump at 10 gets 20 and lands on 33, where the end has moved.
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - conditionEnd, conditionEnd);
    return value;
}

PrgExprValue PrgCoding::EndIfElse(const PrgExprValue& value, int conditionEnd, int elsePosition) {
    // The later position is filled first, so that conditionEnd is still right for the second
    // insert. With conditionEnd 10, elsePosition 20 and the end at 35, the Goto gets 15 and the
    // GotoIfFalse 13. The false jump lands on 26, the moved else part; the Goto, by then at 23,
    // lands on 41, the moved end.
    InsertOpLong(prgop::Goto, m_wordCounter - elsePosition, elsePosition);
    InsertOpLong(prgop::GotoIfFalse, elsePosition - conditionEnd + 3, conditionEnd);
    return value;
}

void PrgCoding::SetElseInstr(BOOL flag) {
    if (m_node) m_node->SetElseInstr(flag);
}

// ---- loops ----

// Closes the innermost block for an end-of-block statement: reports a
// wrong block with its type name and gives the block's label (-1 when none).
int PrgCoding::EndOfBlock(int type, const char* message) {
    const char* name = "none";
    // The message must contain "%s", because replace throws when find returns npos. The block is
    // not popped here; the callers do that once they have used the label.
    if (!GetBlockType(type, name) || !Innermost()) {
        std::string text(message);
        text.replace(text.find("%s"), 2, name);
        Error(text);
    }
    int label = -1;
    GetBlockLabel(label);
    return label;
}

int PrgCoding::DoWhile() {
    int label = 0;
    NewSysLabel(label);
    PushBlock(PrgBreak::DoWhile, label);
    return m_wordCounter;
}

int PrgCoding::EndDoWhile(int start, int conditionEnd) {
    // Three of the six words are this jump itself, and three are the GotoIfFalse inserted before
    // it below. With start 10 and the counter at 30 the offset is -26; the jump then moves to 33
    // and lands on 33 + 3 - 26 = 10.
    EmitOpLong(prgop::Goto, start - m_wordCounter - 6);
    const int rev = Revision();
    const int label = EndOfBlock(PrgBreak::DoWhile, "Error: Need to end the %s inside of the Do While Loop.");
    if (rev >= 12) EmitLabel(label);
    PopBlock();
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - conditionEnd, conditionEnd);
    return start;
}

int PrgCoding::LoopWhile(int start) {
    EmitOpLong(prgop::GotoIfTrue, start - m_wordCounter - 3);
    return start;
}

int PrgCoding::ForCount() {
    int label = 0;
    NewSysLabel(label);
    PushBlock(PrgBreak::ForCount, label);
    return m_wordCounter;
}

int PrgCoding::NextCount(int start) {
    // The extra 4 covers the Dec and the Goto emitted next, so a finished count lands just behind
    // them, on the label or the Pop.
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - start + 4, start);
    EmitOp(prgop::Dec);
    // This lands one word before start: with the counter at 24 and start 10 the offset is -18, and
    // 24 + 3 - 18 = 9. The word emitted just ahead of the body therefore runs on each pass.
    EmitOpLong(prgop::Goto, start - m_wordCounter - 4);
    const int label = EndOfBlock(PrgBreak::ForCount, "Error: Need to end the %s inside of the For Count Next.");
    if (Revision() >= 12) EmitLabel(label);
    PopBlock();
    // The Pop stands behind the label, so that a Break drops the count from the stack as well.
    EmitOp(prgop::Pop);
    return start;
}

PrgExprValue PrgCoding::ForVar(int handle, int position) {
    CheckRevision(12);
    int label = 0;
    NewSysLabel(label);
    PushBlock(PrgBreak::ForVar, label);
    PrgExprValue head = MakeForVarValue(position, handle);
    EmitAddress(prgop::PopR, handle);
    return head;
}

PrgExprValue PrgCoding::ForVarTest(const PrgExprValue& head, int32_t mantissa, int decimals, int limitPosition) {
    PrgExprValue test = MakeForTestValue(head, mantissa, decimals);
    test.loopPosition = limitPosition;
    EmitAddress(prgop::PushR, head.handle);
    // The sign of the step selects the comparison; a zero step is treated like a positive one.
    // testEnd marks where NextVar will insert the exit jump.
    EmitOp(mantissa < 0 ? prgop::Le : prgop::Ge);
    test.testEnd = m_wordCounter;
    return test;
}

int PrgCoding::NextVar(const PrgExprValue& test) {
    const int first = m_wordCounter;
    EmitOpNumberKeep(prgop::PushI, test.mantissa, test.decimals);
    EmitAddress(prgop::AddPopR, test.handle);
    // The extra 3 skips the Goto inserted next. With testEnd 20, loopPosition 12 and the counter
    // at 40, the exit gets 23 and lands on 46. The Goto then goes in at 43 with -34 and returns to
    // 12.
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - test.testEnd + 3, test.testEnd);
    InsertOpLong(prgop::Goto, test.loopPosition - m_wordCounter - 3, m_wordCounter);
    CheckRevision(12);
    const int label =
        EndOfBlock(PrgBreak::ForVar, "Error: Need to end the %s inside of the For<var> Next instruction.");
    // Takes back the step that made the test fail: counting to 5 by 1 stops at 6 and leaves 5. The
    // label comes after this, so a Break keeps the variable as it was.
    EmitOpNumberKeep(prgop::PushI, test.mantissa, test.decimals);
    EmitAddress(prgop::SubPopR, test.handle);
    EmitLabel(label);
    PopBlock();
    // The body's first word moved by the inserted GOTOIFFALSE.
    return first + 3;
}

// ---- Switch ----

int PrgCoding::Switch() {
    CheckRevision(33);
    int label = 0;
    NewSysLabel(label);
    PushBlock(PrgBreak::Switch, label);
    return m_wordCounter;
}

int PrgCoding::Case(int32_t mantissa, int decimals) {
    CheckRevision(33);
    const char* name = "none";
    if (!GetBlockType(PrgBreak::Switch, name) || !Innermost()) {
        Error("Error: Case Statement must be inside a Switch/EndSwitch. ");
    } else {
        AddCaseValue(mantissa, decimals);
    }
    // Eq uses up its operands, so the test works on a copy and leaves the switch value for the
    // following cases.
    const int t = EmitOp(prgop::PushDup);
    EmitOpNumberKeep(prgop::PushI, mantissa, decimals);
    EmitOp(prgop::Eq);
    return t;
}

PrgExprValue PrgCoding::EndFirstCaseGroup(const PrgExprValue& value, int testEnd) {
    CheckRevision(33);
    // The extra 3 is for the Goto that follows each group: the one EndCaseGroup inserts for the
    // next group, or the one from Default or EndSwitch. With testEnd 20 and the body ending at 30
    // the offset is 13, which lands on 36, behind that Goto.
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - testEnd + 3, testEnd);
    return value;
}

int PrgCoding::EndCaseGroup(int testPosition, int testEnd) {
    CheckRevision(33);
    // Lets the previous group fall through into this body. The 9 words skipped are one case test
    // and its exit jump: PushDup 1, PushI 4, Eq 1 and GotoIfFalse 3.
    InsertOpLong(prgop::Goto, 9, testPosition);
    // The counter already includes the Goto just inserted, so no extra 3 is added here as in
    // EndFirstCaseGroup.
    InsertOpLong(prgop::GotoIfFalse, m_wordCounter - testEnd, testEnd + 3);
    return testPosition;
}

int PrgCoding::Default() {
    CheckRevision(33);
    // A jump by 0 goes on to the next word. It is needed as the three words that the failing test
    // of the group before it skips.
    return EmitOpLong(prgop::Goto, 0);
}

int PrgCoding::EndSwitch() {
    CheckRevision(33);
    const int label = EndOfBlock(PrgBreak::Switch, "Error: Need to end the %s inside of the Switch.");
    // Fills the same three-word place behind the last group as the Goto in Default. The label
    // precedes the Pop, so a Break also drops the switch value.
    const int at = EmitOpLong(prgop::Goto, 0);
    EmitLabel(label);
    EmitOp(prgop::Pop);
    PopBlock();
    return at;
}

int PrgCoding::Break() {
    const int at = m_wordCounter;
    CheckRevision(12);
    int label = -1;
    // Takes the label of the innermost block of whatever type, and emits the same placeholder as
    // GoTo for ScanLabels to resolve.
    if (GetBlockLabel(label)) {
        EmitOpLong(prgop::GotoLabel, static_cast<int32_t>(static_cast<uint32_t>(label) << 16));
    } else {
        Error("Error: Break needs to be inside a Switch, ForCount, or DoWhile Instruction.");
    }
    return at;
}
