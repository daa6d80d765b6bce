// What the code generator asks of the application's variable dictionary.
// Every query that takes a handle answers 0 (or -1 for a handle) when the
// handle is 0 or -1, and keeps the text of the last failure for
// GetErrorMessage.
#pragma once
#include <string>

#include "corelib/TqlVariant.h"  // CByteArray
#include "corelib/RegistryEnums.h"
#include "projmodel/prg/Kor3FLOAT.h"

class IPrgVariables {
public:
    virtual ~IPrgVariables() = default;

    virtual std::string GetErrorMessage() = 0;
    virtual BOOL SetXolAdvSysMode(int level, int group) = 0;
    virtual int GetXolAdvSysMode() = 0;
    virtual int GetInterfaceRev() = 0;

    virtual int GetVarHandleAtomic(const char* name, int length) = 0;  // -1 when not usable in programs
    virtual int GetVarHandle(const RegistryIdType* path) = 0;          // -1 when there is none
    virtual int GetBoolean(const char* text, int length) = 0;          // 1, 0, or -1
    virtual int GetSelection(const char* text, int length) = 0;        // selection id or -1
    virtual BOOL GetSelectionValue(int handle, int selection, int& value) = 0;
    virtual BOOL IsVariableCommand(int handle) = 0;
    virtual BOOL IsServoVariableCommand(int handle) = 0;
    virtual BOOL IsCyclicVariableCommand(int handle) = 0;
    virtual BOOL IsSelector(int handle) = 0;

    virtual BOOL CodeAddress(int handle, CByteArray& code) = 0;
    virtual BOOL DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) = 0;
    virtual BOOL DecodeAddrToText(CByteArray& code, int& position, std::string& text) = 0;
    virtual BOOL DecodeAddrToHex(CByteArray& code, int& position, std::string& text) = 0;

    virtual BOOL GetVarHandleOpCode(int handle, int use, unsigned short& opcode) = 0;
    virtual BOOL GetVarHandleInstance(int handle, unsigned short& id) = 0;
    virtual BOOL GetVarHandleDtaTypeEnum(int handle, int& type) = 0;
    virtual BOOL GetVarHandleAssignmentLimit(int handle, int& n) = 0;
    virtual BOOL GetVarHandleAssignmentCount(int handle, int& n) = 0;
    virtual BOOL GetTreeLabel(int handle, std::string& label) = 0;

    virtual BOOL IsType(int handle, int dataType) = 0;
    virtual BOOL IsValidType(int handle, int typeBit) = 0;
    virtual BOOL IsWriteable(int handle) = 0;
    virtual BOOL IsValidText(int handle) = 0;
    virtual BOOL IsValidKor3FLOATDigits(int handle, short decimals) = 0;
    virtual BOOL IsValidRange(int handle, Kor3FLOAT value) = 0;

    virtual BOOL IsValidCapture(Kor3FLOAT number) = 0;
    virtual BOOL IsValidProfile(Kor3FLOAT number) = 0;
    virtual BOOL IsValidProgram(Kor3FLOAT number) = 0;
    virtual BOOL IsValidSysProgram(Kor3FLOAT number) = 0;
    virtual BOOL IsValidSpecialProgram(Kor3FLOAT number) = 0;
    virtual BOOL IsValidProgramThread(int task, Kor3FLOAT program) = 0;
    virtual BOOL IsValidProgramInitiate(int handle, int task) = 0;
    virtual BOOL IsValidCMD(int handle) = 0;
    virtual BOOL IsValidCMDForCapture(int handle, int option) = 0;
    virtual BOOL IsValidCMDForBlend(int handle, int option) = 0;
    virtual BOOL IsValidCMDForProfile(int handle, int option) = 0;
    virtual BOOL IsValidServo(int handle, int use) = 0;
    virtual BOOL IsValidCyclic(int handle, int use) = 0;

    virtual BOOL IsValidKor4() = 0;
    virtual BOOL IsValidXol4() = 0;
    virtual BOOL IsValidVyxP() = 0;
    virtual BOOL IsValidKor3E() = 0;
    virtual BOOL IsValidKor4E() = 0;
};

// Data type to type bit: 2 (unknown) and FALSE for a type that has none.
BOOL PrgConvertDtaTypeToAtomic(int dataType, int& typeBit);
// Data type to its text ("Internal Error" and FALSE for an unknown type).
BOOL PrgConvertDtaTypeToText(int dataType, std::string& text);
// The attribute that holds a command's opcode for a use (0 the command, 1
// and 2 its options, 10 to 12 the blend starts); false for another use.
bool PrgCommandOpcodeAttribute(int use, AttributeIdEnum& id);
