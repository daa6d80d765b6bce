// What an option-module project keeps of its slots when its system programs
// are stored and read back into a fresh registry (as a binary project file
// or an upload does): the slots' module types and each fitted module's
// settings, while a module's live readings stay with the module.
#include "corelib/IRegistry.h"
#include "platform/archive.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace slot_transfer {

std::unique_ptr<CoRegistry> MakeOptionModule() {
    auto made = MakeRegistry(REG_XOL4, 30);
    // The program items a module keeps of each system program.
    for (RegistryIdType item :
         {static_cast<RegistryIdType>(RID_Name), RID_Code, RID_IPStartOffset, RID_CompressionType})
        MarkFunctionFlags(*made, {RID_SysProgram, RID_ProgramInstance, item}, true);
    return made;
}

void Fit(CoRegistry& reg, int slot, int type) {
    IRegistry* ir = reg.GetRegistryInterface();
    const std::string name = "Hardware.Slot" + std::to_string(slot) + "ModuleType";
    TqlVariant v(static_cast<long>(type));
    ASSERT_EQ(ir->SetAttribute(name.c_str(), ATTR_cvxValue, v), S_OK) << name;
    ASSERT_EQ(ir->SetXol4SlotType(slot, static_cast<EnumXol4SlotType>(type)), S_OK);
    ASSERT_EQ(ir->SwapXol4SlotType(slot), S_OK);
}

// The registry that a project's stored system programs make afresh.
std::unique_ptr<CoRegistry> CarriedOver(CoRegistry& reg) {
    CArchive store;
    if (reg.Encode() != S_OK || reg._Serialize(store) != S_OK) return nullptr;
    auto fresh = MakeOptionModule();
    CArchive load(store.Buffer());
    return fresh->_Serialize(load) == S_OK ? std::move(fresh) : nullptr;
}

std::string Text(CoRegistry& reg, const std::string& name) {
    TqlVariant v;
    if (FAILED(reg.GetAttribute(name.c_str(), ATTR_cvxValue, v))) return "<none>";
    std::string t = v.GetText();
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST(SlotTransfer, EachModulesSettingsComeBackWithItsSlot) {
    struct Case {
        int slot, type;
        const char* setting;  // under the slot's object
        long value;
    };
    const Case cases[] = {
        {1, 9, "IpAddress", 0x0A000102},  // Ethernet
        {1, 9, "SubnetMask", 0x0AFF0000},
        {2, 4, "EncoderLinesPerRev", 2500},  // universal encoder
        {2, 4, "EncoderTurns", 12},
        {3, 5, "Poles", 6},  // resolver
        {1, 6, "Address", 17},  // DeviceNet
        {2, 7, "BaudRate", 3},  // Profibus
    };
    for (const Case& c : cases) {
        const std::string name = "Xol4Slot" + std::to_string(c.slot) + "." + c.setting;
        SCOPED_TRACE(name);
        auto reg = MakeOptionModule();
        ASSERT_NO_FATAL_FAILURE(Fit(*reg, c.slot, c.type));
        TqlVariant v(c.value);
        ASSERT_EQ(reg->SetAttribute(name.c_str(), ATTR_cvxValue, v), S_OK);
        const std::string sent = Text(*reg, name);
        auto fresh = CarriedOver(*reg);
        ASSERT_NE(fresh, nullptr);
        EnumXol4SlotType type{};
        ASSERT_EQ(fresh->GetRegistryInterface()->GetXol4SlotType(c.slot, type), S_OK);
        EXPECT_EQ(static_cast<int>(type), c.type);
        EXPECT_EQ(Text(*fresh, "Hardware.Slot" + std::to_string(c.slot) + "ModuleType"), std::to_string(c.type));
        EXPECT_EQ(Text(*fresh, name), sent);
    }
}

// An I/O line's name travels with the three-line I/O module; the module's
// live word of its lines does not.
TEST(SlotTransfer, IoLineNamesTravelAndLiveWordsStay) {
    // Line 2 of the module in slot 2: instance 0x8902 of its XIO object.
    const RegistryIdType line[MAX_REGISTRY_DEPTH] = {0x5065, 0x5162, 0x8902, RID_Name, 0};
    auto reg = MakeOptionModule();
    ASSERT_NO_FATAL_FAILURE(Fit(*reg, 2, 3));
    TqlVariant name("Clamp"), word(5L);
    ASSERT_EQ(reg->SetAttribute(line, ATTR_cvxValue, name), S_OK);
    ASSERT_EQ(reg->SetAttribute("Xol4Slot2.DigitalIOReadWord", ATTR_cvxValue, word), S_OK);
    auto fresh = CarriedOver(*reg);
    ASSERT_NE(fresh, nullptr);
    TqlVariant back;
    ASSERT_EQ(fresh->GetAttribute(line, ATTR_cvxValue, back), S_OK);
    std::string text = back.GetText();
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "Clamp");
    EXPECT_EQ(Text(*fresh, "Xol4Slot2.DigitalIOReadWord"), "0");
}

}  // namespace slot_transfer
