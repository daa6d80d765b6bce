// The parameters a module keeps in its non-volatile memory (its serial
// EEPROM) and a snapshot of their values around downloads, uploads and
// restarts. The list follows the configuration's mapping table
// ("SerialEE.MappingTable", entries of d big-endian 16-bit registry ids, d
// the registry depth, padded with zero ids; "SerialEE.TableSize" counts
// them). Before a download the snapshot can go into the configuration (so
// the download carries the device's values) or be kept and written back to
// the device after it restarts, as the user's preference or the NvmDlg
// choice says.
//
// Failed device reads and writes throw CDisconnectException3 after the
// progress window is closed; the document's transfer code catches it.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "corelib/TqlVariant.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IRegistry;
class StatusWnd;

class ZentarNvm {
public:
    static constexpr RegistryIdType kObject = 0x502B;
    static constexpr RegistryIdType kTableSize = 0x2015;
    static constexpr RegistryIdType kMappingTable = 0x20FC;
    static constexpr RegistryIdType kTimeStamp = 0x2076;
    // The choices of the pre-download question (NvmDlg).
    enum Choice { kChoiceNone = 0, kChoiceProjectValues = 1, kChoiceCopyIntoProject = 2, kChoiceKeepDeviceValues = 3 };

    using Address = std::array<RegistryIdType, 5>;
    struct tagNvm {
        Address address{};
    };
    struct tagSnapshot {
        Address address{};
        TqlVariant value;
    };
    // Asks what a download does with the device's values; answers a Choice.
    using ChoiceAsker = std::function<int(IRegistry*)>;

    // Without an asker the question is the modal NvmDlg.
    explicit ZentarNvm(ChoiceAsker asker = {});
    ~ZentarNvm();
    ZentarNvm(const ZentarNvm&) = delete;
    ZentarNvm& operator=(const ZentarNvm&) = delete;

    void SetRegistryPointer(IRegistry* registry);
    // Takes the online state; going online runs an update asked for while
    // offline, unless runPending is false (the caller runs it later).
    int SetOnlineStatus(int online, bool runPending = true);
    int UpdateFromNvm();
    int PreDownload();
    int PostUpload();
    int DeviceRestart();
    int TakeSnapshot();
    int RefreshSnapshotData();
    int ValidateSnapshotAddresses();
    int ApplySnapshotToRegistry();
    int SendSnapshotToDrive();
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure);
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure);
    int NotifyNewRegistry();
    void WriteMappingTable(int stamp);
    // Index of the first entry equal to the address up to the entry's
    // terminating zero, or 0xFFFF.
    int FindParameter(const RegistryIdType* address) const;
    int AddParameter(const RegistryIdType* address);
    int RemoveParameter(const RegistryIdType* address);
    int RemoveAllParameters();
    // The entry whose index is the node's column 0 attribute 1; an index
    // outside the list throws CInvalidArgException.
    int RemoveParameterOfNode(TqlNode<>* node);
    // One node per entry (text: the parameter's user address), chained as
    // siblings; the first becomes head when head is null.
    int CreateParameterNodes(TqlNode<>*& head);

    IRegistry* GetRegistry() const { return m_pRegistry; }
    int IsOnline() const { return m_bOnline; }
    int GetKeep() const { return m_bKeep; }
    int IsRefreshPending() const { return m_bRefreshPending; }
    const std::vector<tagNvm>& GetParameters() const { return m_Parameters; }
    const std::vector<tagSnapshot>& GetSnapshot() const { return m_Snapshot; }
    int GetDeviceTableSize() const { return m_nDeviceTableSize; }

private:
    // The progress window, shared by nested users.
    void OpenProgress(const std::string& message, int range);
    void StepProgress();
    void CloseProgress();
    unsigned Depth() const;
    // The most entries the table size item may hold (its description's maximum).
    unsigned TableLimit() const;
    [[noreturn]] void Throw(const char* source, const std::string& problem, const char* separator,
                            const char* solution = "Check your Connections. Try again");
    void GetOrCreateMappingTable();
    bool IsKnown(const Address& address) const;

    IRegistry* m_pRegistry = nullptr;
    int m_bOnline = 0;
    int m_bKeep = 0;
    int m_bRefreshPending = 0;
    std::vector<tagNvm> m_Parameters;
    int m_bSuppressTableWrite = 0;
    CByteArray m_MappingBuffer;
    std::vector<tagSnapshot> m_Snapshot;
    int m_nDeviceTableSize = 0;
    std::unique_ptr<StatusWnd> m_pProgress;
    int m_nProgressUsers = 0;
    ChoiceAsker m_Asker;
};
