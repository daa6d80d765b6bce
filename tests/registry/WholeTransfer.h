// A whole registry made ready for a download to the simulated device and
// compared with the registry that an upload filled: every parameter object
// goes into a system program of its own group (the description data gives
// none an encode group), and the program items travel as the device keeps
// them. Shared by the round-trip test and the transfer benchmark.
#pragma once
#include <string>
#include <vector>

#include "registry/CoRegistry.h"
#include "registry/RegNode.h"

namespace wholetransfer {

// The program objects carry the packed programs themselves.
constexpr RegistryIdType kProgramObjects[] = {0x5012, 0x500A, 0x5063, 0x50B8, 0x50BA};

inline bool IsProgramObject(RegistryIdType id) {
    for (RegistryIdType p : kProgramObjects)
        if (p == id) return true;
    return false;
}

inline void MarkFlags(RegNode* node, bool read) {
    for (DescNode* n : {static_cast<DescNode*>(node), node->GetDesc()}) {
        if (!n) continue;
        n->SetAttribute(ATTR_FnCreate, TqlVariant(1));
        if (read) n->SetAttribute(ATTR_FnRead, TqlVariant(1));
    }
}

inline void MarkParameters(RegNode* node, int& count) {
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (IsAtomicId(child->GetId())) {
            // A plain byte array takes the rest of its object's data when
            // read back, so only the program items carry one.
            TqlVariant v;
            if (child->GetAttribute(ATTR_cvxValue, v) && v.vt == VT_TQLBYTEARRAY) continue;
            MarkFlags(child, false);
            ++count;
        } else {
            MarkParameters(child, count);
        }
    }
}

// Marks every parameter object for the transfer; returns the parameters marked.
inline int MarkForTransfer(CoRegistry& reg) {
    int count = 0, group = 0;
    for (const auto& c : reg.GetDataRoot()->Children()) {
        auto* object = static_cast<RegNode*>(c.get());
        const RegistryIdType id = object->GetId();
        if (IsProgramObject(id) || id == RID_cvxUnits || id == RID_cvxData) continue;
        object->SetAttribute(ATTR_EncodeGroup, TqlVariant(1 + group++ % 9));
        MarkParameters(object, count);
    }
    for (RegistryIdType object : {RID_SysProgram, static_cast<RegistryIdType>(RID_Program)}) {
        for (RegistryIdType item : {static_cast<RegistryIdType>(RID_Name), RID_Code, RID_IPStartOffset,
                                    RID_CompressionType}) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, RID_ProgramInstance, item, 0, 0};
            if (RegNode* node = reg.GetRegNode(at)) MarkFlags(node, true);
            if (DescNode* desc = reg.GetDescNode(at)) {
                desc->SetAttribute(ATTR_FnCreate, TqlVariant(1));
                desc->SetAttribute(ATTR_FnRead, TqlVariant(1));
            }
        }
    }
    const RegistryIdType sysRev[MAX_REGISTRY_DEPTH] = {RID_SysProgram, 0x21C3, 0, 0, 0};
    const RegistryIdType userSize[MAX_REGISTRY_DEPTH] = {RID_Program, RID_TableSize, 0, 0, 0};
    for (const RegistryIdType* at : {sysRev, userSize})
        if (RegNode* node = reg.GetRegNode(at)) MarkFlags(node, true);
    return count;
}

inline void AddDifferences(RegNode* a, CoRegistry& other, std::vector<RegistryIdType>& path,
                           std::vector<std::string>& out) {
    for (const auto& c : a->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (path.empty() && IsProgramObject(child->GetId())) continue;
        path.push_back(child->GetId());
        if (IsAtomicId(child->GetId()) && (child->GetFunctionFlags() & FUNCTION_CREATE)) {
            std::vector<RegistryIdType> at(path);
            at.resize(MAX_REGISTRY_DEPTH, 0);
            TqlVariant mine, theirs;
            child->GetAttribute(ATTR_cvxValue, mine);
            const bool read = SUCCEEDED(other.GetAttribute(at.data(), ATTR_cvxValue, theirs));
            // Byte arrays are the same when their bytes are.
            const bool bytes = mine.vt == VT_TQLBYTEARRAY && theirs.vt == VT_TQLBYTEARRAY && mine.pTqlBytes &&
                               theirs.pTqlBytes;
            const bool same = bytes ? *mine.pTqlBytes == *theirs.pTqlBytes : (mine == theirs) != 0;
            if (!read || !same) {
                std::string name, here, there = "nothing";
                child->GetFullName(name);
                child->FormatByDataType(mine, here, 0);
                if (theirs.vt != VT_EMPTY) child->FormatByDataType(theirs, there, 0);
                out.push_back(name + ": " + here + " sent, " + there + " back");
            }
        } else if (path.size() + 1 < MAX_REGISTRY_DEPTH) {
            AddDifferences(child, other, path, out);
        }
        path.pop_back();
    }
}

// The marked parameters of the encoded objects whose values differ, each
// as "name: sent, back".
inline std::vector<std::string> Differences(CoRegistry& sent, CoRegistry& back) {
    std::vector<RegistryIdType> path;
    std::vector<std::string> out;
    AddDifferences(sent.GetDataRoot(), back, path, out);
    return out;
}

}  // namespace wholetransfer
