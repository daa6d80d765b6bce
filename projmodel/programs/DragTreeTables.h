// The description tables of the drag trees and the fixed drag texts. The
// rows live in data/drag_trees.txt and are generated into a source at build
// time (gen_drag_tables.py); a table ends with a row whose label is null.
#pragma once
#include "corelib/RegistryEnums.h"

// What a drag of a node carries.
enum DRAGCODE : int {
    DRAG_NONE = 0,       // a folder: nothing
    DRAG_HANDLE = 1,     // the variable handle of a registry leaf
    DRAG_STRING = 2,     // one of the fixed drag texts
    DRAG_MENU_PARAM = 3, // the row of a drive-menu parameter
};

// Node kinds of the registry as bits, used by a row's visible and label masks.
enum DragNodeKind : int {
    DRAGKIND_COMMAND = 1,     // ids 0x0xxx
    DRAGKIND_ATOMIC = 4,      // ids 0x2xxx
    DRAGKIND_ATTRIBUTE = 8,   // ids 0x3xxx
    DRAGKIND_OBJECT = 32,     // ids 0x5xxx
    DRAGKIND_SELECTION = 64,  // ids 0x6xxx
    DRAGKIND_INSTANCE = 256,  // ids 0x8xxx to 0xExxx
};

struct tagTreeItem {
    const char* label;               // column-0 text of a plain row (empty for registry rows); null ends a table
    int level;                       // tree level of the row
    int image;                       // image index; -1 none
    DRAGCODE dragCode;
    int stringIndex;                 // index into DragStrings; -1 none
    int helpId;                      // -1 or 0: none
    int flags;                       // 0x20: shown expanded, 0x10: item value 1
    const RegistryIdType* start;     // zero-terminated registry address; null for a plain row
    int selection1;                  // selection mask of the registry enumeration
    int selection2;                  // second selection mask (low byte; 255 = all)
    int visibleMask;                 // node kinds that become tree nodes
    int labelMask;                   // node kinds whose label prefixes deeper nodes
    int userGroup;                   // the UserGroup atomic parameters must have; -1 any
};

inline constexpr int kDragStringCount = 33;
extern const char* const DragStrings[kDragStringCount];

// The program pages at the easy, detailed and too-much levels.
extern const tagTreeItem ProgramTreeItems[];
// The program pages at the system level (or at every level by the user switch).
extern const tagTreeItem ProgramTreeItemsSystem[];
// The variables pop-up of the program editor and the variable pages.
extern const tagTreeItem TreePopUpVariables[];
// The packed control-word and status-word pages.
extern const tagTreeItem BitPackVariables[];
// The watch window of the older drive families.
extern const tagTreeItem TreeVyxelVariables[];
// The fieldbus variables: the NVM selection and the fieldbus map pages.
extern const tagTreeItem FieldbusVariables[];
