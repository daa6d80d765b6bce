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

}  // namespace travel_rule
