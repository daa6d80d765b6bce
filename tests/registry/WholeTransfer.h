// A whole registry made ready for a download to the simulated device and
// compared with the registry that an upload or a file filled: the encoder's
// own tests give every parameter object a group of their own choosing; the
// document tests edit every value the description data send and compare the
// whole registry. Shared by the round-trip tests and the transfer benchmark.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "registry/CoRegistry.h"
#include "registry/ParameterRange.h"
#include "registry/ProgramBlob.h"
#include "registry/ProgramNodes.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"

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

inline bool WrittenByTheProgram(RegNode* node);

inline void AddDifferences(RegNode* a, CoRegistry& other, std::vector<RegistryIdType>& path,
                           std::vector<std::string>& out) {
    for (const auto& c : a->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (path.empty() && IsProgramObject(child->GetId())) continue;
        if (IsAtomicId(child->GetId()) && WrittenByTheProgram(child)) continue;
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

// A value a user could have typed in place of the old one: a number one
// step away (either way, as the range allows), the other state of a switch,
// a text one letter different. False for what cannot be edited so (byte
// arrays).
inline bool Edited(const TqlVariant& old, int step, TqlVariant& out) {
    out = old;
    switch (old.vt) {
    case VT_BOOL: out.boolVal = old.boolVal ? 0 : -1; return true;
    case VT_I1: out.cVal = static_cast<int8_t>(old.cVal + step); return true;
    case VT_UI1: out.bVal = static_cast<uint8_t>(old.bVal + step); return true;
    case VT_I2: out.iVal = static_cast<int16_t>(old.iVal + step); return true;
    case VT_UI2: out.uiVal = static_cast<uint16_t>(old.uiVal + step); return true;
    case VT_I4: case VT_INT: out.lVal = old.lVal + step; return true;
    case VT_UI4: case VT_UINT: out.ulVal = old.ulVal + static_cast<uint32_t>(step); return true;
    case VT_R4: out.fltVal = old.fltVal + static_cast<float>(step) * 0.5f; return true;
    case VT_R8: out.dblVal = old.dblVal + step * 0.5; return true;
    case VT_BSTR:
        if (step > 0) out.bstrVal = old.bstrVal.empty() ? "E" : old.bstrVal.substr(0, old.bstrVal.size() - 1) + "E";
        else out.bstrVal = old.bstrVal.empty() ? "F" : old.bstrVal.substr(0, old.bstrVal.size() - 1) + "F";
        return out.bstrVal != old.bstrVal;
    default: return false;
    }
}

// Values the program itself writes from others when a project opens or a
// setting changes, so that an edit of their own does not stand: a page
// never edits them alone.
struct Written {
    const char* name;
    const char* reason;
};
constexpr Written kWrittenByTheProgram[] = {
    {"MotorAxis.cvxMotorType", "the motor chosen from the motor files, checked when a project opens"},
    {"MotorAxis.cvxVectorMotorType", "follows the chosen motor, checked when a project opens or is uploaded"},
    {"MotorAxis.cvxMaxMotorSpeed", "taken from the chosen motor"},
    {"MotorAxis.cvxPeakTorque", "taken from the chosen motor"},
    {"MotorAxis.cvxPeakCurrent", "taken from the chosen motor"},
    {"MotorAxis.cvxPwmDriveType", "follows the drive and motor"},
    {"MotorAxis.SwitchingFrequency", "follows the drive and motor"},
    {"MasterVelUnits.Name", "written from the master distance units"},
    {"MasterAccelUnits.Name", "written from the master distance units"},
    {"MasterEncoder.cvxMasterEncoderCounts", "computed from the master encoder's lines"},
    {"Hardware.Slot1ModuleType", "fitting a module rebuilds the slot"},
    {"Hardware.Slot2ModuleType", "fitting a module rebuilds the slot"},
    {"Hardware.Slot3ModuleType", "fitting a module rebuilds the slot"},
    {"Xol4Slot1.SlotModuleType", "fitting a module rebuilds the slot"},
    {"Xol4Slot2.SlotModuleType", "fitting a module rebuilds the slot"},
    {"Xol4Slot3.SlotModuleType", "fitting a module rebuilds the slot"},
    {"Motor.Name", "names a motor of the motor files"},
    {"UserDefinedMotorData.Name", "names a motor of the motor files"},
    {"DriveAnalogOutput.1.ModuleSource", "names the variable of the channel's fixed source"},
    {"DriveAnalogOutput.2.ModuleSource", "names the variable of the channel's fixed source"},
    {"DriveAnalogOutput.1.CustomSourceVariable", "names the variable of the channel's fixed source"},
    {"DriveAnalogOutput.2.CustomSourceVariable", "names the variable of the channel's fixed source"},
};

inline bool WrittenByTheProgram(RegNode* node) {
    std::string name;
    node->GetFullName(name);
    for (const Written& w : kWrittenByTheProgram)
        if (name == w.name) return true;
    return false;
}

// Edits the parameters below node that kept(parameter) picks. An edit may
// make or remove instances (a count that a calculation object follows):
// the children are taken by id, those that went meanwhile are skipped.
template <class Pick>
void EditBelow(RegNode* node, int& edited, const Pick& kept) {
    std::vector<RegistryIdType> ids;
    for (const auto& c : node->Children()) ids.push_back(c->GetId());
    for (RegistryIdType id : ids) {
        auto* child = static_cast<RegNode*>(node->FindChild(id));
        if (!child) continue;
        if (!IsAtomicId(child->GetId())) {
            EditBelow(child, edited, kept);
            continue;
        }
        if (!kept(child) || WrittenByTheProgram(child)) continue;
        TqlVariant old;
        if (!child->GetAttribute(ATTR_cvxValue, old)) continue;
        if (old.vt == VT_TQLBYTEARRAY) {
            // A text held as a plain byte array (up to its first 0) gets
            // another last letter; other byte arrays are no texts to edit.
            if (child->GetDataType() != DTA_BLOB || !old.pTqlBytes) continue;
            // The explicit message's parameter name is the program's: it
            // names what the message's class, instance and attribute reach.
            std::string name;
            child->GetFullName(name);
            if (name.size() >= 25 && name.compare(name.size() - 25, 25, ".cvxExplicitParameterName") == 0) continue;
            std::string text(old.pTqlBytes->begin(), old.pTqlBytes->end());
            text = text.substr(0, text.find('\0'));
            text = (text.empty() ? text : text.substr(0, text.size() - 1)) + (text.empty() || text.back() != 'E' ? "E" : "F");
            CByteArray bytes(text.begin(), text.end());
            bytes.push_back(0);
            TqlVariant next;
            next = bytes;
            if (child->SetAttribute(ATTR_cvxValue, next) == S_OK) ++edited;
            continue;
        }
        const prange::ParameterRange range = prange::EffectiveRangeOf(*child);
        for (int step : {1, -1}) {
            TqlVariant next;
            if (!Edited(old, step, next)) break;
            // A value the parameter's range does not admit (not one of its
            // choices, a negative time) is none a transfer may carry.
            int64_t raw = 0;
            if (VariantToInt64(next, raw) && !range.AdmitsRaw(static_cast<double>(raw))) continue;
            TqlVariant now;
            if (child->SetAttribute(ATTR_cvxValue, next) == S_OK && child->GetAttribute(ATTR_cvxValue, now) &&
                !now.operator==(old)) {
                ++edited;
                break;
            }
        }
    }
}

// Gives every value that travels with the project (the created parameters
// of the objects with an encode group) another value it accepts; returns
// how many took one.
inline int EditEveryTravellingValue(CoRegistry& reg) {
    int edited = 0;
    for (const auto& c : reg.GetDataRoot()->Children()) {
        auto* object = static_cast<RegNode*>(c.get());
        TqlVariant group;
        if (!object->GetAttribute(ATTR_EncodeGroup, group)) continue;
        EditBelow(object, edited, [](RegNode* n) { return (n->GetFunctionFlags() & FUNCTION_CREATE) != 0; });
    }
    return edited;
}

// Edits every travelling value but the named ones, which keep the values
// they have (a project keeps its drive's type and address to reach the
// drive); returns how many took another value.
inline int EditEveryTravellingValueBut(CoRegistry& reg, std::initializer_list<const char*> kept) {
    std::vector<std::pair<const char*, TqlVariant>> held;
    for (const char* name : kept) {
        TqlVariant v;
        if (SUCCEEDED(reg.GetAttribute(name, ATTR_cvxValue, v))) held.emplace_back(name, v);
    }
    const int edited = EditEveryTravellingValue(reg);
    for (auto& h : held) reg.SetAttribute(h.first, ATTR_cvxValue, h.second);
    return edited;
}

// Gives every value that an XML project keeps (the parameters written in
// one of its three steps) another value it accepts; returns how many took
// one.
inline int EditEveryFileValue(CoRegistry& reg) {
    int edited = 0;
    EditBelow(reg.GetDataRoot(), edited, [](RegNode* n) {
        const int step = n->GetEncodePriority();
        return step >= 1 && step <= 3;
    });
    return edited;
}

// Gives each object whose instances hold numbered instances of their own (a
// jog's select lines) its instance 1, and within it instances 0 and 2, as
// a project set up on the device holds them; returns how many nested
// instances it made.
inline int MakeNestedInstances(CoRegistry& reg) {
    const auto placeholders = [](DescNode* node) {
        std::vector<RegistryIdType> out;
        if (node)
            for (const auto& d : node->Children())
                if ((d->GetId() & 0x80FF) == 0x80FF) out.push_back(d->GetId());
        return out;
    };
    int made = 0;
    for (const auto& c : reg.GetDataRoot()->Children()) {
        auto* object = static_cast<RegNode*>(c.get());
        for (RegistryIdType outer : placeholders(object->GetDesc())) {
            DescNode* outerDesc = object->GetDesc()->FindChild(outer);
            const std::vector<RegistryIdType> inner = placeholders(outerDesc);
            if (inner.empty()) continue;
            const auto instance = static_cast<RegistryIdType>((outer & 0xFF00) | 1);
            RegistryIdType at[MAX_REGISTRY_DEPTH] = {object->GetId(), 0, 0, 0, 0};
            if (!object->FindChild(instance) && FAILED(reg.CreateSpecificInstance(at, outer, 1))) continue;
            at[1] = instance;
            for (RegistryIdType placeholder : inner)
                for (short number : {0, 2})
                    if (SUCCEEDED(reg.CreateSpecificInstance(at, placeholder, number))) ++made;
        }
    }
    return made;
}

// Gives the project a home (instance 1 of the homes), as a drive set up by a
// user holds one: a new project holds none and no command of the program
// adds one. True once the project holds it.
inline bool MakeAHome(CoRegistry& reg) {
    RegistryIdType homes[MAX_REGISTRY_DEPTH] = {0x5013, 0, 0, 0, 0};
    return reg.CreateSpecificInstance(homes, 0x88FF, 1) == S_OK;
}

// Gives each collection whose instances carry a text held as a plain byte
// array that travels (an Ethernet e-mail's message, an explicit message's
// parameter name) its instance 1 where it has none, as a user adds them on
// their pages; the program objects are left as they are. Returns how many
// it made.
inline int MakeByteArrayTextInstances(CoRegistry& reg) {
    int made = 0;
    std::vector<RegistryIdType> path;
    std::function<void(RegNode*)> walk = [&](RegNode* node) {
        if (DescNode* desc = node->GetDesc(); desc && !path.empty() && path.size() + 2 < MAX_REGISTRY_DEPTH) {
            for (const auto& d : desc->Children()) {
                if ((d->GetId() & 0x80FF) != 0x80FF) continue;
                bool text = false;
                for (const auto& p : d->Children())
                    text = text || (IsAtomicId(p->GetId()) && p->GetDataType() == DTA_BLOB &&
                                    (p->GetFunctionFlags() & FUNCTION_CREATE));
                if (!text || node->FindChild(static_cast<RegistryIdType>((d->GetId() & 0xFF00) | 1))) continue;
                std::vector<RegistryIdType> at(path);
                at.resize(MAX_REGISTRY_DEPTH, 0);
                if (SUCCEEDED(reg.CreateSpecificInstance(at.data(), d->GetId(), 1))) ++made;
            }
        }
        for (const auto& c : node->Children()) {
            auto* child = static_cast<RegNode*>(c.get());
            if (IsAtomicId(child->GetId()) || (path.empty() && IsProgramObject(child->GetId()))) continue;
            path.push_back(child->GetId());
            walk(child);
            path.pop_back();
        }
    };
    walk(reg.GetDataRoot());
    return made;
}

// A registry's values as they stand, to compare with a registry made after
// the first is gone (a project closed and opened again).
struct Kept {
    std::string name;
    std::vector<RegistryIdType> at;
    TqlVariant value;   // a byte array's bytes are the registry's: they are copied
    bool isBytes = false;
    bool travels = false;  // created with the project (kept by its file, sent by a download)
    std::vector<unsigned char> bytes;
    std::string text;  // the value as the registry shows it
};

inline void AddValues(RegNode* node, std::vector<RegistryIdType>& path, std::vector<Kept>& out) {
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        if (path.empty() && IsProgramObject(child->GetId())) continue;
        if (IsAtomicId(child->GetId()) && WrittenByTheProgram(child)) continue;
        path.push_back(child->GetId());
        if (IsAtomicId(child->GetId())) {
            Kept k;
            if (child->GetAttribute(ATTR_cvxValue, k.value)) {
                child->GetFullName(k.name);
                child->FormatByDataType(k.value, k.text, 0);
                k.travels = (child->GetFunctionFlags() & FUNCTION_CREATE) != 0;
                if (k.value.vt == VT_TQLBYTEARRAY) {
                    k.isBytes = true;
                    if (k.value.pTqlBytes) k.bytes.assign(k.value.pTqlBytes->begin(), k.value.pTqlBytes->end());
                    k.value = TqlVariant();
                }
                k.at = path;
                k.at.resize(MAX_REGISTRY_DEPTH, 0);
                out.push_back(std::move(k));
            }
        } else if (path.size() + 1 < MAX_REGISTRY_DEPTH) {
            AddValues(child, path, out);
        }
        path.pop_back();
    }
}

// Every parameter's value, outside the program objects and the values the
// program writes itself (listed above).
inline std::vector<Kept> AllValues(CoRegistry& reg) {
    std::vector<RegistryIdType> path;
    std::vector<Kept> out;
    AddValues(reg.GetDataRoot(), path, out);
    return out;
}

// The kept values that the other registry does not hold, each as "name:
// kept against other".
inline std::vector<std::string> AllDifferences(const std::vector<Kept>& kept, CoRegistry& other) {
    std::vector<std::string> out;
    for (const Kept& k : kept) {
        std::vector<RegistryIdType> at(k.at);
        TqlVariant theirs;
        const bool read = SUCCEEDED(other.GetAttribute(at.data(), ATTR_cvxValue, theirs));
        const bool same =
            k.isBytes ? theirs.vt == VT_TQLBYTEARRAY &&
                            (theirs.pTqlBytes ? std::vector<unsigned char>(theirs.pTqlBytes->begin(),
                                                                           theirs.pTqlBytes->end()) == k.bytes
                                              : k.bytes.empty())
                      : k.value.operator==(theirs) != 0;
        if (read && same) continue;
        std::string there = "nothing";
        if (RegNode* node = other.GetRegNode(at.data()); node && theirs.vt != VT_EMPTY)
            node->FormatByDataType(theirs, there, 0);
        out.push_back(k.name + ": " + k.text + " against " + there);
    }
    return out;
}

// Every parameter of one registry, outside the program objects and the
// values the program writes itself (listed above), whose value the other
// registry does not hold, each as "name: one against other".
inline std::vector<std::string> AllDifferences(CoRegistry& one, CoRegistry& other) {
    return AllDifferences(AllValues(one), other);
}

// A parameter an upload need not bring back as it was sent, and why: a
// name, or a name ending in "." for every parameter below it.
struct Excused {
    const char* name;
    const char* reason;
};

// The project's Ethernet address, set for the link to the drive: the
// Ethernet module's settings go in its own program (24), which a drive
// without the module does not take.
constexpr Excused kLinkAddress = {"Ethernet.EthernetConfiguration.IpAddress",
                                  "the Ethernet module's program (24), which a drive without the module does not "
                                  "take; the address is the one given for the link"};

// The differences of AllDifferences(kept, other) but those of the excused
// parameters, one a line; empty when the values are the other's.
inline std::string DifferencesBut(const std::vector<Kept>& kept, CoRegistry& other,
                                  std::initializer_list<Excused> excused) {
    std::string out;
    for (const std::string& d : AllDifferences(kept, other)) {
        const std::string name = d.substr(0, d.find(": "));
        bool excuse = false;
        for (const Excused& e : excused) {
            const std::string n = e.name;
            excuse = excuse || (n.back() == '.' ? name.rfind(n, 0) == 0 : name == n);
        }
        if (!excuse) out += d + "\n";
    }
    return out;
}

// The differences of AllDifferences(one, other) but those of the excused
// parameters, one a line; empty when the registries are equal.
inline std::string DifferencesBut(CoRegistry& one, CoRegistry& other, std::initializer_list<Excused> excused) {
    return DifferencesBut(AllValues(one), other, excused);
}

// The marked parameters of the encoded objects whose values differ, outside
// the values the program writes itself, each as "name: sent, back".
inline std::vector<std::string> Differences(CoRegistry& sent, CoRegistry& back) {
    std::vector<RegistryIdType> path;
    std::vector<std::string> out;
    AddDifferences(sent.GetDataRoot(), back, path, out);
    return out;
}

}  // namespace wholetransfer
