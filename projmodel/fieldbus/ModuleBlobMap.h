// A module map: two lists of word blocks of 1 to 32 words (the master-send
// and master-receive modules of Profibus, the consumed and produced blocks
// of EtherNet/IP), stored in the registry as one assignments blob in the
// module-block coding (send list first, each module as its size code, 0xF000
// added for the send list, and its entries), beside the word totals as the
// texts "%d/122" and the number of modules.
//
// Every change (add, delete, assignments changed by the page) ends in
// SendToRegistry, so the registry always holds the current map.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/fieldbus/WordBlockMap.h"
#include "viewkit/editors/ModuleBlock.h"

#include <string>

class IKor3Variables;
class IRegistry;

class ModuleBlobMap {
public:
    static constexpr RegistryIdType kAssignments = 0x21FC, kSendWordCount = 0x220B, kRecvWordCount = 0x220C,
                                    kNrModuleInstances = 0x21F9;
    static constexpr int kMaxTotal = 122;  // words per direction the page allows

    virtual ~ModuleBlobMap();
    ModuleBlobMap(const ModuleBlobMap&) = delete;
    ModuleBlobMap& operator=(const ModuleBlobMap&) = delete;

    void SetRegistryPointer(IRegistry* registry);
    // Reloads both lists. Modules that would take a direction past
    // kMaxTotal words and assignments that cannot be kept (variables this
    // registry lacks, words beyond their module, collisions, a variable the
    // module tree would not take there or at that size) are left out, listed
    // in GetLoadReport, and the blob is written back without them; otherwise
    // only the word-count texts are brought up to date.
    void Initialize(int& ok, std::string& error, int continueOnFailure);
    // Forgets the blob and numbers new modules from 1 again.
    void Reset();
    void ReadFromRegistry();
    // Writes the blob and the counts; FALSE, with nothing written, before a
    // load or without a variables interface.
    BOOL SendToRegistry();
    // Appends one list to the blob; returns its total of words.
    int EncodeModules(BOOL send);
    void DecodeModules();
    void WriteWordCounts();

    ModuleList& GetSendList() { return m_Send; }
    ModuleList& GetReceiveList() { return m_Receive; }
    int GetSendTotal() const { return m_nSendTotal; }
    int GetReceiveTotal() const { return m_nReceiveTotal; }
    const fieldbus::LoadReport& GetLoadReport() const { return m_Report; }
    IRegistry* GetRegistry() const { return m_pRegistry; }
    IKor3Variables* GetVariables() const { return m_pVariables; }

protected:
    ModuleBlobMap(RegistryIdType object, RegistryIdType modules);
    int AddModule(BOOL send, int words);
    void DeleteModule(BOOL send, int id);

private:
    void Address(RegistryIdType parameter, RegistryIdType (&address)[5]) const;
    unsigned Depth() const;

    const RegistryIdType m_Object, m_Modules;
    ModuleList m_Send, m_Receive;
    int m_nSendTotal = 0, m_nReceiveTotal = 0;
    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    bool m_bHaveBlob = false;
    CByteArray m_Blob;  // as last read from or written to the registry
    int m_nNextId = 1;
    fieldbus::LoadReport m_Report;
};

// The Profibus module map ("Profibus.Modules.Assignments").
class ZentarProfibus : public ModuleBlobMap {
public:
    static constexpr RegistryIdType kProfibus = 0x503B, kModules = 0x5151;
    ZentarProfibus() : ModuleBlobMap(kProfibus, kModules) {}
    int AddSendModule(int words) { return AddModule(TRUE, words); }
    int AddReceiveModule(int words) { return AddModule(FALSE, words); }
    void DeleteSendModule(int id) { DeleteModule(TRUE, id); }
    void DeleteReceiveModule(int id) { DeleteModule(FALSE, id); }
};

// The EtherNet/IP I/O map ("Ethernet.EthernetModules.Assignments"): the
// consumed blocks take the place of the send list, the produced blocks that
// of the receive list.
class ZentarEthernet : public ModuleBlobMap {
public:
    static constexpr RegistryIdType kEthernet = 0x506F, kEthernetModules = 0x5169;
    ZentarEthernet() : ModuleBlobMap(kEthernet, kEthernetModules) {}
    int AddConsumedBlock(int words) { return AddModule(TRUE, words); }
    int AddProducedBlock(int words) { return AddModule(FALSE, words); }
    void DeleteConsumedBlock(int id) { DeleteModule(TRUE, id); }
    void DeleteProducedBlock(int id) { DeleteModule(FALSE, id); }
    ModuleList& GetConsumedList() { return GetSendList(); }
    ModuleList& GetProducedList() { return GetReceiveList(); }
};
