// Network messages and motion-command opcodes on registries built from the
// shipped description data.
#include <gtest/gtest.h>

#include "registry/calc/CalcEthernetExplicit.h"
#include "registry/calc/CalcExplicitMessage.h"
#include "tests/registry/CalcTestHelpers.h"

namespace {

// Writes raw bytes, so zeros inside the text are kept. A failed assertion leaves only this helper,
// and the calling test goes on.
void SetBytes(CoRegistry& reg, const RegistryIdType* address, const std::string& bytes) {
    TqlVariant v;
    v = CByteArray(bytes.begin(), bytes.end());
    ASSERT_EQ(reg.SetAttribute(address, ATTR_cvxValue, v), S_OK);
}

std::string BytesAt(CoRegistry& reg, const RegistryIdType* address) {
    TqlVariant v;
    // A failed read returns a visible marker, so it cannot be mistaken for an empty description.
    if (FAILED(reg.GetAttribute(address, ATTR_cvxValue, v))) return "<missing>";
    CByteArray bytes;
    v.Get(bytes);
    // When the variant holds a byte array, its contents are taken directly and replace whatever
    // Get delivered.
    if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) bytes = *v.pTqlBytes;
    std::string text(bytes.begin(), bytes.end());
    // The text ends at the first zero byte; without one, find returns npos and the whole text is
    // kept.
    return text.substr(0, text.find('\0'));
}

}  // namespace

TEST(CalcMessages, EmailKeyData) {
    struct Case {
        std::string message;
        const char* key;
    };
    // The key shows the message up to its first zero byte and without trailing blanks or line
    // ends; if nothing is left it shows <None>. The third message needs its explicit length of 9,
    // because a plain literal would end at the zero.
    const Case cases[] = {
        {std::string(8, '\0'), "Email, 2: <None>"},
        {"Tank low  \r\n", "Email, 2: Tank low"},
        {std::string("Done\0junk", 9), "Email, 2: Done"},
        {"   ", "Email, 2: <None>"},
    };
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x506F, 0x5167}, 0x8FFF, 2), S_OK);
    for (const Case& c : cases) {
        // Instance 2 of the 0x8FFF pattern has the address 0x8F02, and its number also appears in
        // the key text.
        SetBytes(*reg, Addr{0x506F, 0x5167, 0x8F02, 0x2512}, c.message);
        ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);  // it watches nothing: the registry runs it
        EXPECT_EQ(TextByName(*reg, "Ethernet.EthernetEmail.2.Initiate", ATTR_cvxKeyData), c.key);
    }
}

TEST(CalcMessages, ExplicitMessageResolvesItsParameter) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x506F, 0x5168}, 0x8EFF, 0), S_OK);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5008}, 0x8CFF, 0), S_OK);
    const Addr name{0x506F, 0x5168, 0x8E00, 0x2F14};
    // The expected descriptions are read from the registry, so the test does not depend on how
    // these addresses are written.
    const std::string axisName = TextByName(*reg, "MotorAxis.Name", ATTR_cvxUserAddr);
    const std::string input0 = TextByName(*reg, "ModuleInput.0.DebouncedBitIn", ATTR_cvxUserAddr);
    // The replacements below need this match; with npos they would throw.
    ASSERT_NE(input0.find(".0"), std::string::npos) << input0;
    std::string input2 = input0, input9 = input0;
    input2.replace(input2.find(".0"), 2, ".2");
    input9.replace(input9.find(".0"), 2, ".9");  // the module has eight lines
    struct Case {
        int cls, instance, attribute, operation;
        std::string description;
        int size;
    };
    // Message instances count from 1 and the module's inputs from 0, so instance 3 means input 2
    // and instance 10 means input 9. That input is absent, yet the size still follows from the
    // attribute's type.
    const Case cases[] = {
        {100, 1, 5, 0, axisName, 0},
        {100, 1, 2, 0, "Parameter: No explicit definition", 0},
        {1, 1, 1, 0, "Parameter: Not supported", 0},  // its parameter is not known here
        {114, 3, 1, 0, input2, 2},  // a line's state is a Boolean
        {114, 10, 1, 1, input9 + " - doesn't exist", 2},
        {114, 1, 1, 1, input0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cls) + "/" + std::to_string(c.instance) + "/" + std::to_string(c.attribute));
        // The four fields keep the previous case's values until they are overwritten, so the
        // description is only meaningful after the last write.
        SetByName(*reg, "Ethernet.EthernetExplicit.0.Operation", c.operation);
        SetByName(*reg, "Ethernet.EthernetExplicit.0.Class", c.cls);
        SetByName(*reg, "Ethernet.EthernetExplicit.0.Instance", c.instance);
        SetByName(*reg, "Ethernet.EthernetExplicit.0.Attribute", c.attribute);
        EXPECT_EQ(BytesAt(*reg, name), c.description);
        EXPECT_EQ(IntByName(*reg, "Ethernet.EthernetExplicit.0.cvxSize"), c.size);
    }
    // The text reflects the last case of the loop, whose operation 1 reads as Get.
    EXPECT_EQ(TextByName(*reg, "Ethernet.EthernetExplicit.0.Initiate", ATTR_cvxKeyData),
              "Explicit 0: Class=114,Inst=1,Attr=1,Opr=Get");
    SetByName(*reg, "Ethernet.EthernetExplicit.0.Decimal", 3);
    EXPECT_EQ(IntByName(*reg, "Ethernet.EthernetExplicit.0.Value", ATTR_LSBDigits), 3);
}

