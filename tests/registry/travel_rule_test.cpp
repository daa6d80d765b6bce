// What travels with a module project: no command, trigger or live reading of
// the device is created with its object, for any kind, so none is saved,
// downloaded or uploaded as a setting. The classes of LiveValues.h are the
// tests' own statement of what a command or a reading is; only the
// exceptions the transfer rule names, each with its reason, may fall in them.
#include <gtest/gtest.h>

#include "LiveValues.h"
#include "RegFilesFixture.h"
#include "WholeTransfer.h"
#include "platform/archive.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace travel_rule {

using namespace regfiles;
using livevalues::ClassOf;
using livevalues::NameOf;
using livevalues::Exceptions;

// Every created parameter below node (its object top, its parent parent)
// that falls in a class and is not excepted, as "Object.Name (class)".
void Walk(CoRegistry& reg, RegNode* node, const std::string& top, const std::string& parent,
          const std::set<std::string>& excepted, std::string& found, int& walked) {
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        const std::string name = NameOf(reg, child->GetId());
        if (!IsAtomicId(child->GetId())) {
            Walk(reg, child, top, name.empty() ? parent : name, excepted, found, walked);
            continue;
        }
        if ((child->GetFunctionFlags() & FUNCTION_CREATE) == 0) continue;
        ++walked;
        const char* what = ClassOf(parent, name);
        if (!what) what = ClassOf(top, name);
        if (!what || excepted.count(parent + "." + name) || excepted.count(top + "." + name)) continue;
        std::string full;
        child->GetFullName(full);
        found += full + " (" + what + ")\n";
    }
}

struct Kind {
    RegTypeEnum type;
    int rev;
};
// Every kind whose projects carry system programs, at an old and the newest revision.
const Kind kKinds[] = {{REG_KOR3, 20},     {REG_KOR3, 36},   {REG_KOR3DN, 36},        {REG_KOR4, 36},
                       {REG_KOR4DN, 36},   {REG_KOR3PB, 36}, {REG_KOR4PB, 36},        {REG_XOL4, 36},
                       {REG_KOR3EIP, 36},  {REG_KOR4EIP, 36}, {REG_VYXP, 36},         {REG_VYXPDN, 36},
                       {REG_VYXPPB, 36},   {REG_XOL4_PELLOR_B, 36}, {REG_XOL4_PELLOR_VRZ, 36}};

TEST(TravelRule, NoCommandOrLiveReadingTravelsWithAProjectOfAnyKind) {
    const std::set<std::string> excepted = Exceptions();
    ASSERT_FALSE(excepted.empty());
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(std::to_string(k.type) + " rev " + std::to_string(k.rev));
        auto reg = MakeRegistry(k.type, k.rev);
        // The instances a project set up on the device holds: jogs with
        // their select lines, a home, the e-mails and explicit messages.
        wholetransfer::MakeNestedInstances(*reg);
        wholetransfer::MakeAHome(*reg);
        wholetransfer::MakeByteArrayTextInstances(*reg);
        std::string found;
        int walked = 0;
        for (const auto& c : reg->GetDataRoot()->Children()) {
            auto* object = static_cast<RegNode*>(c.get());
            TqlVariant group;
            if (!object->GetAttribute(ATTR_EncodeGroup, group)) continue;
            const std::string name = NameOf(*reg, object->GetId());
            Walk(*reg, object, name, name, excepted, found, walked);
        }
        EXPECT_GT(walked, 100);
        EXPECT_EQ(found, "");
    }
}

// Every command of the registry below node that an online change would
// leave waiting for Device > Update Drive, as "Object....Name".
void Updated(CoRegistry& reg, RegNode* node, const std::string& parent, const std::set<std::string>& excepted,
             std::string& found, int& commands) {
    for (const auto& c : node->Children()) {
        auto* child = static_cast<RegNode*>(c.get());
        const std::string name = NameOf(reg, child->GetId());
        if (!IsAtomicId(child->GetId())) {
            Updated(reg, child, name.empty() ? parent : name, excepted, found, commands);
            continue;
        }
        const char* what = ClassOf(parent, name);
        if (!what || std::strcmp(what, "a command") != 0 || excepted.count(parent + "." + name)) continue;
        ++commands;
        if (!child->IsUpdatedToRam()) continue;
        std::string full;
        child->GetFullName(full);
        found += full + "\n";
    }
}

