// The registry's variables interface: variables by handle, name or address.
// Obtained from IRegistry::GetZentarVariables with one reference that the
// caller releases.
#pragma once
#include "corelib/CoreInterfaceIds.h"
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

#include <string>

class IDataPublisher;
// The fixed underlying type lets the enum be passed by value without its enumerators; the full
// definition must use int as well.
enum EnumUserLevel : int;

// The trailing numbers are interface slots. They start at 3 because QueryInterface, AddRef and
// Release of IUnknown occupy 0 to 2, so inserting or reordering a method moves the ones after it.
class IKor3Variables : public IUnknown {
public:
    // With no output parameter, the answer can come back only in the HRESULT. S_OK and S_FALSE
    // both pass SUCCEEDED, so that macro cannot tell them apart.
    virtual HRESULT GetBoolean(const char* text, int length) = 0;                               // 3
    virtual HRESULT GetErrorMessage(std::string& text) = 0;                                     // 4
    virtual HRESULT GetSelection(const char* text, int length, int& selection) = 0;             // 5
    virtual HRESULT GetSelectionValue(int handle, int selection, int& value) = 0;               // 6
    virtual HRESULT GetVarHandle(const char* name, int length, int& handle) = 0;                // 7
    // Unlike the overload by name, this one receives no length, so the address has to mark its own
    // end, as the zero-terminated addresses of IRegistry::ConvertInstance do.
    virtual HRESULT GetVarHandle(const RegistryIdType* address, int& handle) = 0;               // 8
    virtual HRESULT GetVarHandleAtomic(const char* name, int length, int& handle) = 0;          // 9
    virtual HRESULT IsVariableCommand(int handle) = 0;                                          // 10
    virtual HRESULT IsSelector(int handle) = 0;                                                 // 11
    virtual HRESULT IsValidText(unsigned length) = 0;                                           // 12
    virtual HRESULT IsValidType(int handle, AtomicTypeEnum value) = 0;                          // 13
    virtual HRESULT IsWriteable(int handle) = 0;                                                // 14
    virtual HRESULT CodeCommand(int command, CByteArray& code) = 0;                             // 15
    virtual HRESULT CodeInteger(int value, CByteArray& code) = 0;                               // 16
    virtual HRESULT CodeShort(int value, CByteArray& code) = 0;                                 // 17
    virtual HRESULT CodeAddress(int handle, CByteArray& code) = 0;                              // 18
    // The position is passed by reference, which lets a call move it; use one variable for a run
    // of decodes over the same code array.
    virtual HRESULT DecodeAddrToText(CByteArray& code, int& position, std::string& text) = 0;  // 19
    virtual HRESULT DecodeAddrToHex(CByteArray& code, int& position, std::string& text) = 0;   // 20
    virtual HRESULT GetRidName(int id, std::string& name) = 0;                                  // 21
    // The reference to an array of five makes the compiler reject a buffer of another size; a
    // plain pointer would accept it.
    virtual HRESULT DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) = 0;  // 22
    virtual HRESULT DecodeShort(CByteArray& code, int& position, short& value) = 0;             // 23
    virtual HRESULT GetFirstVarHandle(int& handle, int& depth, const RegistryIdType* start, int mask, int access,
                                      int group) = 0;                                           // 24
    // The start address, mask, access and group of GetFirstVarHandle are not passed again, so a
    // walk must begin there and its handle and depth be carried from call to call.
    virtual HRESULT GetNextVarHandle(int& handle, int& depth) = 0;                              // 25
    virtual HRESULT GetParentVarHandle(int handle, int& parent) = 0;                            // 26
    virtual HRESULT GetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) = 0;  // 27
    // Before keeping the publisher while another thread may delete its source, ask HoldOf for a
    // hold.
    virtual HRESULT GetVarHandlePublisher(int handle, IDataPublisher** publisher) = 0;          // 28
    virtual HRESULT SetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) = 0;  // 29
    virtual HRESULT GetDragString(int handle, std::string& text) = 0;                           // 30
    virtual HRESULT GetVarHandleNodeType(int handle, RegistryTypeEnum& type) = 0;               // 31
    // A pointer does not carry its array's length, hence the separate size argument.
    virtual HRESULT GetVarHandleRegAddr(int handle, RegistryIdType* address, short size) = 0;   // 32
    virtual HRESULT SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group) = 0;        // 33
    virtual HRESULT GetRegistryDepth(unsigned& depth) = 0;                                      // 34
    // 0 on success; non-zero on refusal, the reason from GetErrorMessage.
    virtual HRESULT AssignAddressVariable(int destination, TqlVariant source, BOOL checkWriteable, BOOL numericOnly,
                                          BOOL plottableOnly, BOOL rejectSlow) = 0;             // 35
    virtual HRESULT GetAddressVariable(int handle, int& target, TqlVariant& name, std::string& units,
                                       int& decimals) = 0;                                      // 36
    virtual HRESULT GetVariableName(int handle, TqlVariant& name) = 0;                          // 37
    virtual HRESULT GetVariableAbbreviatedName(int handle, TqlVariant& name) = 0;               // 38

protected:
    // Protected, so a caller cannot delete through the interface and gives up its reference with
    // Release.
    ~IKor3Variables() = default;
};
