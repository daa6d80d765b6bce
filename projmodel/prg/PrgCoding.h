// The back end of the compiler of the motion-programming language. The
// parsers of the program kinds call these operations from their reduction
// actions: each appends instruction words to the binary program, inserts
// words at an earlier position, checks a construct against the variable
// dictionary and the device's interface revision, or builds the semantic
// value of an expression. Errors never stop it: each marks the current
// source line and makes the compile fail. After the parse it resolves the
// labels and, when asked, writes the listings.
#pragma once
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "projmodel/prg/IPrgVariables.h"
#include "projmodel/prg/Kor3FLOAT.h"
#include "projmodel/prg/PrgBreak.h"
#include "projmodel/prg/PrgExprValue.h"
#include "projmodel/prg/PrgLabel.h"
#include "projmodel/prg/PrgParse.h"

class IPrgProgramNode;
class PrgParseContext;

class PrgCoding {
public:
    static constexpr int kMaxProgramBytes = 64000;

    PrgCoding();
    ~PrgCoding();
    PrgCoding(const PrgCoding&) = delete;
    PrgCoding& operator=(const PrgCoding&) = delete;

    // ---- life cycle ----
    BOOL SetVariables(IPrgVariables* variables);
    void SetXolAdvSysMode(int level);
    void SetOutput(CByteArray* output) { m_output = output; }
    void SetNode(IPrgProgramNode* node) { m_node = node; }
    // The parsers of the program kinds (none set: a compile fails).
    void SetParsers(const PrgParserSet& parsers) { m_parsers = parsers; }
    // Compiles the node's text as a program of kind 0 to 4; 1 when the parse
    // ended successfully. listingFolder receives the listings when they are
    // enabled ("EnPrgTextFiles").
    BOOL Compile(IPrgProgramNode* node, int kind);
    void Reset();
    // Set by the parse dispatcher for the duration of one parse.
    void SetParseContext(PrgParseContext* context) { m_context = context; }
    PrgParseContext* GetParseContext() const { return m_context; }
    int GetWordCounter() const { return m_wordCounter; }

    // ---- word output; each returns the counter before the call ----
    int EmitWord(uint16_t value);
    int EmitOp(int opcode);
    int EmitOpWord(int opcode, int word);
    int EmitOpLong(int opcode, int32_t value);
    int EmitJump(int opcode, int distance);
    int EmitOpNumber(int opcode, int32_t mantissa, int decimals);
    int EmitOpNumberKeep(int opcode, int32_t mantissa, int decimals);
    int EmitAddress(int opcode, int handle);
    int EmitAddressFirst(int opcode, int handle);
    int InsertOpLong(int opcode, int32_t value, int position);
    void InsertWords(int position, int count);
    void SetWord(int position, uint16_t value);
    uint16_t GetWord(int position) const;
    // Checked before every write: when words more words would take the
    // program past 64000 bytes, the message goes on the current line, a
    // running parse ends as a semantic error, and nothing is written (false).
    bool CheckProgramSize(int words = 0);

    // ---- statement emitters ----
    int EmitCommand(int handle, int use);
    int WireFromTo(int source, int destination);
    int BreakWireFromTo(int source, int destination);
    int AssignAddress(int source, int destination);
    int EmitText12(int length);
    int EmitCountedText(int length);
    int EmitLabel(int number);
    int EmitGraphTrigger();

    // ---- dictionary access for the parsers ----
    int GetVarHandleAtomic(int length);
    int GetBoolean(int length);
    int GetSelection(int length);
    int GetSelectionValue(int handle, int selection);
    BOOL IsVariableCommand(int handle);
    BOOL IsServoVariableCommand(int handle);
    BOOL IsCyclicVariableCommand(int handle);
    BOOL IsSelector(int handle);
    void ReportError(const std::string& text);