TEST(CalcMessages, ExplicitMapAndSizes) {
    size_t count = 0;
    const CalcExplicitMessage* rows = CalcExplicitMessages(count);
    ASSERT_EQ(count, 377u);
    // The rows must be ordered by class, with equal classes allowed next to each other. The lookup
    // loop after it compares row addresses, so a repeated pair of class and attribute would fail
    // as well.
    for (size_t i = 1; i < count; ++i) EXPECT_LE(rows[i - 1].cipClass, rows[i].cipClass);
    // Rows of one class are found wherever the attribute lies among them.
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(CalcFindExplicitMessage(rows[i].cipClass, rows[i].cipAttribute), &rows[i]);
    // Class 100 is in use above with attribute 5, so this checks a missing attribute, and the next
    // line a missing class.
    EXPECT_EQ(CalcFindExplicitMessage(100, 2), nullptr);
    EXPECT_EQ(CalcFindExplicitMessage(999, 1), nullptr);
    // Each pair is a data type and its size in bytes. Types 8, 9, 11 and 0 give a size of 0.
    const int sizes[][2] = {{1, 2}, {2, 4}, {3, 2}, {4, 4}, {5, 2}, {6, 2}, {7, 2}, {8, 0}, {9, 0}, {10, 2}, {11, 0}, {0, 0}};
    for (const auto& s : sizes) EXPECT_EQ(CalcEthernetExplicit::SizeOfDataType(s[0]), s[1]) << s[0];
}

TEST(CalcMessages, MotionCommandOpcodesOnTheDrivesThatHaveThem) {
    struct Case {
        RegTypeEnum type;
        bool filled;
    };
    for (const Case& c : {Case{REG_KORWYI, true}, Case{REG_VYXI, true}, Case{REG_KOR2OVD, true},
                          Case{REG_KORWYB, false}, Case{REG_VYXB, false}}) {
        SCOPED_TRACE(c.type);
        auto reg = MakeRegistry(c.type, 30);
        for (short n = 0; n < 8; ++n) ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x50A1}, 0x9AFF, n), S_OK);
        for (RegistryIdType n = 0; n < 8; ++n) {
            // The 99 is not among the opcodes, so a drive that must be left alone can be told from
            // one that was filled, even for instance 7, whose opcode is 0.
            TqlVariant none(99);
            reg->SetAttribute(Addr{0x50A1, static_cast<RegistryIdType>(0x9A00 | n), 0x2385}, ATTR_cvxValue, none);
        }
        ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
        // The position is the instance number, and the opcodes do not follow its order: instance 0
        // gets 3 and instance 1 gets 1.
        const int opcodes[8] = {3, 1, 2, 6, 7, 8, 9, 0};
        for (RegistryIdType n = 0; n < 8; ++n)
            EXPECT_EQ(IntOf(*reg, Addr{0x50A1, static_cast<RegistryIdType>(0x9A00 | n), 0x2385}),
                      c.filled ? opcodes[n] : 99)
                << n;
    }
}
