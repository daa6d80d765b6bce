/*
 * Checks that compiled resource data is decoded to the right strings, dialogs, menus and toolbar
 * commands, and that data cut short or malformed gives nothing. Most tests load the PlatformTest
 * module and compare what it yields with values written out here, so a change to its resources has
 * to be matched in these tables. The rest build bytes by hand and pass them straight to a decoder,
 * to FromBytes or, through a temporary file, to FromFile. A null pointer or an empty result stands
 * for "not found" as well as for "refused".
 */
#include "platform/resmodule.h"
#include "platform/winstyles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace plat;

namespace {
// Reports a missing module with EXPECT, because gtest's ASSERT macros cannot be used in a function
// that returns a value. The caller may therefore get null and has to ASSERT the result before
// using it.
std::shared_ptr<ResModule> TestModule() {
    auto m = ResModule::Load("PlatformTest");
    EXPECT_TRUE(m) << "PlatformTest.res not found";
    return m;
}
}  // namespace

// The two loads are compared as pointers: a name with ".dll" has to give the very object the bare
// name gave, not an equal copy, and the suffix does not become part of Name().
TEST(ResModule, LoadsByNameOnceAndFindsNothingForUnknownModules) {
    auto a = ResModule::Load("PlatformTest");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, ResModule::Load("PlatformTest.dll"));
    EXPECT_EQ(a->Name(), "PlatformTest");
    EXPECT_EQ(ResModule::Load("NoSuchModule"), nullptr);
    EXPECT_TRUE(ResModule::Locate("NoSuchModule").empty());
}

TEST(ResModule, StringsFollowLoadStringRules) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    std::string s;
    // Strings are stored in blocks of 16, so 15 is the last of one block and 16 the first of the
    // next. An empty text here marks an id without a string, for which LoadString has to return
    // false.
    struct Case { UINT id; const char* text; } cases[] = {
        {1, "one"}, {15, "fifteen"}, {16, "sixteen"},                 // block edges
        {17, "Quote \"x\" and line\nbreak"}, {18, "Caf\xE9 \x80"},   // escapes, code page
        {40000, "high"}, {2, ""}, {19, ""}, {99999, ""},
    };
    // The string s is shared by all the cases, so a failed load must also clear it: id 2 comes
    // right after "high" and would otherwise still show that text.
    for (const Case& c : cases) {
        EXPECT_EQ(m->LoadString(c.id, s), *c.text != 0) << c.id;
        EXPECT_EQ(s, c.text) << c.id;
    }
    // Room for four characters and the terminating 0: "fifteen" is cut to "fift", and the result
    // counts the 4 characters without the terminator. With a buffer size of 0, or without a
    // module, the result is 0.
    char buf[5];
    EXPECT_EQ(LoadString(m.get(), 15, buf, sizeof buf), 4);
    EXPECT_STREQ(buf, "fift");
    EXPECT_EQ(LoadString(m.get(), 2, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(LoadString(m.get(), 1, buf, 0), 0);
    EXPECT_EQ(LoadString(nullptr, 1, buf, sizeof buf), 0);
}

// The expected items stand in template order, and the checks after the loop reach them by index,
// so items[5] is the control with id 1006. Text is expected in single bytes, as the 0xFC in the
// caption shows, not as UTF-8.
TEST(ResModule, DecodesClassicTemplate) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    auto t = m->LoadDialog(100);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->extended);
    EXPECT_EQ(t->caption, "Classic \xFC");
    EXPECT_EQ(t->x, 10);
    EXPECT_EQ(t->y, 20);
    EXPECT_EQ(t->cx, 200);
    EXPECT_EQ(t->cy, 150);
    EXPECT_TRUE(t->hasFont);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->typeface, "MS Sans Serif");
    EXPECT_TRUE(t->style & WS_CAPTION);
    ASSERT_EQ(t->items.size(), 11u);
    struct Exp { DWORD id; WORD atom; const char* text; DWORD typeBits; } exp[] = {
        {1001, CTRL_ATOM_BUTTON, "&Push", BS_PUSHBUTTON},
        {1002, CTRL_ATOM_BUTTON, "Default", BS_DEFPUSHBUTTON},
        {1003, CTRL_ATOM_BUTTON, "Check", BS_AUTOCHECKBOX},
        {1004, CTRL_ATOM_BUTTON, "Radio", BS_AUTORADIOBUTTON},
        {1005, CTRL_ATOM_BUTTON, "Group", BS_GROUPBOX},
        {1006, CTRL_ATOM_EDIT, "", 0},
        {1007, CTRL_ATOM_EDIT, "", 0},
        {1008, CTRL_ATOM_STATIC, "Static text", SS_LEFT},
        {1009, CTRL_ATOM_LISTBOX, "", 0},
        {1010, CTRL_ATOM_SCROLLBAR, "", SBS_VERT},
        {1011, CTRL_ATOM_COMBOBOX, "", CBS_DROPDOWNLIST},
    };
    for (size_t i = 0; i < std::size(exp); ++i) {
        const DialogItem& it = t->items[i];
        EXPECT_EQ(it.id, exp[i].id);
        EXPECT_EQ(it.classAtom, exp[i].atom) << it.id;
        EXPECT_EQ(it.text, exp[i].text) << it.id;
        // A button's kind is a number in the low bits of its style, not a set of flags, so the
        // whole masked field is compared. The mask has this meaning for buttons only.
        if (exp[i].atom == CTRL_ATOM_BUTTON) {
            EXPECT_EQ(it.style & BS_TYPEMASK, exp[i].typeBits) << it.id;
        }
    }
    EXPECT_TRUE(t->items[1].style & WS_DISABLED);
    EXPECT_TRUE(t->items[5].style & ES_READONLY);
    EXPECT_TRUE(t->items[6].style & ES_MULTILINE);
    EXPECT_EQ(t->items[9].style & SBS_VERT, static_cast<DWORD>(SBS_VERT));
    EXPECT_EQ(t->items[0].x, 5);
    EXPECT_EQ(t->items[0].cx, 40);
    EXPECT_EQ(t->items[0].cy, 14);
}

