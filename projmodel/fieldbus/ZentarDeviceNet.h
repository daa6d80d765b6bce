// The DeviceNet assembly map: eight assembly blocks of four words (a master
// send and a master receive block for each of the change-of-state, strobed,
// cyclic and polled connections), stored in the registry as the assembly
// table "Devicenet.DnAssembly.AssemblyTable" (entries of connection code,
// variable address at the registry depth, bit address and size) beside its
// entry count "Devicenet.DnAssembly.TableSize".
//
// The DeviceNet node embeds one map; its page and the assembly-block control
// edit the blocks in place and then have the map write the table again.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/fieldbus/WordBlockMap.h"
#include "viewkit/editors/DnAssemblyBlock.h"

#include <array>
#include <memory>
#include <string>

class IKor3Variables;
class IRegistry;

// The assembly block record that the map, the page and the assembly control share.
using tagAssemblyBlock = DnAssemblyBlock;

class ZentarDeviceNet {
public:
    static constexpr RegistryIdType kDevicenet = 0x502E, kDnAssembly = 0x5030;
    static constexpr RegistryIdType kAssemblyTable = 0x2194, kTableSize = 0x2015;
    static constexpr int kBlocks = 8;

    ZentarDeviceNet();
    ~ZentarDeviceNet();
    ZentarDeviceNet(const ZentarDeviceNet&) = delete;
    ZentarDeviceNet& operator=(const ZentarDeviceNet&) = delete;

    void SetRegistryPointer(IRegistry* registry);
    // Reloads the blocks. Entries that cannot be kept (an unknown connection
    // code, variables this registry lacks, a size the assembly tree would not
    // give the variable, entries beyond word 3, collisions) are left out,
    // listed in GetLoadReport, and the table is written back without them.
    void Initialize(int& ok, std::string& error, int continueOnFailure);
    // Empties the blocks in place: pointers to them stay valid.
    void Reset();
    void ReadFromRegistry();
    void DecodeAssemblyTable();
    // Rewrites the table and the entry count from all eight blocks; 0 (and
    // nothing written) when block is not 0 to 7.
    int EncodeAssemblyTable(unsigned block);
    tagAssemblyBlock* GetAssemblyBlock(int block);
    int GetEntryCount() const { return m_nEntries; }
    const fieldbus::LoadReport& GetLoadReport() const { return m_Report; }
    IRegistry* GetRegistry() const { return m_pRegistry; }

private:
    unsigned Depth() const;

    std::array<std::unique_ptr<tagAssemblyBlock>, kBlocks> m_Blocks;
    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    bool m_bHaveTable = false;
    CByteArray m_Table;  // as last read from or written to the registry
    int m_nEntries = 0;
    fieldbus::LoadReport m_Report;
};
