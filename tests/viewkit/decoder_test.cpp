// The template decoder over templates written byte by byte, and the
// number scanner of the validating edit box.
#include "ViewkitFakes.h"
#include "viewkit/DecodeDlgResource.h"
#include "viewkit/SvcNumberScanner.h"

#include <gtest/gtest.h>

namespace {

// Little-endian template writer.
struct Bytes {
    std::vector<BYTE> b;
    void W(uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); }
    void D(uint32_t v) { W(v & 0xFFFF), W(v >> 16); }
    void S(const std::string& s) {
        for (char c : s) W(static_cast<uint8_t>(c));
        W(0);
    }
    void Align() {
        while (b.size() % 4) b.push_back(0);
    }
};

// Classic layout: class ordinal in the header, a title, a font; three items,
// the first with creation data, the second with an ordinal title.
std::vector<BYTE> ClassicTemplate() {
    Bytes t;
    t.D(0x40 | 0x40000000);  // DS_SETFONT | WS_CHILD
    t.D(0);
    t.W(3);
    t.W(0), t.W(0), t.W(100), t.W(50);
    t.W(0);                   // no menu
    t.W(0xFFFF), t.W(0x1234);  // class ordinal
    t.S("Title");
    t.W(8), t.S("MS Sans Serif");
    // item 1: edit atom, creation data of 6 bytes (size word included)
    t.Align();
    t.D(0x50010080), t.D(0), t.W(1), t.W(2), t.W(30), t.W(12), t.W(1001);
    t.W(0xFFFF), t.W(0x0081);
    t.S("abc");
    t.W(6), t.W(0xBEEF), t.W(0xCAFE);
    // item 2: named class, ordinal title
    t.Align();
    t.D(0x50000000), t.D(0), t.W(1), t.W(20), t.W(30), t.W(12), t.W(1002);
    t.S("SysTabControl32");
    t.W(0xFFFF), t.W(77);
    t.W(0);
    // item 3: a static label without id
    t.Align();
    t.D(0x50000000), t.D(0), t.W(1), t.W(40), t.W(30), t.W(8), t.W(0xFFFF);
    t.W(0xFFFF), t.W(0x0082);
    t.S("Label");
    t.W(0);
    return t.b;
}

std::vector<BYTE> ExtendedTemplate() {
    Bytes t;
    t.W(1), t.W(0xFFFF), t.D(0), t.D(0), t.D(0x40 | 0x40000000);
    t.W(2);
    t.W(0), t.W(0), t.W(100), t.W(50);
    t.W(0), t.W(0), t.W(0);
    t.W(8), t.W(400), t.W(0), t.S("MS Shell Dlg");
    t.Align();
    t.D(0), t.D(0), t.D(0x50000007), t.W(0), t.W(0), t.W(10), t.W(10), t.D(0xFFFFFFFF);
    t.W(0xFFFF), t.W(0x0080);
    t.S("Group");
    t.W(3), t.b.push_back(1), t.b.push_back(2), t.b.push_back(3);  // creation data not counting its size word
    t.Align();
    t.D(0), t.D(0), t.D(0x50000000), t.W(0), t.W(20), t.W(10), t.W(10), t.D(40001);
    t.S("SvcCustomControl");
    t.S("SvcLed");
    t.W(0);
    return t.b;
}

TEST(DecodeDlgResource, ClassicLayoutItemsInOrder) {
    DecodeDlgResource d;
    std::vector<BYTE> bytes = ClassicTemplate();
    ASSERT_TRUE(d.DecodeResource(&bytes));
    ASSERT_EQ(d.GetCount(), 3);
    EXPECT_EQ(d.GetItem(0).id, 1001u);
    EXPECT_TRUE(d.GetItem(0).classIsAtom);
    EXPECT_EQ(d.GetItem(0).classAtom, 0x81);
    EXPECT_EQ(d.GetItem(0).className, "");
    EXPECT_EQ(d.GetItem(0).text, "abc");
    EXPECT_EQ(d.GetItem(0).style, 0x50010080u);
    EXPECT_EQ(d.GetItem(1).id, 1002u);
    EXPECT_FALSE(d.GetItem(1).classIsAtom);
    EXPECT_EQ(d.GetItem(1).className, "SysTabControl32");
    EXPECT_EQ(d.GetItem(1).text, "");  // an ordinal title gives no text
    EXPECT_EQ(d.GetItem(2).id, 0xFFFFu);
    EXPECT_EQ(d.GetItem(2).text, "Label");
}