TEST(ResModule, DecodesExtendedTemplateWithNamedClasses) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    auto t = m->LoadDialog(101);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->extended);
    EXPECT_EQ(t->exStyle, static_cast<DWORD>(WS_EX_CONTROLPARENT));
    EXPECT_EQ(t->pointSize, 9);
    EXPECT_EQ(t->weight, 700);
    EXPECT_EQ(t->italic, 1);
    EXPECT_EQ(t->charset, 1);
    EXPECT_EQ(t->typeface, "Segoe UI");
    ASSERT_EQ(t->items.size(), 12u);
    EXPECT_FALSE(t->items[11].style & WS_VISIBLE);
    EXPECT_TRUE(t->items[10].style & WS_VISIBLE);
    const char* classes[] = {"SysTabControl32", "msctls_trackbar32", "msctls_progress32", "SysListView32",
                             "SysTreeView32",   "msctls_updown32",   "SysIPAddress32",    "SomeUnknownClass"};
    // These eight are known by name alone and so have atom 0. The last shows that a class name
    // nobody knows is kept as it stands and does not make the template fail.
    for (size_t i = 0; i < std::size(classes); ++i) {
        EXPECT_EQ(t->items[i].className, classes[i]);
        EXPECT_EQ(t->items[i].classAtom, 0);
    }
    EXPECT_EQ(t->items[7].text, "Odd");
    // A standard class given by name counts as its atom.
    EXPECT_EQ(t->items[8].classAtom, CTRL_ATOM_BUTTON);
    // A control's text may be given as a resource number in place of characters; the number then
    // goes to textOrdinal and the text stays empty.
    EXPECT_EQ(t->items[9].textOrdinal, 5);
    EXPECT_EQ(t->items[9].text, "");
    EXPECT_EQ(t->items[10].id, 70000u);  // extended templates carry 32-bit ids
}