// Device > Update Drive sends only settings: a command (an initiate, an
// activate, a stop, the analog input's Set Max and Set Min) reaches the
// drive only by its own button, never because Update was chosen after it
// changed in the project.
TEST(TravelRule, NoCommandWaitsForTheUpdateToTheDrivesRam) {
    const std::set<std::string> excepted = Exceptions();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(std::to_string(k.type) + " rev " + std::to_string(k.rev));
        auto reg = MakeRegistry(k.type, k.rev);
        wholetransfer::MakeNestedInstances(*reg);
        wholetransfer::MakeAHome(*reg);
        std::string found;
        int commands = 0;
        Updated(*reg, reg->GetDataRoot(), "", excepted, found, commands);
        EXPECT_GT(commands, 20);
        EXPECT_EQ(found, "");
    }
}

// A project whose motion objects were running when it was uploaded (their
// commands and status flags set) saves, reopens and encodes none of them:
// the reopened project holds each at its default, and a setting beside
// them travels.
TEST(TravelRule, ARunningMotionIsNotSavedWithTheProject) {
    for (const Kind& k : {Kind{REG_KOR3, 36}, Kind{REG_XOL4, 36}, Kind{REG_VYXP, 36}}) {
        SCOPED_TRACE(k.type);
        auto running = MakeRegistry(k.type, k.rev);
        ASSERT_GT(wholetransfer::MakeNestedInstances(*running), 0);
        auto fresh = MakeRegistry(k.type, k.rev);
        ASSERT_GT(wholetransfer::MakeNestedInstances(*fresh), 0);
        struct Value {
            const char* name;
            bool travels;
        };
        const Value values[] = {{"Gear.Activate", false},           {"Gear.AtVel", false},
                                {"Gear.CommandComplete", false},    {"TorqueMode.Activate", false},
                                {"VirtualMaster.PlusActivate", false}, {"VirtualMaster.MinusActivate", false},
                                {"Jog.1.PlusActivate", false},      {"Jog.1.MinusActivate", false},
                                {"Jog.1.AtVel", false},             {"Jog.FastVelocity", true}};
        std::vector<std::pair<const Value*, TqlVariant>> set;
        for (const Value& v : values) {
            TqlVariant old, next;
            if (running->GetAttribute(v.name, ATTR_cvxValue, old) != S_OK) continue;  // not of this kind
            ASSERT_TRUE(wholetransfer::Edited(old, 1, next)) << v.name;
            ASSERT_EQ(running->SetAttribute(v.name, ATTR_cvxValue, next), S_OK) << v.name;
            set.emplace_back(&v, next);
        }
        ASSERT_GE(set.size(), 4u);
        ASSERT_EQ(running->Encode(), S_OK);
        CArchive store;
        ASSERT_EQ(running->_Serialize(store), S_OK);
        auto opened = MakeRegistry(k.type, k.rev);
        CArchive load(store.Buffer());
        ASSERT_EQ(opened->_Serialize(load), S_OK);
        for (const auto& [v, sent] : set) {
            TqlVariant now, dflt;
            ASSERT_EQ(opened->GetAttribute(v->name, ATTR_cvxValue, now), S_OK) << v->name;
            ASSERT_EQ(fresh->GetAttribute(v->name, ATTR_cvxValue, dflt), S_OK) << v->name;
            if (v->travels) EXPECT_TRUE(now == sent) << v->name << " is a setting and travels";
            else EXPECT_TRUE(now == dflt) << v->name << " came back as " << now.GetText();
        }
    }
}

