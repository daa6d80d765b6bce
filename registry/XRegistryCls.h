// The registry's IRegistry part: what documents, pages, controls and
// calculation objects call. It counts no references and lives as long as
// its registry. The device slots run on the GUI thread and reach the
// registry thread through the registry's own device I/O.
#pragma once
#include <vector>

#include "corelib/IRegistry.h"

class CoRegistry;

class XRegistryCls : public IRegistry {
public:
    explicit XRegistryCls(CoRegistry* outer) : m_pOuter(outer) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RidToName(RegistryIdType id, std::string& name) override;
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) override;
    HRESULT Create(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseInterfaceRev,
                   unsigned short driveType) override;
    HRESULT CreateInstance(RegistryIdType* collection, RegistryIdType placeholder,
                           RegistryIdType& newInstance) override;
    HRESULT CreateSpecificInstance(RegistryIdType* collection, RegistryIdType placeholder, short number) override;
    HRESULT DeleteInstance(RegistryIdType* instance) override;
    HRESULT RenumberInstance(RegistryIdType* instance, short& number) override;
    HRESULT Destroy() override;
    HRESULT Encode() override;
    HRESULT GetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT GetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT GetCalculationObject(int key, ICalculationObject** object) override;
    HRESULT GetEncodeProgramInstance(unsigned short program, RegistryIdType& instance) override;
    HRESULT GetZentarVariables(IKor3Variables** variables) override;
    HRESULT GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher) override;
    HRESULT Recreate(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseRev, int force) override;
    HRESULT SetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) override;
    HRESULT SetUpdateToRam(RegistryIdType* address, int needsModuleUpdate) override;
    // Throws CDisconnectException2 after a disconnect was shown.
    HRESULT Download(StatusWnd* progress) override;
    // Leaves the registry created only when the upload succeeded (or
    // decoded with S_FALSE), with the drive type set.
    HRESULT Upload(StatusWnd* progress, unsigned short driveType) override;
    HRESULT OnSysTimer(UINT id, LONG data) override;
    BOOL CheckForGoOffineRequest() override;
    // Always waits. S_FALSE: the node was busy and takeWhatWeCanGet took the
    // value it holds, which is not fresh from the device.
    HRESULT ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum storage,
                       int takeWhatWeCanGet) override;
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait) override;
    HRESULT ClearAllCommunicationErrorCodes(const RegistryIdType* address, std::string& messages) override;
    HRESULT SetSuppressGoOffline(int suppress) override;
    HRESULT Serialize(CArchive& archive) override;
    HRESULT SetTargetModified(int modified) override;
    HRESULT IsTargetModified() override;
    // A failure of the XML layer while writing is thrown to the caller.
    HRESULT EncodeFile(const char* path) override;
    HRESULT DecodeFile(const char* path, std::string& errors) override;
    HRESULT XMLMergeFile(const char* path, std::string& errors) override;
    HRESULT SetVariable(int line, std::string text, std::string& errors) override;
    HRESULT SetOnlineStatus(int online) override;
    HRESULT SetTracing(int on, const char* fileName) override;
    HRESULT Dump(CDumpContext& dc) override;
    HRESULT GetDriveType(unsigned short& driveType) override;
    HRESULT SetDriveType(unsigned short driveType) override;
    HRESULT GetInterfaceRev(RevEnum& interfaceRev, unsigned short& baseInterfaceRev) override;
    HRESULT GetRegistryType(RegTypeEnum& type, DevInfo& info) override;
    HRESULT GetCurrentRegistryType(RegTypeEnum& type) override;
    HRESULT GetRegistryCategory(int& category) override;
    HRESULT GetRegistryTypeString(RegTypeEnum& type, std::string& text) override;
    HRESULT GetMutex(CMutex*& mutex) override;
    HRESULT SuspendPolling(int suspend, const char* caller) override;
    // S_OK while changed values wait for an update of the device (RAM or full).
    HRESULT IsUpdateToRamPending() override;
    HRESULT UpdateModule() override;
    HRESULT UpdateGraphCommands() override;
    HRESULT RecalculateEnumRegistrySubstate() override;
    HRESULT DbgTogglePoll() override;
    HRESULT IsDbgPollStopped() override;
    // Polling is not stopped for debugging and not suspended (or forced).
    BOOL IsPoll() override;
    HRESULT AddSysProgramInstance(unsigned short instance) override;
    HRESULT GetRegistryDepth(unsigned int& depth) override;
    HRESULT HasPollFinished() override;
    HRESULT WaitForPollToFinish(DWORD milliseconds) override;
    // Runs every calculation object, then ends the polling suspension that
    // going online started.
    HRESULT InvokeAllCalcs() override;
    HRESULT SetXol4SlotType(int slot, EnumXol4SlotType type) override;
    HRESULT GetXol4SlotType(int slot, EnumXol4SlotType& type) override;
    HRESULT SwapXol4SlotType(int slot) override;
    HRESULT SetNewFileRkPrograms() override;
    // TRUE (1) in vector mode, else FALSE (0).
    HRESULT IsVectorMode() override;
    HRESULT TransferIn(IRegistry* source) override;
    HRESULT GetRegNodeRoot(RegNode*& root) override;
    HRESULT SaveDDFValues() override;
    HRESULT SetXol4cvxMotorType(const char* name) override;
    HRESULT SetcvxMotorType(const char* name) override;
    HRESULT GetUserDefinedMotorName(std::string& name) override;
    HRESULT SetHelpFile(std::string& path) override;
    HRESULT IsOnline() override;

    // The string id of the help file of a registry type.
    static UINT HelpFileStringId(int registryType);

private:
    CoRegistry* m_pOuter;
};
