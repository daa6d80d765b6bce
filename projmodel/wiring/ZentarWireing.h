// The wiring of a module-family project: which device event (a source of
// the input-event tree) drives which function (a destination of the
// output-event tree), and how each edge of the source acts on it. The wires
// live in the device's wire program, a byte string held by the registry
// item {0x5012, instance of encode program 10, 0x20FD}; the two trees are
// rebuilt from the branch tables and the registry, and the program is
// rewritten from the trees after each edit.
//
// Wire program: entries without header, count or terminator, every word
// big-endian: source address (at most five ids, the last of kind 2),
// 0x0006, 0x00 and the low byte of the wire type, destination address,
// 0x0008.
//
// Loading keeps the device's program as it is: an entry whose ends are not
// shown (an address the registry does not know, a variable above the level
// the trees are built for, a wire the rules refuse) is kept byte for byte
// and written back unchanged after every edit, with a warning; a program
// that cannot be read to its end is never rewritten (edits are refused
// until a program that reads is loaded). The user's assignment level is
// only read: the trees are built for the level given to the loader.
#pragma once
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"

#include <cstdint>
#include <string>
#include <vector>

struct tagWirItem;

class ZentarWireing : public IUAppWiring {
public:
    enum EnumDirection { kInputEvents = 1, kOutputEvents = 2 };
    static constexpr int kCommandWire = 6;
    static constexpr int kCommandEnd = 8;
    static constexpr int kEncodeProgram = 10;
    // The level the trees are built for before they are pruned to the
    // user's: every variable a wire may name up to "Too Much Mode".
    static constexpr EnumUserLevel kBuildLevel = USER_LEVEL_TOO_MUCH;
    static constexpr const char* kLevelName = "AssignmentLevel";

    ZentarWireing();
    ~ZentarWireing() override;
    ZentarWireing(const ZentarWireing&) = delete;
    ZentarWireing& operator=(const ZentarWireing&) = delete;

    void SetRegistryPointer(IRegistry* registry) override;
    void DisconnectFromRegistry() override;
    // ok 0 and error set on failure (ok untouched on success); warnings about
    // kept wires are added to error with ok untouched.
    void LoadFromRegistry(int& ok, std::string& error, int continueOnFailure = 0) override;
    // Rewrites the wire program from the wires; 0 when the program may not
    // be rewritten (it failed to read), 1 otherwise.
    int BuildProgram() override;
    void ClearModified() override { m_bModified = 0; }
    int IsModified() const override { return m_bModified; }
    int IsAddressWired(const RegistryIdType* address) override;

    int IsWireAllowed(WireNode* destination, WireNode* source);
    int AddWire(WireNode* destination, WireNode* source, uint16_t wireType);
    void DeleteWire(WireNode* row);
    void SetWireType(WireNode* row, uint16_t wireType);
    uint16_t GetWireType(WireNode* row);
    WireNode* GetWiredTo(WireNode* row);
    int IsModifyAllowed(WireNode* row) { return row && row->IsWired() ? 1 : 0; }

    static int RIDAddressMatch(const RegistryIdType* a, const RegistryIdType* b);
    int _IsAddressAnInstance(const RegistryIdType* address);
    void OverwriteNewAddress(int wordPosition, const RegistryIdType* address);
    int Rewire(const RegistryIdType* oldAddress, const RegistryIdType* newAddress) override;
    int UserLevelChanged() override;

    static std::string GetWireTypeText(uint16_t wireType, int longForm);

