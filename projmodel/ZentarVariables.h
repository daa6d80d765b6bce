// The variable dictionary of a user-application container: the one place
// through which the program editor and compiler, the wiring model, the
// Modbus map and the pages ask about the device's variables. It wraps the
// registry's variables interface with one error model (1/0 answers, the
// text of the last failure in GetErrorMessage) and adds the dictionary's
// own rules: tree labels and icons, drag texts, instance names, data-type
// texts, the validity rules of programs and the help and CSV texts.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/prg/Kor3FLOAT.h"
#include "registry/AttributeIds.h"

#include <cstdint>
#include <string>
#include <vector>

class CUApp;
class IKor3Variables;
class IUnitsObject;
enum EnumUserLevel : int;

class ZentarVariables {
public:
    ZentarVariables();
    ~ZentarVariables();
    ZentarVariables(const ZentarVariables&) = delete;
    ZentarVariables& operator=(const ZentarVariables&) = delete;

    // Setup and errors.
    int SetupZentarVariables(CUApp* app);
    std::string GetErrorMessage() const { return m_bError ? m_strError : std::string(); }
    static int InValidVarHandle(int handle) { return handle == 0 || handle == -1; }
    void SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group);
    EnumUserLevel GetXolAdvSysMode() const { return m_UserLevel; }
    int GetInterfaceRev(RevEnum& rev, unsigned short& baseRev);
    CUApp* GetApp() const { return m_pApp; }

    // Handles and names (-1: none).
    int GetVarHandle(const char* name, int length);
    int GetVarHandle(const RegistryIdType* address);
    int GetVarHandleAtomic(const char* name, int length);
    HRESULT GetFirstVarHandle(int& handle, int& level, const RegistryIdType* start, int mask, int access, int group);
    HRESULT GetNextVarHandle(int& handle, int& level);
    int GetVarHandleRegAddr(int handle, RegistryIdType* address, short depth);
    int GetVarHandleNodeType(int handle, RegistryTypeEnum& type);
    int GetVariableAbbreviatedName(int handle, std::string& name);
    int GetBoolean(const char* text, int length);
    int GetSelection(const char* text, int length);
    int GetSelectionValue(int handle, int selection, int& value);
    int IsVariableCommand(int handle);
    int IsSelector(int handle);

    // Attributes.
    int GetVarHandleHelpId(int handle);
    int GetVarHandleOpCode(int handle, int use, unsigned short& opcode);
    int GetVarHandleInstance(int handle, unsigned short& id);
    int GetVarHandleRID(int handle, unsigned short& id);
    int GetVarHandleCvxKorValueString(int handle, std::string& text);
    int GetVarHandleDtaTypeEnum(int handle, DtaTypeEnum& type);
    int IsType(int handle, DtaTypeEnum type);
    int GetVarHandleKeyData(int handle, std::string& text);
    int IsOptional(int handle);
    int GetVarHandlecvxFunctionValidInVariable(int handle, int& valid);
    int GetVarHandleAssignmentLimit(int handle, int& limit);
    int GetVarHandleAssignmentCount(int handle, int& count);
    int UghGetVarHandleFunctionalInstanceType(int handle, unsigned short& type);

    // Trees, drags and texts.
    int GetTreeLabel(int handle, std::string& label);
    int GetTreeIcon(int handle, int& image);
    int GetInstanceName(int handle, std::string& name);
    int GetDragString(int handle, std::string& text);
    int GetServoDragString(int handle, std::string& text) { return _RestrictedDragString(handle, ATTR_NoServo, text); }
    int GetCyclicDragString(int handle, std::string& text) { return _RestrictedDragString(handle, ATTR_NoCyclic, text); }
    int ReadEnumArray(int handle, std::vector<std::string>& names);
    int CodeAddress(int handle, CByteArray& code);
    int DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]);
    int DecodeAddrToHex(CByteArray& code, int& position, std::string& text);
    int DecodeAddrToText(CByteArray& code, int& position, std::string& text);
    static std::string GetDataTypeString(int type);
    static int ConvertDtaTypeEnumtoCString(DtaTypeEnum type, std::string& text);
    static int ConvertDtaTypeEnumTOAtomicTypeEnum(DtaTypeEnum type, AtomicTypeEnum& atomic);

    // Validity rules of programs (1 valid, 0 invalid).
    int IsValidCapture(Kor3FLOAT n) { return _InstanceExists(0x5031, 0xCCFF, n); }
    int IsValidProfile(Kor3FLOAT n) { return _InstanceExists(0x502C, 0xC8FF, n); }
    int IsValidSlave(Kor3FLOAT n) { return _InstanceExists(0x51F4, 0xA7FF, n); }
    int IsValidProgram(Kor3FLOAT n) { return _InstanceExists(0x500A, 0x84FF, n); }
    int IsValidSysProgram(Kor3FLOAT n) { return _InstanceExists(0x5012, 0x84FF, n); }
    int IsValidSpecialProgram(Kor3FLOAT n) { return _InstanceExists(0x5063, 0x84FF, n); }
    int IsValidBitDest(Kor3FLOAT first, Kor3FLOAT count) { return _ValidBlock(0x503F, 0xDCFF, first, count); }
    int IsValidVarDest(Kor3FLOAT first, Kor3FLOAT count) { return _ValidBlock(0x5032, 0xD0FF, first, count); }
    int IsValidProgramThread(int program, Kor3FLOAT other);
    int IsValidProgramInitiate(int handle, int program);
    int IsValidCMD(int handle);
    int IsValidCMDForCapture(int handle, int option);
    int IsValidCMDForBlend(int handle, int kind);
    int IsValidCMDForProfile(int handle, int kind);
    int IsServoVariableCommand(int handle) { return IsVariableCommand(handle) && !_FlagSet(handle, ATTR_NoServo); }
    int IsCyclicVariableCommand(int handle) { return IsVariableCommand(handle) && !_FlagSet(handle, ATTR_NoCyclic); }
    int IsValidServo(int handle, int checkEvent) { return _ValidKind(handle, checkEvent, ATTR_NoServo); }
    int IsValidCyclic(int handle, int checkEvent) { return _ValidKind(handle, checkEvent, ATTR_NoCyclic); }
    int IsValidRange(int handle, Kor3FLOAT n);
    int IsValidKor3FLOATDigits(int handle, short digits);
    int IsWriteable(int handle);
    int IsValidType(int handle, AtomicTypeEnum type);
    int IsValidText(int length);
    int IsValidKor4() { return _RegistryTypeIn({3, 4, 6, 9, 16, 17, 20}); }
    int IsValidXol4() { return _RegistryTypeIn({7, 21, 22}); }
    int IsValidVyxP() { return _RegistryTypeIn({16, 17, 20}); }
    int IsValidKor3E() { return _RegistryTypeIn({8}); }
    int IsValidKor4E() { return _RegistryTypeIn({9}); }

    // Help and CSV texts. A CSV row has always the same columns:
    // Variable, DataType, Device Name, Modbus Address, Bit Number, Access,
    // Units, Decimal, Extra, Initial Value, Range, Help; each field quoted
    // as RFC 4180 asks when it holds a comma, a quote or a line break.
    int GetVarHandleHelpString(int handle, std::string& text, int withOnline);
    int GetVarHandleCSVString(int handle, const std::string& extra, int modbusAddress, std::string& row, int full);
    std::string GetDataRangeString(int handle, int dataType, int csv);
    int _GetHelpStringDT_INT(int handle, int signedType, std::string& text, int csv);
    int _GetHelpStringDT_STRING(int handle, std::string& text, int csv);
    int _GetHelpStringDT_ADDRESS(int handle, std::string& text, int csv);
    int _ReadBOOL(int handle, std::string& text, int csv);
    int _ReadEnum(int handle, std::string& text, int csv);
    int _ReadEnumList(int handle, std::string& text, int csv);
    static void GetLinelengthLimitedString(std::string& text, int width);
    static std::string CsvField(const std::string& text);

