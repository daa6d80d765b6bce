// Walks the valid children of a parent in a description reader: true, with
// the reader's cursor on that child, when id is among them.
#pragma once
#include "registry/db/DbSource.h"

inline bool SeekChild(DbSource& src, RegistryIdType parent, RegistryIdType id) {
    RegistryIdType child = 0;
    for (int r = src.FindFirstChild(parent, child); r == 0; r = src.FindNextChild(child))
        if (child == id) return true;
    return false;
}