    // Trees (ZentarWireingTrees.cpp).
    int _Initialize(EnumUserLevel level);
    int _SpecialHandleCase(const tagWirItem& row, EnumDirection direction);
    WireNode* _MakeWireNode(const tagWirItem& row, int tree);
    int _BuildTree(WireNode* node, RegistryIdType registryId, int group, int tree, int collapse, int single,
                   EnumUserLevel level);
    HRESULT _BuildWireNode(WireNode* parent, int& handle, int& depth, int tree, int collapse, int single, int& added);
    WireNode* _MakeNewWirePoint(int handle, int tree, int& isEvent, int nameRule);
    WireNode* _AddWirePoint(WireNode* parent, int handle, int tree, int& isEvent, int nameRule);
    int AddInstance(RegistryIdType registryId) override;
    int _AddInstance(RegistryIdType registryId, int groupFilter, int tree);
    WireNode* _AddBranchType(RegistryIdType registryId, int tree);
    int RemoveInstance(int handle, int = 0) override;
    int RemoveInstance(const RegistryIdType* address, int = 0);
    int ResyncGroup(int group);
    int _ResyncGroup(int group, int tree);
    void GetWireList(WireNode*& list, int which);
    void _AddOnlyWiredNodes(WireNode* chain, WireNode*& result);
    int PlusAll();
    int PlusWired();
    int MinusWired();
    int MinusAll();

    WireNode* GetInputEvents() const { return m_pInputEvents; }
    WireNode* GetOutputEvents() const { return m_pOutputEvents; }
    AssignmentsCalcObject* GetAssignmentsCalcObject() override { return &m_AssignmentsCalc; }
    EnumUserLevel GetUserLevel() const { return m_eUserLevel; }
    int GetWireLimit() const { return m_nWireLimit; }
    int GetWireCounter() const { return m_nWireCount; }
    // The wires the last load kept as stored, one text each.
    const std::vector<std::string>& GetKeptWireWarnings() const { return m_aKeptWarnings; }
    int HasUnreadableProgram() const { return m_bUnreadable; }
    void CountRemovedWire() { --m_nWireCount; }

    void SetDeviceNetAvailable(int) {}
    void SetProfibusAvailable(int) {}
    void SetEthernetAvailable(int) {}
    void WireWritten(int) {}

private:
    void DeleteTrees();
    // Sets the expand request of both trees' rows (wiredOnly: then marks the
    // paths to wired rows) and applies it.
    void ExpandBothTrees(int request, bool wiredOnly);
    // The row of the trees that shows the same wire as row (row itself, or
    // the original of a copy from GetWireList).
    WireNode* RowInTrees(WireNode* row);
    WireNode*& TreeHead(int tree) { return tree == 0 ? m_pInputEvents : m_pOutputEvents; }
    void _PruneToUserLevel(EnumUserLevel level, WireNode*& head, WireNode* chain);
    // Reads one entry at position; 1 read, 0 at the end, -1 malformed.
    int ReadEntry(int& position, RegistryIdType (&source)[5], short& type, RegistryIdType (&destination)[5]);
    void KeepEntry(int from, int to, const char* why, const RegistryIdType* source,
                   const RegistryIdType* destination);
    static std::string AddressText(const RegistryIdType* address);
    EnumUserLevel ReadUserLevel();

    int m_bPointsAdded = 0;
    int m_nCurrentGroup = 0;
    int m_bLoading = 0;
    int m_bResync = 0;
    EnumUserLevel m_eUserLevel = USER_LEVEL_TOO_MUCH;
    WireNode* m_pInputEvents = nullptr;
    WireNode* m_pOutputEvents = nullptr;
    IRegistry* m_pRegistry = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    int m_bDeviceNetAvailable = 0;
    int m_bModified = 0;
    CByteArray* _FetchWireProgram();
    CByteArray* m_pWireProgram = nullptr;  // as last looked up: see _FetchWireProgram
    int m_bPerVariableLimit = 0;
    int m_nWireLimit = 3;
    int16_t m_nWireCount = 0;
    AssignmentsCalcObject m_AssignmentsCalc;

    std::vector<CByteArray> m_aKeptEntries;    // entries kept as stored, in program order
    std::vector<std::string> m_aKeptWarnings;  // one per kept entry
    int m_bUnreadable = 0;                     // the program failed to read: never rewritten
};
