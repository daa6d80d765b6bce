// A model's request to bind a tree-list cell to a variable. A model puts
// the record's key in attribute 18 of the node's element for that column:
// attributes hold 32 bits, so records are named by a key from Register
// rather than by their address.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <memory>

class IKor3Variables;

struct tagTreeControl {
    IKor3Variables* pVariables = nullptr;  // the builder hands one reference over with the record
    int nHandle = 0;
    AttributeIdEnum eAttribute{};  // ATTR_cvxValue or ATTR_korValue
    int bReadOnly = 0;             // nonzero: the cell is not editable
    int bSubscribe = 0;            // 1: the control follows the attribute's changes
    int bShowUnits = 0;            // 1: numbers are followed by the units text
    int bOwned = 0;                // 1: the control releases the interface and frees the record
    int nRequestedKind = 0;        // 1 edit box, 2 drop-down list, 3 check box, 4 IP address, else by data type
    int bOwnerStores = 0;          // 1: an edit box's text goes to the owner's NodeChanged, which stores it

    // The key of a record the model keeps (it unregisters it before the
    // record goes), and of a record handed over (bOwned = 1: the tree list
    // that loads it takes it; until then the table keeps it).
    static DWORD Register(tagTreeControl& record);
    static DWORD Register(std::unique_ptr<tagTreeControl> record);
    static void Unregister(DWORD key);
    // The record of a key; null when none.
    static tagTreeControl* Find(DWORD key);
    // Takes a handed-over record over; null when the key names none (a
    // record the model keeps, or one already taken). The key still finds it
    // until the new owner unregisters it.
    static std::unique_ptr<tagTreeControl> Take(DWORD key);
};
