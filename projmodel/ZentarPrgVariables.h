// The container's variable dictionary as the program compiler asks for it:
// each question goes to the dictionary, with the compiler's own arguments
// (a task number, a handle) turned into the dictionary's.
#pragma once
#include "projmodel/prg/IPrgVariables.h"

class ZentarVariables;

// Enums of the dictionary cross this interface as plain int (user level, data type, atomic type),
// so each override that takes or returns one has to convert between the two.
class ZentarPrgVariables : public IPrgVariables {
public:
    // The dictionary is borrowed, not owned. It has to outlive this object, and the reference
    // cannot be pointed at another dictionary later.
    explicit ZentarPrgVariables(ZentarVariables& dictionary) : m_dict(dictionary) {}

    std::string GetErrorMessage() override;
    BOOL SetXolAdvSysMode(int level, int group) override;
    int GetXolAdvSysMode() override;
    int GetInterfaceRev() override;

    int GetVarHandleAtomic(const char* name, int length) override;
    int GetVarHandle(const RegistryIdType* path) override;
    // The dictionary answers with three values here: 1, 0, or -1 when the text gives no boolean.
    // As -1 is true in a plain test, compare with 1.
    int GetBoolean(const char* text, int length) override;
    int GetSelection(const char* text, int length) override;
    BOOL GetSelectionValue(int handle, int selection, int& value) override;
    BOOL IsVariableCommand(int handle) override;
    BOOL IsServoVariableCommand(int handle) override;
    BOOL IsCyclicVariableCommand(int handle) override;
    BOOL IsSelector(int handle) override;

    BOOL CodeAddress(int handle, CByteArray& code) override;
    // The address parameter is a reference to an array of exactly five ids, so a buffer of another
    // size does not compile.
    BOOL DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) override;
    BOOL DecodeAddrToText(CByteArray& code, int& position, std::string& text) override;
    BOOL DecodeAddrToHex(CByteArray& code, int& position, std::string& text) override;

    BOOL GetVarHandleOpCode(int handle, int use, unsigned short& opcode) override;
    BOOL GetVarHandleInstance(int handle, unsigned short& id) override;
    BOOL GetVarHandleDtaTypeEnum(int handle, int& type) override;
    BOOL GetVarHandleAssignmentLimit(int handle, int& n) override;
    BOOL GetVarHandleAssignmentCount(int handle, int& n) override;
    BOOL GetTreeLabel(int handle, std::string& label) override;

    BOOL IsType(int handle, int dataType) override;
    // Here the type is a bit, while IsType takes the row number of the data type: a 32 bit integer
    // is 4 here and 2 there.
    BOOL IsValidType(int handle, int typeBit) override;
    BOOL IsWriteable(int handle) override;
    BOOL IsValidText(int handle) override;
    BOOL IsValidKor3FLOATDigits(int handle, short decimals) override;
    BOOL IsValidRange(int handle, Kor3FLOAT value) override;

    BOOL IsValidCapture(Kor3FLOAT number) override;
    BOOL IsValidProfile(Kor3FLOAT number) override;
    BOOL IsValidProgram(Kor3FLOAT number) override;
    BOOL IsValidSysProgram(Kor3FLOAT number) override;
    BOOL IsValidSpecialProgram(Kor3FLOAT number) override;
    // The first argument is a task, whereas the dictionary's method of the same name takes a
    // program there. Both are int, so the compiler cannot catch a mix-up.
    BOOL IsValidProgramThread(int task, Kor3FLOAT program) override;
    BOOL IsValidProgramInitiate(int handle, int task) override;
    BOOL IsValidCMD(int handle) override;
    BOOL IsValidCMDForCapture(int handle, int option) override;
    BOOL IsValidCMDForBlend(int handle, int option) override;
    BOOL IsValidCMDForProfile(int handle, int option) override;
    BOOL IsValidServo(int handle, int use) override;
    BOOL IsValidCyclic(int handle, int use) override;

    BOOL IsValidKor4() override;
    BOOL IsValidXol4() override;
    BOOL IsValidVyxP() override;
    BOOL IsValidKor3E() override;
    BOOL IsValidKor4E() override;

private:
    // The task a program instance runs in; false when it cannot be read.
    bool ProgramTask(RegistryIdType instanceId, int& task);

    ZentarVariables& m_dict;
    // The dictionary's _SetError is private, so a refusal worded in this class needs a place of
    // its own.
    std::string m_error;  // a refusal of the compiler's own questions
};
