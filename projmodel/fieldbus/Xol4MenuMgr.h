// The drive-menu Modbus tables of the option module: user variables mapped
// onto parameters of the host drive's menus (menu x 100 + parameter, so
// 18.11 is 1811). A manager has a read/write range (area 40001) and
// optionally a read-only range (area 40002), each with its unit (bytes per
// parameter); it keeps their free and used parameters, the assignments
// sorted by parameter, and its table in the registry (entries of parameter,
// menu and the variable's registry address).
//
// A variable goes only to an area its access allows (a read/write variable
// never to read-only drive parameters), is assigned at most once, and an
// imported assignment takes its parameters from the allocator like any other.
#pragma once
#include "corelib/RegistryEnums.h"
#include "projmodel/fieldbus/FieldbusRangeList.h"
#include "projmodel/fieldbus/FieldbusTableCodec.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class IKor3Variables;
class IRegistry;
class ZentarVariables;

// The register kind text of a parameter ("4L:(32 bit)"), empty for none.
std::string MenuParameterKind(uint32_t parameter);
// The Modbus register of a parameter: the 32-bit ones carry the flag 0x4000.
uint32_t ModbusAddressFromMenuParameter(uint32_t parameter);
uint32_t MenuParameterFromModbusAddress(uint32_t address);
// "4L: 18405 (0x47e5)": the kind without its bracket and the register.
std::string MenuRegisterText(uint32_t parameter);

class Xol4MenuMgr {
public:
    static constexpr RegistryIdType kObject = 0x506B;  // Xol4Menu
    static constexpr uint32_t kReadWrite = 40001;
    static constexpr uint32_t kReadOnly = 40002;
    static constexpr uint32_t kNoArea = 0xFFFF;

    struct tagMenuAssignment {
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t fixed = 0;
    };
    struct MenuAssignmentCls {
        uint16_t parameter = 0;
        uint16_t count = 0;
        fieldbus::RegAddress regAddress{};
        int handle = 0;
        int readWrite = 1;
        std::string userName;
        std::string ParameterText() const;  // "#18.11"
        std::string RegisterText() const { return MenuRegisterText(parameter); }
    };

    // One read/write range; count item 0: the manager keeps no count.
    Xol4MenuMgr(RegistryIdType table, RegistryIdType count, uint32_t first, uint32_t last, uint32_t unit);
    Xol4MenuMgr(RegistryIdType table, RegistryIdType count, uint32_t roFirst, uint32_t roLast, uint32_t roUnit,
                uint32_t rwFirst, uint32_t rwLast, uint32_t rwUnit);
    virtual ~Xol4MenuMgr();
    Xol4MenuMgr(const Xol4MenuMgr&) = delete;
    Xol4MenuMgr& operator=(const Xol4MenuMgr&) = delete;

    int SetRegistryPointer(IRegistry* registry);
    // error tells of a table that cannot be read and of entries dropped.
    void LoadFromRegistry(std::string& error);
    int SendToRegistry();

    uint32_t GetParameterArea(uint32_t parameter) const;
    uint32_t GetVariableArea(int handle) const;
    uint32_t GetVariableSize(int handle) const;
    void GetParameterRange(int handle, uint32_t& low, uint32_t& high) const;
    int GetDriveSetting(int slot) const;
    int IsVariableAssigned(int handle) const { return FindHandle(handle) != nullptr; }
    const MenuAssignmentCls* FindHandle(int handle) const;
    // 0 free, 1 a variable starts there, 2 a fixed reservation starts there.
    int GetParameterState(uint32_t parameter) const;
    // Parameters the variable takes in the area of parameter.
    uint32_t ParameterCount(int handle, uint32_t parameter) const;
    uint32_t SuggestParameter(int handle) const;
    int CanAssign(int handle, uint32_t parameter) const;
    int AssignVariable(int handle, uint32_t parameter);
    // Records (handle, 1, 0); returns the last variable tried, 0 for none.
    int AssignVariables(const std::vector<tagMenuAssignment>& list, uint32_t start);
    int UnassignVariable(int handle);
    int UnassignParameter(uint32_t parameter);
    void ClearAssignments();
    int ReserveParameters(uint32_t parameter, uint32_t count);
    int FreeParameters(uint32_t parameter);
    // Frees a fixed reservation that no longer applies.
    int ReleaseReservation(uint32_t parameter);
    void GetUnassignedVariables(const std::vector<int>& handles, std::vector<tagMenuAssignment>& list) const;
    // An assignment read from a CSV row at a Modbus register: placed through
    // the allocator and written like any other; 0 when refused.
    int AddImportedAssignment(int handle, uint32_t modbusRegister);
    // The CSV rows of the assignments in parameter order.
    int ExportModbusCsv(std::ostream& out, ZentarVariables* dictionary) const;

    const std::vector<MenuAssignmentCls>& GetAssignments() const { return m_Assignments; }
    int GetCount() const { return static_cast<int>(m_Assignments.size()); }
    const FieldbusRangeList& GetRanges(uint32_t area) const { return area == kReadOnly ? m_ReadOnly : m_ReadWrite; }
    RegistryIdType GetTableItem() const { return m_nTable; }

protected:
    virtual void ReserveFixed() {}
    virtual void ApplyDriveReservations() {}
    IRegistry* Registry() const { return m_pRegistry; }

private:
    FieldbusRangeList* RangesOf(uint32_t area);
    uint32_t UnitOf(uint32_t area) const;
    // The area a variable may go to in this manager.
    uint32_t TargetArea(int handle) const;
    void Reset();
    unsigned Depth() const;
    int WriteTable();
    void Insert(const MenuAssignmentCls& a);
    bool MakeAssignment(int handle, uint32_t parameter);

    RegistryIdType m_nTable;
    RegistryIdType m_nCount;
    uint32_t m_nRwFirst, m_nRwLast, m_nRwUnit;
    uint32_t m_nRoFirst = 0, m_nRoLast = 0, m_nRoUnit = 0;
    FieldbusRangeList m_ReadWrite;
    FieldbusRangeList m_ReadOnly;
    std::vector<MenuAssignmentCls> m_Assignments;  // by ascending parameter
    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    int m_bLoading = 0;
    int m_bWritten = 0;
};

class Xol4Menu18 : public Xol4MenuMgr {
public:
    Xol4Menu18() : Xol4MenuMgr(0x2551, 0, 1802, 1810, 2, 1811, 1830, 2) {}
};

class Xol4Menu19 : public Xol4MenuMgr {
public:
    Xol4Menu19() : Xol4MenuMgr(0x2552, 0, 1902, 1910, 2, 1911, 1930, 2) {}
};

class Xol4Menu20Short : public Xol4MenuMgr {
public:
    Xol4Menu20Short() : Xol4MenuMgr(0x2554, 0, 2001, 2020, 2) {}
};

// Menu 20's 32-bit half: the drive keeps 20.35-20.37 and 20.38-20.40 for
// each option slot that holds a module of type 12 (one: the upper three;
// two or more: all six).
class Xol4Menu20Long : public Xol4MenuMgr {
public:
    static constexpr int kReservingModule = 12;
    Xol4Menu20Long() : Xol4MenuMgr(0x2553, 0, 2021, 2040, 4) {}

protected:
    void ApplyDriveReservations() override;
};

class Xol4Menu70 : public Xol4MenuMgr {
public:
    Xol4Menu70() : Xol4MenuMgr(0x20FC, 0x2015, 7017, 7599, 4) { Xol4Menu70::ReserveFixed(); }

protected:
    void ReserveFixed() override;  // 70.101 to 70.116 belong to the drive
};