TEST(DecodeDlgResource, ExtendedLayoutKeepsWideIds) {
    DecodeDlgResource d;
    std::vector<BYTE> bytes = ExtendedTemplate();
    ASSERT_TRUE(d.DecodeResource(&bytes));
    ASSERT_EQ(d.GetCount(), 2);
    EXPECT_EQ(d.GetItem(0).id, 0xFFFFFFFFu);
    EXPECT_EQ(d.GetItem(0).style, 0x50000007u);
    EXPECT_EQ(d.GetItem(1).id, 40001u);
    EXPECT_EQ(d.GetItem(1).className, "SvcCustomControl");
    EXPECT_EQ(d.GetItem(1).text, "SvcLed");
}

TEST(DecodeDlgResource, SecondDecodeReplacesAndFailuresLeaveNothing) {
    vkt::App();
    plat::ScopedMessageBoxAnswer boxes;
    DecodeDlgResource d;
    std::vector<BYTE> first = ClassicTemplate(), second = ExtendedTemplate();
    ASSERT_TRUE(d.DecodeResource(&first));
    ASSERT_TRUE(d.DecodeResource(&second));
    EXPECT_EQ(d.GetCount(), 2);

    // A template cut short, a missing resource and a module without the id.
    std::vector<BYTE> cut(second.begin(), second.begin() + 40);
    EXPECT_FALSE(d.DecodeResource(&cut));
    EXPECT_EQ(d.GetCount(), 0);
    EXPECT_FALSE(d.DecodeResource(nullptr));
    auto module = plat::ResModule::Load("ViewkitTest");
    ASSERT_TRUE(module);
    d.SetModule(module.get());
    EXPECT_FALSE(d.LoadDialog(9999));
    ASSERT_EQ(boxes.Shown().size(), 3u);
    EXPECT_EQ(boxes.Shown()[0].text, "Global lock failed");
    EXPECT_EQ(boxes.Shown()[0].caption, "DisplayResource error");

    EXPECT_TRUE(d.LoadDialog(4012));
    EXPECT_EQ(d.GetCount(), 0);  // the blank page has no items
    EXPECT_TRUE(d.LoadDialog(4100));
    EXPECT_EQ(d.GetCount(), 15);
}

TEST(SvcNumberScanner, ClassesOfWholeTexts) {
    struct Case {
        const char* text;
        int cls;
    };
    const Case cases[] = {
        {"12", 4},     {"-0", 8},      {".5", 3},     {"-1.25", 6},  {"12e3", 1},    {"1.5e-3", 2},
        {"-1e3", 7},   {"-.5E2", 5},   {"", 11},      {"-", 11},     {".", 11},      {"-.", 11},
        {"1.", 11},    {"-12.", 11},   {"1e", 11},    {"-1e", 11},   {"1.5E-", 11},  {"abc12", 13},
        {"a1b", 0},    {"+1", 0},      {"1 2", 0},    {"1.2.3", 0},  {"1.e5", 0},    {"1e+5", 0},
        {"ABC", 0},    {"1\xe9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(SvcNumberScanner::Classify(c.text), c.cls) << c.text;
    // A pasted text longer than the token buffer is no number, and no crash.
    EXPECT_EQ(SvcNumberScanner::Classify(std::string(5000, '1')), 0);
    EXPECT_DOUBLE_EQ(*SvcNumberScanner::Value("1.5e-3", 2), 0.0015);
    EXPECT_DOUBLE_EQ(*SvcNumberScanner::Value("-12", 8), -12);
    EXPECT_FALSE(SvcNumberScanner::Value("1.", 11));
}

}  // namespace