private:
    struct Piece;  // a help-text piece, or the Initial Value and Range fields of a CSV row
    int _PieceINT(int handle, int signedType, Piece& out);
    int _PieceSTRING(int handle, Piece& out);
    int _PieceADDRESS(int handle, Piece& out);
    int _PieceBOOL(int handle, Piece& out);
    int _PieceEnum(int handle, Piece& out);
    int _PieceEnumList(int handle, Piece& out);
    void _RangePieces(int handle, int dataType, Piece& out);
    int _RegPreamble();
    int _RegPostamble(HRESULT result);
    // As _RegPostamble, and a refusal (S_FALSE) takes the registry's reason too.
    int _RegVerdict(HRESULT result);
    void _SetError(const std::string& text);
    int _ReadAttribute(int handle, AttributeIdEnum id, TqlVariant& value);
    int _ReadInt(int handle, AttributeIdEnum id, int64_t& value);
    // An attribute as a 16-bit word; 0 and the word 0 when it cannot be read.
    int _ReadWord(int handle, AttributeIdEnum id, unsigned short& word);
    int _FlagSet(int handle, AttributeIdEnum id);
    IUnitsObject* _UnitsObject(int handle);
    int _RestrictedDragString(int handle, AttributeIdEnum restriction, std::string& text);
    int _InstanceExists(RegistryIdType object, RegistryIdType templ, Kor3FLOAT n);
    int _ValidBlock(RegistryIdType object, RegistryIdType templ, Kor3FLOAT first, Kor3FLOAT count);
    int _ProgramTask(const RegistryIdType* programAddress, int64_t& task);
    int _ValidKind(int handle, int checkEvent, AttributeIdEnum restriction);
    int _RegistryTypeIn(std::initializer_list<int> types);
    int _ModuleRev();

    IKor3Variables* m_pIZentarVariables = nullptr;
    std::string m_strError;
    int m_bError = 0;
    EnumUserLevel m_UserLevel;
    EnumUserLevelGroup m_UserLevelGroup{};
    CUApp* m_pApp = nullptr;
};