TEST(ResModule, MalformedBytesAreRejectedNotOverread) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    const std::vector<BYTE>* d = m->Find(RT_DIALOG, 101);
    ASSERT_TRUE(d);
    // Starts with no bytes at all. As 7 is odd, the cuts 0, 7, 14 and 21 fall at each of the four
    // offsets within a 4-byte unit, so fields are also cut in the middle.
    for (size_t n = 0; n < d->size(); n += 7)
        EXPECT_FALSE(DecodeDialogTemplate(d->data(), n)) << n;  // every truncation fails cleanly
    // The full length has to decode, which shows that the failures above come from the cut and not
    // from the data.
    EXPECT_TRUE(DecodeDialogTemplate(d->data(), d->size()));

    // The first 32 bytes are a complete entry without data, type 5 and name 1. The eight after
    // them begin a second entry that claims 0x7FFFFFFF bytes of data. The good first entry does
    // not save the module: it is refused as a whole.
    std::vector<BYTE> bad = {0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 1, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0xFF, 0xFF, 0xFF, 0x7F, 0x20, 0, 0, 0};  // data size past the end
    EXPECT_EQ(ResModule::FromBytes(bad), nullptr);
    EXPECT_NE(ResModule::FromBytes({}), nullptr);  // an empty module is valid and holds nothing
}

// A module read from its file holds every byte of it, whatever its size
// against the blocks it is read in: an empty file, a resource ending just
// short of a block's end, at it and past it, several blocks.
TEST(ResModule, AModuleFileIsReadWhole) {
    // mkdtemp writes the folder's real name over the X's, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/resmodule_testXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/Sized.res";
    constexpr size_t kHeader = 32;  // size, header size, type, name, version, flags, language, version, characteristics
    // Each size but 0 leaves a data length divisible by 4 after the header (65532 - 32 = 65500),
    // so the entry needs no padding at its end.
    for (const size_t fileSize : {size_t{0}, size_t{65532}, size_t{65536}, size_t{65540}, size_t{200004}}) {
        SCOPED_TRACE(fileSize);
        std::vector<BYTE> file;
        std::vector<BYTE> data;
        if (fileSize) {
            data.resize(fileSize - kHeader);
            // The term i * 7 alone repeats every 256 bytes; i / 251 shifts the pattern so that a
            // block read twice or put in the wrong place shows. Byte 0 is 0, while byte 65536 is 5
            // (261 cut to a byte).
            for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7 + i / 251);
            const DWORD dataSize = static_cast<DWORD>(data.size()), headerSize = kHeader;
            // Writes the low byte first, so 0x000AFFFF becomes FF FF 0A 00: the mark of an
            // ordinal, then the ordinal 10.
            auto u32 = [&file](DWORD v) {
                for (int b = 0; b < 4; ++b) file.push_back(static_cast<BYTE>(v >> (8 * b)));
            };
            u32(dataSize);
            u32(headerSize);
            u32(0x000AFFFF);  // type: an ordinal, RT_RCDATA
            u32(0x0001FFFF);  // name: the ordinal 1
            file.resize(kHeader, 0);
            file.insert(file.end(), data.begin(), data.end());
        }
        ASSERT_EQ(file.size(), fileSize);
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before FromFile opens it. Each round overwrites the same path, and the load has to
        // give this round's bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        auto m = ResModule::FromFile(path);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Name(), "Sized");
        const std::vector<BYTE>* found = m->Find(10, 1);
        // An empty file still loads as a module, one that holds nothing; only the missing file
        // further down gives null.
        if (!fileSize) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(*found == data);
    }
    EXPECT_EQ(ResModule::FromFile(std::string(tmpl) + "/Missing.res"), nullptr);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

// The chain functions take no module and search what AddModuleToChain has put in, so the adding
// has to come first. Adding a module that is already there counts as success.
TEST(ResModule, ChainFindsStringsInModuleOrder) {
    EXPECT_TRUE(AddModuleToChain("PlatformTest"));
    EXPECT_TRUE(AddModuleToChain("PlatformTest"));
    EXPECT_FALSE(AddModuleToChain("NoSuchModule"));
    EXPECT_EQ(LoadChainString(16), "sixteen");
    EXPECT_EQ(LoadChainString(2), "");
    EXPECT_TRUE(LoadChainDialog(100));
    EXPECT_FALSE(LoadChainDialog(4242));
}

