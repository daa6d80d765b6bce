// The variable dictionary of one registry, answered through the registry's
// variables proxy (IKor3Variables) and its interface (revision, device
// family). Holds one reference to the proxy while it lives.
#pragma once
#include <string>

#include "projmodel/prg/IPrgVariables.h"

class IRegistry;
class IKor3Variables;

class PrgRegistryVariables : public IPrgVariables {
public:
    explicit PrgRegistryVariables(IRegistry* registry);
    ~PrgRegistryVariables() override;
    // The destructor releases the one proxy reference, so a copied object would release it a
    // second time.
    PrgRegistryVariables(const PrgRegistryVariables&) = delete;
    PrgRegistryVariables& operator=(const PrgRegistryVariables&) = delete;

    std::string GetErrorMessage() override { return m_error; }
    BOOL SetXolAdvSysMode(int level, int group) override;
    int GetXolAdvSysMode() override { return m_level; }
    int GetInterfaceRev() override;

    int GetVarHandleAtomic(const char* name, int length) override;
    int GetVarHandle(const RegistryIdType* path) override;
    int GetBoolean(const char* text, int length) override;
    int GetSelection(const char* text, int length) override;
    BOOL GetSelectionValue(int handle, int selection, int& value) override;
    BOOL IsVariableCommand(int handle) override;
    BOOL IsServoVariableCommand(int handle) override;
    BOOL IsCyclicVariableCommand(int handle) override;
    BOOL IsSelector(int handle) override;

    BOOL CodeAddress(int handle, CByteArray& code) override;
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
    BOOL IsValidType(int handle, int typeBit) override;
    BOOL IsWriteable(int handle) override;
    BOOL IsValidText(int handle) override;
    BOOL IsValidKor3FLOATDigits(int handle, short decimals) override;
    BOOL IsValidRange(int handle, Kor3FLOAT value) override;

    // These five differ only in the object name put before the number, for example "Capture.2".
    // The name must match the registry's own spelling, as it is looked up as text.
    BOOL IsValidCapture(Kor3FLOAT number) override { return InstanceExists("Capture", number); }
    BOOL IsValidProfile(Kor3FLOAT number) override { return InstanceExists("Profile", number); }
    BOOL IsValidProgram(Kor3FLOAT number) override { return InstanceExists("Program", number); }
    BOOL IsValidSysProgram(Kor3FLOAT number) override { return InstanceExists("SysProgram", number); }
    BOOL IsValidSpecialProgram(Kor3FLOAT number) override { return InstanceExists("SpecialProgram", number); }
    BOOL IsValidProgramThread(int task, Kor3FLOAT program) override;
    BOOL IsValidProgramInitiate(int handle, int task) override;
    BOOL IsValidCMD(int handle) override;
    BOOL IsValidCMDForCapture(int handle, int option) override;
    BOOL IsValidCMDForBlend(int handle, int option) override;
    BOOL IsValidCMDForProfile(int handle, int option) override;
    // Tests the flag alone, without asking whether the handle is a command; IsServoVariableCommand
    // and IsCyclicVariableCommand do both. The second parameter is ignored.
    BOOL IsValidServo(int handle, int) override { return !HasFlag(handle, ATTR_NoServo); }
    BOOL IsValidCyclic(int handle, int) override { return !HasFlag(handle, ATTR_NoCyclic); }

    // The family sets overlap on purpose of the tests: type 16 passes both IsValidKor4 and
    // IsValidVyxP, and type 9 passes both IsValidKor4 and IsValidKor4E. A new registry type must
    // be added to each list it belongs to.
    BOOL IsValidKor4() override { return FamilyIn({3, 4, 6, 9, 16, 17, 20}); }
    BOOL IsValidXol4() override { return FamilyIn({7, 21, 22}); }
    BOOL IsValidVyxP() override { return FamilyIn({16, 17, 20}); }
    BOOL IsValidKor3E() override { return FamilyIn({8}); }
    BOOL IsValidKor4E() override { return FamilyIn({9}); }

private:
    // Two values mean "no handle": -1 is what the lookups here return on failure, and 0 is what
    // they refuse from the proxy.
    static bool Invalid(int handle) { return handle == 0 || handle == -1; }
    bool Ready(int handle);
    // On success value holds the attribute; on failure the caller must supply its own default.
    bool IntAttribute(int handle, AttributeIdEnum id, int64_t& value);
    bool HasFlag(int handle, AttributeIdEnum id);
    bool FamilyIn(std::initializer_list<int> types);
    BOOL InstanceExists(const char* object, Kor3FLOAT number);
    // known is false whenever the task could not be read, which callers treat as permission.
    int ProgramTask(int number, bool& known);
    BOOL Fail(const std::string& message);
    BOOL Failed();  // takes the proxy's message

    // Borrowed: it is used after construction too, for the revision and the family, so the
    // registry must outlive this object.
    IRegistry* m_registry;
    // The owned reference, released in the destructor; null when there is no registry or it gave
    // no proxy.
    IKor3Variables* m_vars = nullptr;
    // What GetXolAdvSysMode reports until SetXolAdvSysMode is called; this initial value is not
    // sent to the proxy.
    int m_level = 8;
    // Not cleared on success, and some refusals, such as a missing instance or a wrong family,
    // leave it untouched. It is meaningful only right after a failure that sets it.
    std::string m_error;
};
