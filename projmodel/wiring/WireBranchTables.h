// The branch tables of the wiring's trees: one row per branch (a motion
// object, an I/O group, a program kind), in the order the trees show them.
// Generated from data/wire_branches.txt.
#pragma once

struct tagWirItem {
    const char* name;   // null: the row's variables go into the node above
    int depth;          // 0 top level, 1 child of the last top-level node
    int collapse;       // a point whose sub-tree ends with one point is replaced by it
    int flatten;        // after filling, the node's children take its place
    int single;         // single-wire flag of the row's points
    int sorted;         // the node's children are shown sorted
    int image;
    int flags;          // 0x10: display attribute 4 of the node
    int group;          // 0xFFFF: a container without variables of its own
    int registryId;     // object whose variables fill the branch; 0 none
    int firstRevision;  // module interface revisions the row is used for
    int lastRevision;
    int special;        // built only when the wiring allows it
};

extern const tagWirItem kInputEventTable[];
extern const int kInputEventTableSize;
extern const tagWirItem kOutputEventTable[];
extern const int kOutputEventTableSize;