TEST(ResModule, DecodesMenusAndRefusesBrokenOrTooDeepOnes) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    auto menu = m->LoadMenu(300);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->items.size(), 2u);
    const MenuItem& file = menu->items[0];
    EXPECT_TRUE(file.IsPopup());
    EXPECT_EQ(file.text, "&File");
    ASSERT_EQ(file.items.size(), 3u);
    EXPECT_EQ(file.items[0].id, 57600u);
    EXPECT_EQ(file.items[0].text, "&New\tCtrl+N");
    EXPECT_TRUE(file.items[1].IsSeparator());
    EXPECT_EQ(file.items[2].flags & 0x01, 0x01);  // greyed
    // The number of entries under the second menu has not been checked, so at() is used: it throws
    // on an empty list where [] would read past it.
    const MenuItem& prefs = menu->items[1].items.at(0);
    ASSERT_TRUE(prefs.IsPopup());
    ASSERT_EQ(prefs.items.size(), 1u);
    EXPECT_EQ(prefs.items[0].id, 15608u);
    EXPECT_EQ(prefs.items[0].text, "Caf\xE9");
    EXPECT_EQ(prefs.items[0].flags & 0x08, 0x08);  // checked
    EXPECT_FALSE(m->LoadMenu(301));

    const std::vector<BYTE>* d = m->Find(RT_MENU, 300);
    ASSERT_TRUE(d);
    for (size_t n = 0; n < d->size() - 1; ++n) EXPECT_FALSE(DecodeMenuTemplate(d->data(), n)) << n;

    // A header of another version, and pop-ups nested past the limit (each
    // the last of its level, so that the bytes are otherwise well formed).
    const std::vector<BYTE> menuEx = {1, 0, 4, 0, 0, 0, 0, 0};
    EXPECT_FALSE(DecodeMenuTemplate(menuEx.data(), menuEx.size()));
    // Each level is a flags word 0x90 (0x10 pop-up, 0x80 last of its level) and the text "P" with
    // its terminator; a pop-up has no id. The innermost item has the id 1 and the text "x". A
    // depth of 2 gives 4 + 2 * 6 + 8 = 24 bytes.
    auto nested = [](int depth) {
        std::vector<BYTE> b = {0, 0, 0, 0};
        for (int i = 0; i < depth; ++i) b.insert(b.end(), {0x90, 0, 'P', 0, 0, 0});
        b.insert(b.end(), {0x80, 0, 1, 0, 'x', 0, 0, 0});
        return b;
    };
    // One depth on either side of the limit; what happens at exactly kMaxMenuDepth is not fixed
    // here.
    const auto ok = nested(kMaxMenuDepth - 1), deep = nested(kMaxMenuDepth + 1);
    EXPECT_TRUE(DecodeMenuTemplate(ok.data(), ok.size()));
    EXPECT_FALSE(DecodeMenuTemplate(deep.data(), deep.size()));
}

TEST(ResModule, ToolbarsGiveTheirCommandsAndRefuseShortData) {
    // Version 1, 16 by 15 buttons, three entries: two commands around a separator.
    const std::vector<BYTE> bar = {1, 0, 16, 0, 15, 0, 3, 0, 0x30, 0x4B, 0, 0, 0x32, 0x4B};
    // The ids are words with the low byte first: 0x30, 0x4B is 0x4B30, or 19248. The separator
    // stays in the list as 0, so positions match the entries of the bar.
    const auto ids = plat::DecodeToolbarTemplate(bar);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (std::vector<UINT>{19248, 0, 19250}));
    // One byte less cuts the last id in half; six bytes end before the count of entries.
    EXPECT_FALSE(plat::DecodeToolbarTemplate(std::vector<BYTE>(bar.begin(), bar.end() - 1)));
    EXPECT_FALSE(plat::DecodeToolbarTemplate(std::vector<BYTE>(bar.begin(), bar.begin() + 6)));
}