    // ---- expression values ----
    PrgExprValue MakeValue(int type, int position);
    PrgExprValue MakeConstValue(int32_t mantissa, int decimals, int type, int position);
    PrgExprValue MakeTypedConst(int32_t value, int type, int position);
    PrgExprValue MakeNumericValue(int position);
    PrgExprValue MakeBooleanValue(int position);
    PrgExprValue MakeVarValue(int position, int handle);
    PrgExprValue CombineValues(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue AddOperand(PrgExprValue value);
    PrgExprValue PassValue(const PrgExprValue& value) { return value; }
    PrgExprValue MakeForVarValue(int position, int handle);
    PrgExprValue MakeForTestValue(const PrgExprValue& head, int32_t mantissa, int decimals);

    // ---- numbers ----
    Kor3FLOAT MakeInteger(int32_t value) { return {value, 0}; }
    Kor3FLOAT MakeNumber(int32_t mantissa, int decimals) { return {mantissa, static_cast<uint16_t>(decimals)}; }
    Kor3FLOAT Negate(int32_t mantissa, int decimals);
    Kor3FLOAT CountRange(Kor3FLOAT first, Kor3FLOAT second);
    Kor3FLOAT AddDecimalDigit(Kor3FLOAT number, char c, BOOL afterPoint);
    Kor3FLOAT AddHexDigit(Kor3FLOAT value, char c);

    // ---- checks ----
    PrgExprValue CheckMulDiv(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue CheckAddSub(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue CheckCompare(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue CheckEqual(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue CheckAndOr(const PrgExprValue& left, const PrgExprValue& right);
    PrgExprValue CheckPower(const PrgExprValue& base, const PrgExprValue& exponent);
    void CheckSingleValue(const PrgExprValue& condition);
    void CheckWaitFor(const PrgExprValue& condition);
    BOOL CheckRevision(int minimum, int maximum = -1);
    BOOL IsRevision(int minimum, int maximum = -1);
    void CheckCam();
    void CheckModbusMaster();
    void CheckXol4();
    BOOL CheckSystemLevel();
    int NotSupported(int kind);
    int IsValidServo(int handle, int use);
    int IsValidCyclic(int handle, int use);
    BOOL IsValidCMD(int handle);
    BOOL IsValidCMDForCapture(int handle, int option);
    BOOL IsValidCMDForBlend(int handle, int option);
    BOOL IsValidCMDForProfile(int handle, int option);
    BOOL IsValidCapture(Kor3FLOAT instance);
    BOOL IsValidProfile(Kor3FLOAT instance);
    BOOL IsValidProgram(Kor3FLOAT instance);
    BOOL IsValidSysProgram(Kor3FLOAT instance);
    BOOL IsValidSpecialProgram(Kor3FLOAT instance);
    BOOL IsType(int handle, int dataType);
    BOOL IsValidType(int handle, int typeBit);
    BOOL IsWriteable(int handle);
    BOOL IsValidText(int handle);
    BOOL InValidVarHandle(int handle);
    void CheckDriveMenuParameter(int32_t mantissa, int decimals);
    void CheckDriveMenuValue(const PrgExprValue& value);
    BOOL CheckConstForVar(int handle, int32_t mantissa, int decimals);
    void CheckAssignment(int destination, const PrgExprValue& value);
    void CheckCompoundAssignment(int destination, const PrgExprValue& value);

    // ---- blocks ----
    void PushBlock(int type, int label);
    void PopBlock();
    int ClearBlocks();
    BOOL GetBlockLabel(int& label);
    BOOL GetBlockType(int type, const char*& name);
    BOOL IsInBlock(int type);
    int AddCaseValue(int32_t mantissa, int decimals);

    // ---- labels ----
    BOOL FindLabel(int length, BOOL define, int& number);
    BOOL NewSysLabel(int& number);
    int Label(int length);
    int GoTo(int length);
    int CheckGotoLabels();
    BOOL ScanLabels(int pass);
    int ClearLabels();
    const PrgLabel* GetLabel(int number) const;

    // ---- control statements ----
    PrgExprValue EndIf(const PrgExprValue& value, int conditionEnd);
    PrgExprValue EndIfElse(const PrgExprValue& value, int conditionEnd, int elsePosition);
    void SetElseInstr(BOOL flag);
    int DoWhile();
    int EndDoWhile(int start, int conditionEnd);
    int LoopWhile(int start);
    int ForCount();
    int NextCount(int start);
    PrgExprValue ForVar(int handle, int position);
    PrgExprValue ForVarTest(const PrgExprValue& head, int32_t mantissa, int decimals, int limitPosition);
    int NextVar(const PrgExprValue& test);
    int Switch();
    int Case(int32_t mantissa, int decimals);
    PrgExprValue EndFirstCaseGroup(const PrgExprValue& value, int testEnd);
    int EndCaseGroup(int testPosition, int testEnd);
    int Default();
    int EndSwitch();
    int Break();

    // ---- listings ----
    BOOL OpenTextFile(const std::string& name);
    void WriteText(const std::string& text);
    BOOL CloseTextFile();
    void DumpAssembly();
    void DumpHex();
    void DumpInstrList(IPrgProgramNode& node);
    std::string FormatNumberOperand(int& position);
    std::string DecodeAddrToText(int& position);
    std::string DecodeAddrToHex(int& position);

private:
    // The error path: listing, red dot, first message of the line.
    void Error(const std::string& message);
    void DictionaryError();
    void ErrorAtPosition(int position, const std::string& message);
    int Revision();
    std::string TokenText(int length) const;
    void ResetTokenText();
    int DataTypeOfAddress(const RegistryIdType* ids);
    int TypeBitOf(int handle);
    void Append(uint16_t word);
    int AppendEncoded(const CByteArray& words);  // words appended, 0 when refused
    PrgBreak* Innermost() { return m_blocks.empty() ? nullptr : m_blocks.back().get(); }
    PrgLabel* CreateLabel(const std::string& name, bool defined, bool system);
    int EndOfBlock(int type, const char* message);
    CByteArray& Out();
    const CByteArray& Out() const;

    IPrgVariables* m_variables = nullptr;
    CByteArray* m_output = nullptr;
    int m_wordCounter = 0;
    // The listing being written: its file (emptied when opened) is replaced
    // with the text gathered when it closes.
    std::string m_listingPath;
    std::string m_listingText;
    bool m_listing = false;
    bool m_listingEnabled = false;
    IPrgProgramNode* m_node = nullptr;
    std::vector<std::unique_ptr<PrgLabel>> m_labels;
    std::map<std::string, PrgLabel*> m_labelNames;
    std::map<int, PrgLabel*> m_labelNumbers;
    int m_labelCounter = 0;
    std::vector<std::unique_ptr<PrgBreak>> m_blocks;  // innermost last
    PrgParseContext* m_context = nullptr;
    PrgParserSet m_parsers;
};
