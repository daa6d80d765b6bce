// The parameter registry's interface, in slot order. The registry implements
// it; the foundation library only declares it, since it sits below the
// registry and its calculation objects call it.
#pragma once
#include "corelib/CoreInterfaceIds.h"
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"

#include <string>

// These classes appear below only as pointers or references, so declarations suffice and this
// header need not include the registry's own headers. Code that uses their members must include
// the definitions itself.
class CArchive;
class CDumpContext;
class CMutex;
class DevInfo;
class ICalculationObject;
class IDataPublisher;
class IKor3Variables;
class RegNode;
class StatusWnd;

// Slot numbers continue from the three IUnknown methods, so the first one here is 3 and the last
// 73. Each overload takes a slot of its own. The order is part of the interface: code built
// against it must be rebuilt when a method is inserted, removed or moved.
class IRegistry : public IUnknown {
public:
    virtual HRESULT RidToName(RegistryIdType id, std::string& name) = 0;  // 3
    // Copies the zero-terminated address into out; the first instance
    // placeholder becomes its high byte plus instance.
    virtual HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) = 0;  // 4
    virtual HRESULT Create(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseInterfaceRev,
                           unsigned short driveType) = 0;                                                    // 5
    // The new instance's id comes back through the reference, so the caller needs no number
    // beforehand; CreateSpecificInstance below takes the wanted number instead.
    virtual HRESULT CreateInstance(RegistryIdType* collection, RegistryIdType placeholder,
                                   RegistryIdType& newInstance) = 0;                                         // 6
    // The number is passed by value, so the call cannot report a different one through it.
    virtual HRESULT CreateSpecificInstance(RegistryIdType* collection, RegistryIdType placeholder, short number) = 0;  // 7
    virtual HRESULT DeleteInstance(RegistryIdType* instance) = 0;                                            // 8
    // The number is passed by reference and may differ after the call; read it again before using
    // it.
    virtual HRESULT RenumberInstance(RegistryIdType* instance, short& number) = 0;                           // 9
    virtual HRESULT Destroy() = 0;                                                                           // 10
    virtual HRESULT Encode() = 0;                                                                            // 11
    // The overloads differ only in the first argument, a dotted name or an address. A bare nullptr
    // there is ambiguous and does not compile.
    virtual HRESULT GetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) = 0;  // 12
    virtual HRESULT GetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) = 0;  // 13
    virtual HRESULT GetCalculationObject(int key, ICalculationObject** object) = 0;                          // 14
    virtual HRESULT GetEncodeProgramInstance(unsigned short programNumber, RegistryIdType& instance) = 0;    // 15
    // A new variables proxy with one reference for the caller.
    virtual HRESULT GetZentarVariables(IKor3Variables** variables) = 0;                                      // 16
    // The data node's publisher for a complete address (null when none); no reference added.
    virtual HRESULT GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher) = 0;             // 17
    // Takes a force argument where Create takes a drive type, so a call to one cannot simply be
    // renamed to the other; the drive type has its own setter in slot 41.
    virtual HRESULT Recreate(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseRev, int force) = 0;  // 18
    virtual HRESULT SetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) = 0;  // 19
    // Here the address is not const, unlike in GetAttribute. An address from a const table, such
    // as a CalcPublisherItem row, must first be copied to a writable array, for instance the
    // output of ConvertInstance.
    virtual HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) = 0;  // 20
    virtual HRESULT SetUpdateToRam(RegistryIdType* address, int needsModuleUpdate) = 0;                      // 21
    virtual HRESULT Download(StatusWnd* progress) = 0;                                                       // 22
    virtual HRESULT Upload(StatusWnd* progress, unsigned short driveType) = 0;                               // 23
    // LONG is 32 bits wide on Windows, so data cannot carry a pointer in a 64-bit build.
    virtual HRESULT OnSysTimer(UINT id, LONG data) = 0;                                                      // 24
    // Returns a BOOL, not an HRESULT: test it directly. SUCCEEDED would be true for both FALSE (0)
    // and TRUE (1).
    virtual BOOL CheckForGoOffineRequest() = 0;                                                              // 25
    virtual HRESULT ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum storage,
                               int takeWhatWeCanGet) = 0;                                                    // 26
    virtual HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait) = 0;             // 27
    virtual HRESULT ClearAllCommunicationErrorCodes(const RegistryIdType* address, std::string& messages) = 0;  // 28
    virtual HRESULT SetSuppressGoOffline(int suppress) = 0;                                                  // 29
    virtual HRESULT Serialize(CArchive& ar) = 0;                                                             // 30
    virtual HRESULT SetTargetModified(int modified) = 0;                                                     // 31
    // The answer travels in the HRESULT itself. S_OK is 0 and S_FALSE is 1, so a bare if reads
    // them the wrong way round for a yes or no, and SUCCEEDED accepts both; compare with the exact
    // code. The same care applies to the other queries here that return an HRESULT and have no
    // output parameter.
    virtual HRESULT IsTargetModified() = 0;                                                                  // 32
    virtual HRESULT EncodeFile(const char* path) = 0;                                                        // 33
    // The error text is separate from the HRESULT, so a caller that wants to report problems has
    // to look at both.
    virtual HRESULT DecodeFile(const char* path, std::string& errors) = 0;                                   // 34
    virtual HRESULT XMLMergeFile(const char* path, std::string& errors) = 0;                                 // 35
    // The text is taken by value, so changes made to it inside the call do not reach the caller's
    // string.
    virtual HRESULT SetVariable(int line, std::string text, std::string& errors) = 0;                        // 36
    virtual HRESULT SetOnlineStatus(int online) = 0;                                                         // 37
    virtual HRESULT SetTracing(int on, const char* logFile) = 0;                                             // 38
    virtual HRESULT Dump(CDumpContext& dc) = 0;                                                              // 39
    virtual HRESULT GetDriveType(unsigned short& driveType) = 0;                                             // 40
    virtual HRESULT SetDriveType(unsigned short driveType) = 0;                                              // 41
    // Returns the same pair of revisions that Create takes, so the two values belong together when
    // a registry is set up again.
    virtual HRESULT GetInterfaceRev(RevEnum& interfaceRev, unsigned short& baseInterfaceRev) = 0;            // 42
    virtual HRESULT GetRegistryType(RegTypeEnum& type, DevInfo& info) = 0;                                   // 43
    virtual HRESULT GetCurrentRegistryType(RegTypeEnum& type) = 0;                                           // 44
    virtual HRESULT GetRegistryCategory(int& category) = 0;                                                  // 45
    // The type is a non-const reference, so an enumerator cannot be passed directly; put it in a
    // variable, and expect that the call may change it.
    virtual HRESULT GetRegistryTypeString(RegTypeEnum& type, std::string& text) = 0;                         // 46
    virtual HRESULT GetMutex(CMutex*& mutex) = 0;                                                            // 47
    virtual HRESULT SuspendPolling(int suspend, const char* caller) = 0;                                     // 48
    virtual HRESULT IsUpdateToRamPending() = 0;                                                              // 49
    virtual HRESULT UpdateModule() = 0;                                                                      // 50
    virtual HRESULT UpdateGraphCommands() = 0;                                                               // 51
    virtual HRESULT RecalculateEnumRegistrySubstate() = 0;                                                   // 52
    virtual HRESULT DbgTogglePoll() = 0;                                                                     // 53
    virtual HRESULT IsDbgPollStopped() = 0;                                                                  // 54
    virtual BOOL IsPoll() = 0;                                                                               // 55
    virtual HRESULT AddSysProgramInstance(unsigned short instance) = 0;                                      // 56
    virtual HRESULT GetRegistryDepth(unsigned int& depth) = 0;                                               // 57
    virtual HRESULT HasPollFinished() = 0;                                                                   // 58
    // The wait has a limit, so returning does not by itself show that the poll ended; check the
    // result before relying on it.
    virtual HRESULT WaitForPollToFinish(DWORD milliseconds) = 0;                                             // 59
    virtual HRESULT InvokeAllCalcs() = 0;                                                                    // 60
    virtual HRESULT SetXol4SlotType(int slot, EnumXol4SlotType type) = 0;                                    // 61
    virtual HRESULT GetXol4SlotType(int slot, EnumXol4SlotType& type) = 0;                                   // 62
    virtual HRESULT SwapXol4SlotType(int slot) = 0;                                                          // 63
    virtual HRESULT SetNewFileRkPrograms() = 0;                                                              // 64
    virtual HRESULT IsVectorMode() = 0;                                                                      // 65
    virtual HRESULT TransferIn(IRegistry* source) = 0;                                                       // 66
    // Hands out a raw node pointer. Since the registry thread can delete nodes, do not keep it, or
    // pointers reached from it, for later use without making sure the nodes still exist.
    virtual HRESULT GetRegNodeRoot(RegNode*& root) = 0;                                                      // 67
    virtual HRESULT SaveDDFValues() = 0;                                                                     // 68
    virtual HRESULT SetXol4cvxMotorType(const char* motorName) = 0;                                          // 69
    virtual HRESULT SetcvxMotorType(const char* motorName) = 0;                                              // 70
    virtual HRESULT GetUserDefinedMotorName(std::string& name) = 0;                                          // 71
    // The path is a non-const reference, so a string literal does not bind; pass a named
    // std::string that the call is allowed to alter.
    virtual HRESULT SetHelpFile(std::string& path) = 0;                                                      // 72
    virtual HRESULT IsOnline() = 0;                                                                          // 73

protected:
    // Protected and not virtual: the interface cannot be used to delete the registry, whose
    // lifetime is handled through the IUnknown reference calls or by the code that owns the
    // concrete object.
    ~IRegistry() = default;
};