// The present states of a drive: an output line's on or off, a forced
// input, the values in a queue, an analog output's overridden level, a
// selector's selection; and the triggers older projects held: the analog
// input's Set Max and Set Min, which make the drive take its present input
// as the end of its range. Each is given its instance (placeholder 0: the
// object has none), as a project set up on the drive holds them; beside it
// the setting of the same instance that follows or precedes it in the
// instance's data (0: none).
struct State {
    const char* name;
    RegistryIdType object, placeholder;
    short number;
    RegistryIdType state, setting;
    std::vector<RegistryIdType> At(RegistryIdType item) const {
        if (!placeholder) return {object, item, 0, 0, 0};
        return {object, static_cast<RegistryIdType>((placeholder & 0xFF00) | number), item, 0, 0};
    }
};
const State kStates[] = {
    {"DriveOutput.1.BitOut", 0x5105, 0x90FF, 1, 0x25E0, 0x2001},                 // Name
    {"ModuleOutput.4.BitOut", 0x5009, 0x90FF, 4, 0x25E0, 0x2001},                // Name
    {"DriveInput.1.ForceEnable", 0x5020, 0x8CFF, 1, 0x20A9, 0x20C5},             // DebounceTime
    {"Queue.1.DataIn", 0x5033, 0xD4FF, 1, 0x21A6, 0x21B0},                       // QueueOffset
    {"Queue.1.DataOut", 0x5033, 0xD4FF, 1, 0x21B2, 0x20B7},                      // Source
    {"Queue.1.ExitPosition", 0x5033, 0xD4FF, 1, 0x21A8, 0},
    {"DriveAnalogOutput.1.SoftwareOverrideRawValue", 0x501C, 0xA0FF, 1, 0x2509, 0x23D6},  // MinMaxMode
    {"DriveAnalogOutput.1.SoftwareOverrideValue", 0x501C, 0xA0FF, 1, 0x250A, 0x21B6},     // MaxUserValue
    {"Selector.1.Selection", 0x500C, 0xB0FF, 1, 0x2094, 0},
    {"DriveAnalogInput.SetMax", 0x5035, 0, 0, 0x21BA, 0x21B7},  // MinUserValue
    {"DriveAnalogInput.SetMin", 0x5035, 0, 0, 0x21BB, 0x21B6},  // MaxUserValue
};

std::unique_ptr<CoRegistry> RegistryWithTheStates() {
    auto reg = MakeRegistry(REG_KOR3, 36);
    for (const State& s : kStates) {
        if (!s.placeholder) continue;
        RegistryIdType at[MAX_REGISTRY_DEPTH] = {s.object, 0, 0, 0, 0};
        RegNode* object = reg->GetRegNode(at);
        EXPECT_NE(object, nullptr) << s.name;
        const auto instance = static_cast<RegistryIdType>((s.placeholder & 0xFF00) | s.number);
        if (object && !object->FindChild(instance)) {
            EXPECT_EQ(reg->CreateSpecificInstance(at, s.placeholder, s.number), S_OK) << s.name;
        }
    }
    return reg;
}

