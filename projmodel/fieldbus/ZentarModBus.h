// The Modbus map of a device: which variables a Modbus master reaches at
// which addresses. Four areas (1 coils, 10001 discrete inputs, 30001 input
// registers, 40001 holding registers), each with its free and used address
// ranges; the assignments sorted by address; the map kept in the registry as
// "Modbus.MappingTable" (entries of address, count and the variable's
// registry address at the registry depth) with "Modbus.TableSize" entries;
// and the map's CSV file.
//
// Every successful change rewrites the table at once, so the registry always
// holds the current map. A variable is assigned at most once; imports go
// through the same checks as the page's own assignments.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlNode.h"
#include "corelib/TqlVariant.h"
#include "projmodel/fieldbus/FieldbusRangeList.h"
#include "projmodel/fieldbus/FieldbusTableCodec.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class IRegistry;
class IKor3Variables;
class ZentarVariables;

class ZentarModBus {
public:
    static constexpr RegistryIdType kObject = 0x500D;
    static constexpr RegistryIdType kTableSize = 0x2015;
    static constexpr RegistryIdType kMappingTable = 0x20FC;
    static constexpr RegistryIdType kWordSwap = 0x220D;
    static constexpr uint32_t kNoArea = 0xFFFF;
    static constexpr uint32_t kAreas[4] = {1, 10001, 30001, 40001};

    // A range of addresses; as a work list of GroupUnassignedByArea, first
    // is a variable handle and count its size in bytes.
    struct ModbusAddress {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t fixed = 0;
    };
    struct ModbusAssignment {
        uint16_t address = 0;
        uint16_t count = 0;  // addresses occupied
        fieldbus::RegAddress regAddress{};
        int handle = 0;
        std::string userName;  // display column 0; column 1 is the address
    };

    ZentarModBus();
    ~ZentarModBus();
    ZentarModBus(const ZentarModBus&) = delete;
    ZentarModBus& operator=(const ZentarModBus&) = delete;

    // Binds the registry and loads its table; 0 when no variables interface
    // can be had (the registry is then forgotten).
    int SetRegistryPointer(IRegistry* registry);
    // The dictionary that writes the CSV rows.
    void SetVariableDictionary(ZentarVariables* dictionary) { m_pDictionary = dictionary; }
    // Rebuilds the map from the table. error tells of a table that cannot be
    // read (the map stays empty and the table is left as it is) and of
    // entries dropped (gone variables, blocks that collide with earlier
    // entries); the table is then rewritten without them.
    void LoadFromRegistry(std::string& error);
    // Drops assignments whose variables are gone and writes the table.
    int SendToRegistry();

    static uint32_t GetAddressArea(uint32_t address);
    uint32_t GetVariableSize(int handle);
    uint32_t GetVariableArea(int handle);
    void GetAddressRange(int handle, uint32_t& low, uint32_t& high);
    int IsVariableAssigned(int handle) const { return FindAssignment(handle) != nullptr; }
    const ModbusAssignment* FindAssignment(int handle) const;

    // The lowest free address of the variable's area that takes size bytes
    // (0: the variable's own size); 0 when there is none, the variable has no
    // area or is assigned already.
    uint32_t SuggestAddress(int handle, uint32_t size);
    // 1 when the block of size bytes (0: the variable's own) at address fits
    // a free range of a compatible area and the variable is not assigned yet.
    int CanAssign(int handle, uint32_t address, uint32_t size);
    // Address 0 takes the suggestion. 1 on success.
    int AssignVariable(int handle, uint32_t address);
    // Assigns the records (handle, size) to consecutive blocks from start.
    // Returns the handle of the last variable tried (the failing one, which is
    // reported, or the last assigned), 0 when nothing was tried.
    int AssignVariables(const std::vector<ModbusAddress>& list, uint32_t start);
    int UnassignVariable(int handle);
    void ClearAssignments();
    void GroupUnassignedByArea(const std::vector<int>& handles, std::vector<ModbusAddress>& readOnlyBits,
                               std::vector<ModbusAddress>& readWriteBits, std::vector<ModbusAddress>& readOnlyRegisters,
                               std::vector<ModbusAddress>& readWriteRegisters);

    // The CSV file; 1 when the file could be opened. Problems are shown in
    // warning boxes, one per line, and the import goes on.
    int ExportModbusCsv(const std::string& path);
    int ImportModbusCsv(const std::string& path);

    const std::vector<ModbusAssignment>& GetAssignments() const { return m_Assignments; }
    int GetCount() const { return static_cast<int>(m_Assignments.size()); }
    int IsWritten() const { return m_bWritten; }
    // The ranges of one area (1, 10001, 30001 or 40001).
    const FieldbusRangeList& GetArea(uint32_t area) const;
    // One node per assignment in address order (columns: user name, address;
    // column 0 attribute 1 is the handle), chained as siblings after head.
    void CreateAssignmentNodes(TqlNode<>*& head) const;

private:
    FieldbusRangeList* AreaList(uint32_t area);
    void Reset();
    unsigned Depth() const;
    int ReadTablePointer(CByteArray& table, int64_t& count);
    int WriteTable();
    std::string UserName(int handle) const;
    static bool AreasCompatible(uint32_t variableArea, uint32_t addressArea);
    void Insert(const ModbusAssignment& assignment);
    void Warn(const std::string& text) const;

    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    ZentarVariables* m_pDictionary = nullptr;
    std::array<FieldbusRangeList, 4> m_Areas;
    std::vector<ModbusAssignment> m_Assignments;  // by ascending address
    int m_bLoading = 0;
    int m_bWritten = 0;
};