// A project made while the drive's output was on, an input forced and a
// queue full (each state and each setting beside it changed) is saved and
// opened again: it holds every state as a new project does and every
// setting as it was saved. statesCreated: the project is saved as the
// program did before the states were kept out of it, each state created with
// its instance, in its place among the instance's settings.
void SavedAndOpenedAgain(bool statesCreated) {
    auto saved = RegistryWithTheStates();
    auto fresh = RegistryWithTheStates();
    std::vector<std::pair<std::vector<RegistryIdType>, TqlVariant>> settings;
    for (const State& s : kStates) {
        std::vector<RegistryIdType> at = s.At(s.state);
        RegNode* state = saved->GetRegNode(at.data());
        ASSERT_NE(state, nullptr) << s.name;
        EXPECT_EQ(state->GetFunctionFlags() & FUNCTION_CREATE, 0u) << s.name << " is created with its instance";
        if (statesCreated) state->SetAttribute(ATTR_FnCreate, TqlVariant(1));
        for (RegistryIdType item : {s.state, s.setting}) {
            if (!item) continue;
            at = s.At(item);
            TqlVariant old, next;
            ASSERT_EQ(saved->GetAttribute(at.data(), ATTR_cvxValue, old), S_OK) << s.name << " " << std::hex << item;
            ASSERT_TRUE(wholetransfer::Edited(old, 1, next)) << s.name << " " << std::hex << item;
            ASSERT_EQ(saved->SetAttribute(at.data(), ATTR_cvxValue, next), S_OK) << s.name << " " << std::hex << item;
            if (item == s.setting) settings.emplace_back(at, next);
        }
    }
    ASSERT_EQ(saved->Encode(), S_OK);
    CArchive store;
    ASSERT_EQ(saved->_Serialize(store), S_OK);
    auto opened = RegistryWithTheStates();
    CArchive load(store.Buffer());
    ASSERT_EQ(opened->_Serialize(load), S_OK);
    for (const State& s : kStates) {
        const std::vector<RegistryIdType> at = s.At(s.state);
        TqlVariant now, dflt;
        ASSERT_EQ(opened->GetAttribute(at.data(), ATTR_cvxValue, now), S_OK) << s.name;
        ASSERT_EQ(fresh->GetAttribute(at.data(), ATTR_cvxValue, dflt), S_OK) << s.name;
        EXPECT_TRUE(now == dflt) << s.name << " came back as " << now.GetText();
    }
    for (const auto& [at, value] : settings) {
        TqlVariant now;
        ASSERT_EQ(opened->GetAttribute(at.data(), ATTR_cvxValue, now), S_OK) << std::hex << at[0] << "." << at[2];
        EXPECT_TRUE(now == value) << std::hex << at[0] << "." << at[2] << " came back as " << now.GetText();
    }
}

TEST(TravelRule, AProjectKeepsNoneOfTheDrivesPresentStates) { SavedAndOpenedAgain(false); }

// A project saved before the states were kept out still opens; what it
// holds of them is read past, so that a download sends none of them.
TEST(TravelRule, AProjectSavedWithTheDrivesPresentStatesOpensWithoutThem) { SavedAndOpenedAgain(true); }

}  // namespace travel_rule

namespace travel_rule {

// The option module's drive-menu tables (menus 70, 18, 19, 20 32-bit, 20
// 16-bit), each given bytes of its own length (one left empty, menu 70 as
// long as its whole parameter range), beside the map's word order.
constexpr RegistryIdType kMenuObject = 0x506B;
constexpr RegistryIdType kWordSwap = 0x220D;
constexpr RegistryIdType kEntryCount = 0x2015;  // menu 70's entries, beside its table
const struct MenuTable {
    const char* name;
    RegistryIdType id;
    size_t length;
} kMenuTables[] = {{"MappingTable", 0x20FC, 583 * 12}, {"Menu18Table", 0x2551, 12},
                   {"Menu19Table", 0x2552, 0},          {"Menu20LongTable", 0x2553, 3 * 12},
                   {"Menu20ShortTable", 0x2554, 2 * 10}};

std::vector<RegistryIdType> MenuAt(RegistryIdType item) { return {kMenuObject, item, 0, 0, 0}; }

CByteArray MenuBytes(const MenuTable& t) {
    CByteArray bytes(t.length);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>((t.id + 7 * i) & 0xFF);
    return bytes;
}

CByteArray Bytes(CoRegistry& reg, RegistryIdType item) {
    TqlVariant v;
    const std::vector<RegistryIdType> at = MenuAt(item);
    if (reg.GetAttribute(at.data(), ATTR_cvxValue, v) != S_OK) return {0xEE};
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) return *v.pTqlBytes;
    if (v.vt == (VT_ARRAY | VT_UI1)) return v.parray;
    return {0xEE};
}

// How the program saved the menu object: the tables, menu 70's entry count
// beside them, and the word order; before the count travelled, the tables and
// the word order; before the tables travelled, the word order alone.
enum class Saved { Now, BeforeTheCount, BeforeTheTables };

// An option-module project whose drive-menu tables were filled on its page
// and whose word order was switched is saved and opened again (the binary
// project file: its system programs). Saved as the program did before the
// count or the tables travelled, such a file opens with what it held, and the
// rest as a new project has it.
void MenuTablesSavedAndOpenedAgain(RegTypeEnum type, Saved as) {
    const bool tablesCreated = as != Saved::BeforeTheTables, countCreated = as == Saved::Now;
    auto saved = MakeRegistry(type, 36);
    const std::vector<RegistryIdType> countAt = MenuAt(kEntryCount);
    RegNode* count = saved->GetRegNode(countAt.data());
    ASSERT_NE(count, nullptr);
    EXPECT_NE(count->GetFunctionFlags() & FUNCTION_CREATE, 0u) << "menu 70's entry count is not created with its object";
    if (!countCreated) count->SetAttribute(ATTR_FnCreate, TqlVariant(0));
    TqlVariant entries(583);
    ASSERT_EQ(saved->SetAttribute(countAt.data(), ATTR_cvxValue, entries), S_OK);
    for (const MenuTable& t : kMenuTables) {
        const std::vector<RegistryIdType> at = MenuAt(t.id);
        RegNode* table = saved->GetRegNode(at.data());
        ASSERT_NE(table, nullptr) << t.name;
        EXPECT_NE(table->GetFunctionFlags() & FUNCTION_CREATE, 0u) << t.name << " is not created with its object";
        if (!tablesCreated) table->SetAttribute(ATTR_FnCreate, TqlVariant(0));
        TqlVariant bytes;
        bytes = MenuBytes(t);
        ASSERT_EQ(saved->SetAttribute(at.data(), ATTR_cvxValue, bytes), S_OK) << t.name;
    }
    const std::vector<RegistryIdType> swapAt = MenuAt(kWordSwap);
    TqlVariant on(1);
    ASSERT_EQ(saved->SetAttribute(swapAt.data(), ATTR_cvxValue, on), S_OK);
    ASSERT_EQ(saved->Encode(), S_OK);
    CArchive store;
    ASSERT_EQ(saved->_Serialize(store), S_OK);

    auto opened = MakeRegistry(type, 36);
    CArchive load(store.Buffer());
    ASSERT_EQ(opened->_Serialize(load), S_OK);
    for (const MenuTable& t : kMenuTables)
        EXPECT_EQ(Bytes(*opened, t.id), tablesCreated ? MenuBytes(t) : CByteArray{}) << t.name;
    TqlVariant held;
    ASSERT_EQ(opened->GetAttribute(countAt.data(), ATTR_cvxValue, held), S_OK);
    EXPECT_EQ(static_cast<int>(held), countCreated ? 583 : 0) << "menu 70's entry count";
    TqlVariant swap;
    ASSERT_EQ(opened->GetAttribute(swapAt.data(), ATTR_cvxValue, swap), S_OK);
    EXPECT_EQ(static_cast<int>(swap), 1) << "the word order saved with the tables";
}

TEST(TravelRule, EveryDriveMenuTableIsKeptBySaveAndOpen) {
    for (RegTypeEnum type : {REG_XOL4, REG_XOL4_PELLOR_B, REG_XOL4_PELLOR_VRZ}) {
        SCOPED_TRACE(type);
        MenuTablesSavedAndOpenedAgain(type, Saved::Now);
    }
}

// A project saved before the tables travelled opens as it did: its word
// order as saved, its tables empty; one saved before menu 70's entry count
// travelled opens with its tables and word order.
TEST(TravelRule, AProjectSavedBeforeTheDriveMenuTablesTravelledOpensAsItDid) {
    MenuTablesSavedAndOpenedAgain(REG_XOL4, Saved::BeforeTheTables);
    MenuTablesSavedAndOpenedAgain(REG_XOL4, Saved::BeforeTheCount);
}

}  // namespace travel_rule
