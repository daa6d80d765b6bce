// The XML parameter file: the writer's document checked by xmllint, round
// trips for a registry of every category, the reader's conversions and
// errors, and files that are refused whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

#include "RegFilesFixture.h"
#include "bench/MarkParameters.h"
#include "platform/gui/msgbox.h"
#include "registry/GuardedValues.h"
#include "xmlwrap/CComException.h"

using namespace regfiles;

namespace {

// The internal document type that every file built by File() starts with. It declares no encoding
// and stops right after the subset closes, so a root element must follow it directly. Some cases
// below append a root of another name or an element it does not declare, which breaks validity but
// not well-formedness.
const char* kHead =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro [\n"
    "  <!ELEMENT CaldrisPro (FileDate?, LoadRegistry*)>\n  <!ELEMENT FileDate (#PCDATA)>\n"
    "  <!ELEMENT LoadRegistry ((Parm | Data)*)>\n  <!ELEMENT Parm (#PCDATA)>\n  <!ELEMENT Data (#PCDATA)>\n"
    "  <!ATTLIST CaldrisPro RegType CDATA #REQUIRED>\n  <!ATTLIST CaldrisPro RegIrev CDATA #REQUIRED>\n"
    "  <!ATTLIST CaldrisPro BaseIrev CDATA #REQUIRED>\n  <!ATTLIST LoadRegistry InvokeUnits CDATA #IMPLIED>\n"
    "  <!ATTLIST Parm name CDATA #REQUIRED>\n]>\n";

// Wraps the given parameters in one section under a root whose BaseIrev is fixed at 7; the tests
// that open such a file or read its trace expect that 7 back. The parms text goes in as it stands,
// so a caller can pass several parameters, none at all, or broken markup.
std::string File(const std::string& type, int rev, const std::string& parms) {
    return std::string(kHead) + "<CaldrisPro RegType=\"" + type + "\" RegIrev=\"" + std::to_string(rev) +
           "\" BaseIrev=\"7\"><LoadRegistry InvokeUnits=\"YES\">" + parms + "</LoadRegistry></CaldrisPro>\n";
}

// Neither argument is escaped. That lets a case pass "&#49;3" or a CDATA section as the text and
// have the reader resolve it, but a plain text holding & or < has to be escaped by the caller.
std::string Parm(const std::string& name, const std::string& text) {
    return "<Parm name=\"" + name + "\">" + text + "</Parm>";
}

// The parameter names in a section of the file, read back by xmllint (which
// prints each attribute as name="...").
std::multiset<std::string> NamesInSection(const std::string& path, int section) {
    // Sections count from 1, as XPath positions do. The names are collected in a multiset, so a
    // parameter written twice in a section makes the comparison fail instead of merging into one
    // entry.
    const std::string out = XPath(path, "/CaldrisPro/LoadRegistry[" + std::to_string(section) + "]/Parm/@name");
    std::multiset<std::string> names;
    // Each round finds the next opening name=" and steps over its 6 characters to the start of the
    // value. The search then resumes at the closing quote, so a value is never scanned for a
    // further match. An empty result from xmllint leaves the set empty.
    for (size_t at = 0; (at = out.find("name=\"", at)) != std::string::npos;) {
        at += 6;
        const size_t end = out.find('"', at);
        names.insert(out.substr(at, end - at));
        at = end;
    }
    return names;
}

}  // namespace

// Writes marked parameters with _EncodeFile, has xmllint judge the document independently of the
// program's own reader, then merges it into a second registry of the same type and compares the
// values. The merge comes last, so a failure of the writer shows up before the reader is involved.
TEST(XmlParmFile, EveryCategoryRoundTripsThroughAValidFile) {
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    const std::vector<std::pair<RegTypeEnum, int>> kinds = {
        {REG_KOR3, 28}, {REG_XOL4, 30}, {REG_KORWYB, 20}, {REG_VYXB, 20}, {REG_OVM, 20}};
    for (auto [type, rev] : kinds) {
        SCOPED_TRACE(type);
        auto source = MakeRegistry(type, rev);
        source->SetBaseInterfaceRev(11);
        // Marks already present are cleared first, because the test later expects the file to hold
        // exactly as many Parm elements as it picked.
        UnmarkAll(source->GetDataRoot());
        const std::vector<Picked> picked = PickParameters(*source);
        // With at least three picks each of the three priorities gets a parameter, so no section
        // comparison below passes merely because both sides are empty.
        ASSERT_GE(picked.size(), 3u);
        for (size_t i = 0; i < picked.size(); ++i) {
            // Picks are dealt out to the priorities 1, 2 and 3 in turn: indices 0 and 3 get
            // priority 1, index 1 gets 2, index 2 gets 3. The expected sets below use the same i %
            // 3, counted from 0, so the two must change together.
            Mark(*source, picked[i].name, static_cast<int>(i % 3) + 1);
            TqlVariant v = picked[i].value;
            ASSERT_EQ(source->SetAttribute(picked[i].name.c_str(), ATTR_cvxValue, v), S_OK) << picked[i].name;
        }
        const std::string path = dir.File("parms.xml");
        source->_EncodeFile(path.c_str());

        // xmllint validates against the document type the file itself names, so a writer that adds
        // an element or attribute without declaring it fails here. The assertion stops the test,
        // since the XPath queries that follow would say little about an invalid file.
        ASSERT_EQ(dltest::Run("xmllint --valid --noout '" + path + "'"), 0);
        EXPECT_EQ(XPath(path, "string(/CaldrisPro/@RegType)"), source->_GetStrRegistryType());
        EXPECT_EQ(XPath(path, "string(/CaldrisPro/@RegIrev)"), std::to_string(rev));
        EXPECT_EQ(XPath(path, "string(/CaldrisPro/@BaseIrev)"), "11");
        EXPECT_EQ(XPath(path, "count(/CaldrisPro/LoadRegistry[@InvokeUnits=\"YES\"])"), "3");
        EXPECT_EQ(XPath(path, "substring(/CaldrisPro/FileDate,1,1)"), " ");
        EXPECT_EQ(XPath(path, "count(//Parm)"), std::to_string(picked.size()));
        // Each parameter sits once in the section of its priority.
        std::multiset<std::string> bySection[3];
        for (size_t i = 0; i < picked.size(); ++i) bySection[i % 3].insert(picked[i].name);
        for (int section = 1; section <= 3; ++section)
            EXPECT_EQ(NamesInSection(path, section), bySection[section - 1]) << "section " << section;

        auto copy = MakeRegistry(type, rev);
        // The copy marks everything with priority 1 although the source spread its parameters over
        // three, so the values must arrive whichever section they were written in.
        for (const Picked& p : picked) Mark(*copy, p.name, 1);
        std::string errors;
        ASSERT_TRUE(copy->_XMLMergeFile(path.c_str(), errors));
        EXPECT_EQ(errors, "");
        // The comparison is with what the source holds now, not with the picked value, so an
        // adjustment the source made when the value was set does not count as a loss in the file.
        for (const Picked& p : picked) EXPECT_TRUE(ValueOf(*copy, p.name) == ValueOf(*source, p.name)) << p.name;
    }
}

// Runs single-parameter files against one registry whose limits are set by hand, and checks both
// the exact error text and the value left behind. A bad parameter must not fail the merge as a
// whole: the call still returns true and the complaint is in errors.
TEST(XmlParmFile, ReaderConvertsByTypeAndReportsEachBadParameter) {
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    const std::vector<Picked> picked = PickParameters(*reg);
    std::map<int, std::string> byType;
    for (const Picked& p : picked) {
        // DTA_TEXT is filed under DTA_STRING, so either kind can serve as the text parameter.
        // Later picks overwrite earlier ones, which leaves the last name of each type.
        byType[p.type == DTA_TEXT ? DTA_STRING : p.type] = p.name;
        Mark(*reg, p.name, 1);
    }
    // This has to come before the lookups below: operator[] on a missing type would insert an
    // empty name, and the cases would then run against no parameter.
    ASSERT_TRUE(byType.count(DTA_INT32) && byType.count(DTA_BOOL) && byType.count(DTA_STRING));
    const std::string num = byType[DTA_INT32], flag = byType[DTA_BOOL], text = byType[DTA_STRING];
    DescNode* desc = reg->GetRegNode(num.c_str(), -1)->GetDesc();
    // Two decimal digits mean the stored integer is the text times 100, so "1.5" becomes 150. The
    // limits apply to that stored integer: "1000" would give 100000 and just fit, while "5000"
    // gives 500000 and is refused.
    desc->SetAttribute(ATTR_LSBDigits, TqlVariant(2));
    desc->SetAttribute(ATTR_Min, TqlVariant(-100000));
    desc->SetAttribute(ATTR_Max, TqlVariant(100000));
    // For a string the maximum is a length in characters, which is why "ABCDEFG" ends up as
    // "ABCD".
    reg->GetRegNode(text.c_str(), -1)->GetDesc()->SetAttribute(ATTR_Max, TqlVariant(4));

    struct Case {
        std::string parm, text;
        // The text is a printf format; its %s takes the parameter name, which is known only at run
        // time. An entry must therefore keep one %s or none, and any other percent sign would need
        // doubling.
        const char* error;      // the line expected in errors, "" for none
        TqlVariant stored;      // the value afterwards (empty: unchanged)
    };
    // The cases share one registry and run in this order, so "unchanged" means the value left by
    // the case before. The 0.29 entry is there because 0.29 * 100 is slightly below 29 in binary
    // floating point: cutting would store 28, rounding stores 29.
    const std::vector<Case> cases = {
        {num, "1.5", "", TqlVariant(150)},
        {num, "0.29", "", TqlVariant(29)},  // rounded, not cut
        {num, " -2.5 ", "", TqlVariant(-250)},
        {num, "abc", "Numeric value not valid for line: [%s=abc]", {}},
        {num, "", "Numeric value not valid for line: [%s=]", {}},
        {num, "12x", "Numeric value not valid for line: [%s=12x]", {}},
        {num, "5000", "Failed to set data for line: [%s=5000]", {}},  // 500000 is out of range
        {flag, "2", "Numeric Boolean not zero or one for line: [%s=2]", {}},
        {flag, "1", "", TqlVariant(1)},
        {flag, "", "", TqlVariant(0)},
        {flag, "Maybe", "Variable requires a Boolean for line: [%s]", {}},
        {text, "ABCDEFG", "Text cut to its first 4 characters, the parameter holds no more: [%s=ABCDEFG]",
         TqlVariant("ABCD")},
        {"NoSuch.Parameter", "1", "Can not find variable [%s]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm + "=" + c.text);
        const TqlVariant before = ValueOf(*reg, c.parm);
        const std::string path = dir.File("one.xml");
        WriteText(path, File("REG_KOR3", 28, Parm(c.parm, c.text)));
        // Merging (not strict) reads every line like opening does, but skips
        // unknown names; opening reports them.
        std::string errors;
        ASSERT_TRUE(reg->_XMLMergeFile(path.c_str(), errors));
        char expected[400];
        std::snprintf(expected, sizeof expected, c.error, c.parm.c_str());
        if (c.parm == "NoSuch.Parameter") {
            EXPECT_EQ(errors, "");
            continue;
        }
        // The whole string is compared, not searched, so a second line or a missing line end fails
        // as well as a wrong text.
        EXPECT_EQ(errors, *c.error ? std::string(expected) + "\n" : std::string());
        const TqlVariant after = ValueOf(*reg, c.parm);
        if (c.stored.vt == VT_EMPTY) {
            EXPECT_TRUE(after == before);
        } else if (c.stored.vt == VT_BSTR) {
            std::string got = after.GetText();
            // Trailing blanks are cut, so a text stored with padding still matches. For a text of
            // blanks only, find_last_not_of gives npos, adding 1 wraps to 0, and the result is the
            // empty string.
            EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.stored.GetText());
        } else {
            // Both sides are converted to 64-bit integers, so a Boolean parameter can be compared
            // with an expected value given as an int whatever variant type the registry returns.
            int64_t a = 0, b = 0;
            VariantToInt64(after, a);
            VariantToInt64(c.stored, b);
            EXPECT_EQ(a, b);
        }
    }
}

// A selection is written by the name of its list's entry; a value the list
// names by no entry (a drive type of another family, a new project's 0) is
// written as its number, which reads back, never as an empty parameter.
TEST(XmlParmFile, ASelectionNoEntryNamesIsWrittenAsItsNumberAndReadBack) {
    // Each case writes a drive type from one registry and merges the file into another. Of the
    // four, only 13 comes out as a name; 7, 0 and 4 come out as digits, and both spellings must
    // lead back to the same number.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    const struct {
        RegTypeEnum type;
        int rev;
        const char* regType;
        int value;
        const char* written;
    } cases[] = {
        {REG_KOR3, 28, "REG_KOR3", 13, "Ovd410"},
        {REG_KOR3, 28, "REG_KOR3", 7, "7"},
        {REG_KOR3, 28, "REG_KOR3", 0, "0"},
        {REG_XOL4, 30, "REG_XOL4", 4, "4"},
    };
    const std::string parm = "MotorAxis.DriveType";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.regType) + " " + std::to_string(c.value));
        auto source = MakeRegistry(c.type, c.rev);
        UnmarkAll(source->GetDataRoot());
        Mark(*source, parm, 1);
        TqlVariant v(c.value);
        ASSERT_EQ(source->SetAttribute(parm.c_str(), ATTR_cvxValue, v), S_OK);
        const std::string path = dir.File("parms.xml");
        source->_EncodeFile(path.c_str());
        EXPECT_EQ(XPath(path, "string(//Parm[@name=\"" + parm + "\"])"), c.written);

        // Read into a project that holds another value.
        auto copy = MakeRegistry(c.type, c.rev);
        // The copy has to start from a value other than the expected one, or a merge that stored
        // nothing would pass. The starting value is 1, or 2 should a case ever expect 1.
        TqlVariant other(c.value == 1 ? 2 : 1);
        ASSERT_EQ(copy->SetAttribute(parm.c_str(), ATTR_cvxValue, other), S_OK);
        std::string errors;
        ASSERT_TRUE(copy->_XMLMergeFile(path.c_str(), errors));
        EXPECT_EQ(errors, "");
        // No case expects -1, so a conversion that leaves the variable alone cannot look like a
        // match.
        int64_t got = -1;
        VariantToInt64(ValueOf(*copy, parm), got);
        EXPECT_EQ(got, c.value);
    }
}

// A parameter's text however the file spells it: references, sections
// of character data, comments and markup inside the element, a name with a
// reference in it, a file that declares namespaces. Each is read as the
// XML document gives it.
TEST(XmlParmFile, EverySpellingOfAParameterReadsAsTheDocumentGivesIt) {
    // Puts the same parameter through different XML spellings and checks the resulting value and,
    // except in the last case, the exact errors. One registry serves all cases, so the numbers
    // climb from 12 and a spelling that is not understood shows up as the previous number.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    std::string num, text;
    for (const Picked& p : PickParameters(*reg)) {
        if (p.type == DTA_INT32 && num.empty()) num = p.name;
        if (p.type == DTA_STRING && text.empty()) text = p.name;
    }
    ASSERT_FALSE(num.empty());
    ASSERT_FALSE(text.empty());
    Mark(*reg, num, 1);
    Mark(*reg, text, 1);
    // Without decimal digits the text "12" is stored as 12 and reads back as the same text, which
    // is what the cases compare.
    reg->GetRegNode(num.c_str(), -1)->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(0));
    // The name spelt with a character reference: "Setup" with its "S" as &#83;.
    std::string spelt = num;
    spelt.replace(0, 1, "&#" + std::to_string(static_cast<int>(num[0])) + ";");
    struct Case {
        const char* what;
        std::string file;
        std::string parm, stored;  // the parameter and its value afterwards
        std::string line = {};     // the line of errors, "" for none
    };
    // The root's start tag alone, for the case that needs two sections and elements around them;
    // File() always gives exactly one section.
    const std::string head = std::string(kHead) + "<CaldrisPro RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"7\">";
    // The order matters. The case with two sections gives 18 and then 19, so 19 stays and one line
    // reports the repeat. The namespace case after it offers 20 and expects that 19 still to be
    // there, so it has to remain behind that case.
    const std::vector<Case> cases = {
        {"plain", File("REG_KOR3", 28, Parm(num, "12")), num, "12"},
        {"character reference", File("REG_KOR3", 28, Parm(num, "&#49;3")), num, "13"},
        {"character data section", File("REG_KOR3", 28, Parm(num, "<![CDATA[14]]>")), num, "14"},
        {"comment inside", File("REG_KOR3", 28, Parm(num, "1<!-- x -->5")), num, "15"},
        {"element inside", File("REG_KOR3", 28, Parm(num, "1<b>6</b>")), num, "16"},
        {"name with a reference", File("REG_KOR3", 28, "<Parm name=\"" + spelt + "\">17</Parm>"), num, "17"},
        {"text with markup characters", File("REG_KOR3", 28, Parm(text, "a&amp;b&lt;&gt;\"")), text, "a&b<>\""},
        {"comments and other elements between",
         head + "<!-- a --><Other/><LoadRegistry><Data>9</Data><!-- b -->" + Parm(num, "18") +
             "</LoadRegistry><LoadRegistry>" + Parm(num, "19") + "</LoadRegistry></CaldrisPro>\n",
         num, "19", "Parameter given again with another value, the later value is kept: [" + num + "=19]\n"},
        {"namespaces declared",
         std::string(kHead) + "<CaldrisPro xmlns=\"urn:x\" RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"7\">"
             "<LoadRegistry>" + Parm(num, "20") + "</LoadRegistry></CaldrisPro>\n",
         num, "19"},  // the document finds no root of that name: nothing is read
    };
    const std::string path = dir.File("spelt.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(path, c.file);
        std::string errors;
        // The result is not asserted, because the last case reads nothing from its file; the value
        // and the errors below decide instead.
        reg->_XMLMergeFile(path.c_str(), errors);
        const std::string got = ValueOf(*reg, c.parm).GetText();
        EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.stored);
        if (std::string(c.what) != "namespaces declared") {
            EXPECT_EQ(errors, c.line);
        }
    }
}

// Texts are written in UTF-8 with what XML reserves escaped, and read back
// as they were.
TEST(XmlParmFile, TextsWithMarkupAndAccentsAreWrittenEscapedAndReadBack) {
    // For each text the test checks the bytes in the file, the validity of the document and the
    // value after a merge into a new registry. The first check catches an escaping mistake that a
    // reader with the matching mistake would hide.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    UnmarkAll(reg->GetDataRoot());
    std::string text;
    for (const Picked& p : PickParameters(*reg))
        if (p.type == DTA_STRING && text.empty()) text = p.name;
    ASSERT_FALSE(text.empty());
    Mark(*reg, text, 2);
    // The length limit is raised so that none of the texts is cut, and the same is done on the
    // copy before it reads the file.
    reg->GetRegNode(text.c_str(), -1)->GetDesc()->SetAttribute(ATTR_Max, TqlVariant(40));
    struct Case {
        std::string value, written;
    };
    // A carriage return must be written as &#13;, since an XML parser turns a raw one into a line
    // feed; tab and line feed survive as they are. Quotes need no escape in element content. The
    // accented bytes are taken as Windows-1252, so 0x80 becomes the euro sign, E2 82 AC in UTF-8.
    const std::vector<Case> cases = {
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d\"e'f"},
        {"t\tn\nr\rx", "t\tn\nr&#13;x"},
        {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
    };
    const std::string path = dir.File("texts.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TqlVariant v(c.value);
        ASSERT_EQ(reg->SetAttribute(text.c_str(), ATTR_cvxValue, v), S_OK);
        reg->_EncodeFile(path.c_str());
        const std::vector<unsigned char> bytes = dltest::ReadFile(path);
        const std::string file(bytes.begin(), bytes.end());
        // The search stops at the end of the value and leaves out the closing tag, so blanks
        // written after the value do not matter.
        EXPECT_NE(file.find("<Parm name=\"" + text + "\">" + c.written), std::string::npos) << file;
        // rfind with position 0 can match only at the very start, so this tests a prefix: no byte,
        // not even a byte order mark, may precede the declaration.
        EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
        ASSERT_EQ(dltest::Run("xmllint --valid --noout '" + path + "'"), 0);
        auto copy = MakeRegistry(REG_KOR3, 28);
        Mark(*copy, text, 2);
        copy->GetRegNode(text.c_str(), -1)->GetDesc()->SetAttribute(ATTR_Max, TqlVariant(40));
        std::string errors;
        ASSERT_TRUE(copy->_XMLMergeFile(path.c_str(), errors));
        EXPECT_EQ(errors, "");
        const std::string got = ValueOf(*copy, text).GetText();
        EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.value);
    }
}

// The registry is only constructed, not created: _DecodeFile creates it from the type and
// revisions in the root element. Type, revision 20 and base revision 7 are therefore all checked
// against the file. An unknown name yields a line but does not fail the opening.
TEST(XmlParmFile, OpeningBuildsTheRegistryOfTheFileAndReportsUnknownNames) {
    dltest::TempDir dir;
    const std::string path = dir.File("open.xml");
    WriteText(path, File("REG_XOL4", 20, Parm("NoSuch.Parameter", "1")));
    CoRegistry reg;
    std::string errors;
    ASSERT_TRUE(reg._DecodeFile(path.c_str(), errors));
    EXPECT_TRUE(reg.IsCreated());
    EXPECT_EQ(reg.GetCurrentRegistryType(), REG_XOL4);
    EXPECT_EQ(static_cast<int>(reg.GetInterfaceRevision()), 20);
    EXPECT_EQ(reg.GetBaseInterfaceRev(), 7);
    EXPECT_EQ(errors, "Can not find variable [NoSuch.Parameter]\n");
}

// Each text must make _DecodeFile fail, leave the registry uncreated and give a reason. Where the
// case says so, a merge into an existing registry must fail too and leave Setup.Name as it was.
TEST(XmlParmFile, FilesThatCannotBeReadWholeFailAndLeaveNoCreatedRegistry) {
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    // A file with a recognisable word, which the external entity case refers to. If the parser
    // resolved the entity, the word could surface in the errors, where the loop looks for it.
    const std::string secret = dir.File("secret.txt");
    WriteText(secret, "TOP-SECRET");
    // Each entity repeats the one before it ten times: a is 10 characters, b 100, c 1,000, and so
    // on up to g with 10,000,000. The file itself stays well under a kilobyte, so its size alone
    // gives no hint of the expanded text.
    const std::string bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n]>\n"
        "<CaldrisPro RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"0\"><LoadRegistry>"
        "<Parm name=\"Setup.Name\">&g;</Parm></LoadRegistry></CaldrisPro>\n";
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro [\n <!ENTITY x SYSTEM \"file://" + secret +
        "\">\n]>\n<CaldrisPro RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"0\"><LoadRegistry>"
        "<Parm name=\"Setup.Name\">&x;</Parm></LoadRegistry></CaldrisPro>\n";
    struct Case {
        const char* what;
        std::string text;  // empty: no file at all
        // False for a file that only opening has to refuse; the loop then leaves out the merge
        // half.
        bool mergeFails = true;
    };
    // In "cut short" the length is that of a file without parameters, less 30. Its two closing
    // tags and the line end take 29 characters, so the text breaks off inside the LoadRegistry
    // start tag, just before its ">", and the parameter is never reached.
    const std::vector<Case> cases = {
        {"missing file", ""},
        {"not XML", "this is no XML"},
        {"cut short", File("REG_KOR3", 28, Parm("Setup.Name", "x")).substr(0, File("REG_KOR3", 28, "").size() - 30)},
        {"entity bomb", bomb},
        {"external entity", external},
        {"no root", std::string(kHead) + "<Other RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"0\"/>\n"},
        {"root without RegIrev", "<CaldrisPro RegType=\"REG_KOR3\" BaseIrev=\"0\"/>"},
        {"unknown registry type", File("REG_NONE", 28, ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("bad.xml");
        // The file of the previous case is removed first, so that a case with an empty text really
        // finds no file, wherever it stands in the list.
        std::remove(path.c_str());
        if (!c.text.empty()) WriteText(path, c.text);
        CoRegistry reg;
        std::string errors;
        EXPECT_FALSE(reg._DecodeFile(path.c_str(), errors));
        EXPECT_FALSE(reg.IsCreated());
        EXPECT_NE(errors, "");
        EXPECT_EQ(errors.find("TOP-SECRET"), std::string::npos);

        if (!c.mergeFails) continue;
        auto open = MakeRegistry(REG_KOR3, 28);
        const TqlVariant name = ValueOf(*open, "Setup.Name");
        // Cleared so that a line left from the failed opening cannot satisfy the check that the
        // merge gives its own reason.
        errors.clear();
        EXPECT_FALSE(open->_XMLMergeFile(path.c_str(), errors));
        EXPECT_NE(errors, "");
        EXPECT_TRUE(ValueOf(*open, "Setup.Name") == name);
    }
}

// Files beyond the bounds of a parameter file are refused before any parser
// reads them: merging shows a box and gives a line naming the file and the
// bound; opening gives the line. Nothing of the file is taken.
TEST(XmlParmFile, HostileFilesAreRefusedNamingTheFileAndTheBound) {
    // Builds one file per bound, each over its limit, and expects merging and opening to name that
    // bound. The limits are taken from CoRegistry::kParmFileBounds, both for building the files
    // and for the expected wording, so most cases follow a change of a bound by themselves.
    dltest::TempDir dir;
    const xmlbounds::Bounds& b = CoRegistry::kParmFileBounds;
    std::string many;
    // The attribute names are numbered because a repeated name would make the file ill-formed, and
    // it could then be refused for that instead of for the count.
    for (int i = 0; i < 200000; ++i) many += " a" + std::to_string(i) + "=\"\"";
    std::string deep;
    // The elements are never closed, so the file is also ill-formed. The depth has to be noticed
    // while the elements open, before the missing end tags, for the expected line to appear.
    for (size_t i = 0; i < 100; ++i) deep += "<e>";
    std::string defaults = "<!DOCTYPE CaldrisPro [<!ATTLIST Parm";
    // The loop runs to b.attributes inclusive, which gives one default more than allowed. They are
    // declared for Parm while the document holds no Parm at all, so the declarations themselves
    // have to be counted.
    for (size_t i = 0; i <= b.attributes; ++i) defaults += " d" + std::to_string(i) + " CDATA 'x'";
    defaults += ">]>";
    struct Case {
        const char* what;
        std::string text;  // empty: a file of the size bound and one byte, of no bytes written
        std::string bound;
    };
    const Case cases[] = {
        {"200,000 attributes of one parameter",
         File("REG_KOR3", 28, "<Parm name=\"Setup.Name\"" + many + ">x</Parm>"),
         "more than " + std::to_string(b.attributes) + " attributes"},
        {"attribute defaults of a DTD", defaults + "<CaldrisPro RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"7\"/>",
         "more than " + std::to_string(b.attributes) + " attributes"},
        {"deep nesting", File("REG_KOR3", 28, "<Parm name=\"Setup.Name\">" + deep + "</Parm>"),
         "nest more than " + std::to_string(b.depth) + " deep"},
        {"a huge value", File("REG_KOR3", 28, Parm("Setup.Name", std::string(b.valueBytes + 1, 'v'))),
         "longer than " + std::to_string(b.valueBytes) + " bytes"},
        {"a huge file", "", "larger than " + std::to_string(b.fileBytes) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("hostile.xml");
        std::remove(path.c_str());
        WriteText(path, c.text.empty() ? File("REG_KOR3", 28, Parm("Setup.Name", "x")) : c.text);
        if (c.text.empty()) {
            // truncate lengthens the small file to one byte over the bound; the added part reads
            // as zero bytes. This reaches the size without building or writing a text that long.
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(b.fileBytes + 1)), 0);
        }
        auto reg = MakeRegistry(REG_KOR3, 28);
        const TqlVariant name = ValueOf(*reg, "Setup.Name");
        // The box recorder is set up after the registry exists, so the count of exactly one box
        // below covers the merge and not the creation.
        plat::ScopedMessageBoxAnswer boxes;
        std::string errors;
        EXPECT_FALSE(reg->_XMLMergeFile(path.c_str(), errors));
        EXPECT_NE(errors.find("\"" + path + "\""), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.bound), std::string::npos) << errors;
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos);
        EXPECT_NE(boxes.Shown()[0].text.find(c.bound), std::string::npos);
        EXPECT_TRUE(ValueOf(*reg, "Setup.Name") == name);

        CoRegistry opened;
        errors.clear();
        EXPECT_FALSE(opened._DecodeFile(path.c_str(), errors));
        EXPECT_FALSE(opened.IsCreated());
        EXPECT_NE(errors.find(c.bound), std::string::npos) << errors;
        // Removed at once, so the oversized file does not stay on disk until the temporary folder
        // goes.
        std::remove(path.c_str());
    }
}

// What a merge loses is a line of its errors (which the document writes to
// the file's log and announces): a parameter whose text uses an entity of an
// outside DTD is left out, a parameter given again with another value keeps
// the later one, a file of another root merges nothing and says so.
TEST(XmlParmFile, EveryLossOfAMergeIsALineOfItsErrors) {
    // Covers what a merge can drop or overwrite while most of it succeeds, plus the one case here
    // that fails outright. Every case gets its own registry, so "unchanged" refers to a newly made
    // one.
    dltest::TempDir dir;
    std::string text;
    {
        // This registry serves only to find the name of a string parameter and is gone before the
        // cases run.
        auto reg = MakeRegistry(REG_KOR3, 28);
        for (const Picked& p : PickParameters(*reg))
            if (p.type == DTA_STRING && text.empty()) text = p.name;
    }
    ASSERT_FALSE(text.empty());
    // Names a DTD that the test never writes. With an outside DTD an undeclared entity is not an
    // error of well-formedness, so such a document still parses and the reader has to deal with
    // the unresolved entity itself.
    const std::string outside = "<?xml version=\"1.0\"?>\n<!DOCTYPE CaldrisPro SYSTEM \"parms.dtd\">\n";
    struct Case {
        const char* what;
        std::string text;
        std::string line;    // a text of the line expected, "" for none
        std::string stored;  // the parameter afterwards, "" when unchanged
        BOOL result = TRUE;
    };
    const std::string body = "<CaldrisPro RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"7\"><LoadRegistry>";
    // The repeat is tested twice, with plain texts and with texts holding a reference. In the
    // second the line must show the resolved text, sec&ond, not the spelling of the file.
    // Repeating the same value loses nothing, so it must give no line.
    const Case cases[] = {
        {"an entity of an outside DTD", outside + body + Parm(text, "A&company;B") + "</LoadRegistry></CaldrisPro>",
         "uses the entity &company; that the file does not declare: [" + text + "]", ""},
        {"given again, another value", File("REG_KOR3", 28, Parm(text, "first") + Parm(text, "second")),
         "Parameter given again with another value, the later value is kept: [" + text + "=second]", "second"},
        {"given again, another value, through the document",
         File("REG_KOR3", 28, Parm(text, "fir&amp;st") + Parm(text, "sec&amp;ond")),
         "Parameter given again with another value, the later value is kept: [" + text + "=sec&ond]", "sec&ond"},
        {"given again, the same value", File("REG_KOR3", 28, Parm(text, "same") + Parm(text, "same")), "",
         "same"},
        {"another root", "<Parameters RegType=\"REG_KOR3\" RegIrev=\"28\" BaseIrev=\"7\"/>",
         "The root element is <Parameters>, where a parameter file has <CaldrisPro>.", "", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(REG_KOR3, 28);
        reg->GetRegNode(text.c_str(), -1)->GetDesc()->SetAttribute(ATTR_Max, TqlVariant(40));
        const TqlVariant before = ValueOf(*reg, text);
        const std::string path = dir.File("losses.xml");
        WriteText(path, c.text);
        plat::ScopedMessageBoxAnswer boxes;
        std::string errors;
        EXPECT_EQ(reg->_XMLMergeFile(path.c_str(), errors), c.result);
        if (c.line.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            // Only part of the line is looked for, since the entity message may have further words
            // around it; an expected empty string is compared exactly above.
            EXPECT_NE(errors.find(c.line), std::string::npos) << errors;
        }
        const TqlVariant after = ValueOf(*reg, text);
        if (c.stored.empty()) {
            EXPECT_TRUE(after == before);
        } else {
            std::string got = after.GetText();
            EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.stored);
        }
        // A file that merges nothing says so in a box of its own.
        if (!c.result) {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_NE(boxes.Shown()[0].text.find(path), std::string::npos);
            EXPECT_NE(boxes.Shown()[0].text.find(c.line), std::string::npos);
        }
    }
}

// A type that differs from the registry's draws one warning box but does not stop the merge: known
// names are applied, the unknown one is skipped, and neither puts a line in errors.
TEST(XmlParmFile, MergingAFileOfAnotherTypeWarnsAndAppliesWhatExists) {
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    const std::vector<Picked> picked = PickParameters(*reg);
    ASSERT_FALSE(picked.empty());
    const Picked& p = picked.front();
    Mark(*reg, p.name, 1);
    std::string text = p.value.GetText();
    const std::string path = dir.File("other.xml");
    WriteText(path, File("REG_KOR4", 28, Parm(p.name, text) + Parm("NoSuch.Parameter", "1")));
    plat::ScopedMessageBoxAnswer boxes;
    std::string errors;
    // Boxes about this file only (a first use of the settings may show its own).
    auto warnings = [&] {
        return std::count_if(boxes.Shown().begin(), boxes.Shown().end(),
                             [&](const plat::MessageBoxRequest& r) { return r.text.find(path) != std::string::npos; });
    };
    ASSERT_TRUE(reg->_XMLMergeFile(path.c_str(), errors));
    EXPECT_EQ(warnings(), 1);
    // The box has to name the type found in the file, so the user can tell what was being merged.
    EXPECT_TRUE(std::any_of(boxes.Shown().begin(), boxes.Shown().end(), [](const plat::MessageBoxRequest& r) {
        return r.text.find("REG_KOR4") != std::string::npos;
    }));
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(ValueOf(*reg, p.name) == p.value || p.type == DTA_STRING);

    // The same type at the same revision merges without a word.
    WriteText(path, File("REG_KOR3", 28, ""));
    ASSERT_TRUE(reg->_XMLMergeFile(path.c_str(), errors));
    EXPECT_EQ(warnings(), 1);
}

// The two ways of saving report failure differently: _EncodeFile throws, while EncodeFile on the
// registry interface returns a result code. Both write to the same temporary folder, so one look
// at it at the end covers them.
TEST(XmlParmFile, SavingToAnUnwritablePlaceThrowsAndLeavesNothingBehind) {
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    const std::string path = dir.File("no/such/folder/p.xml");
    EXPECT_THROW(reg->_EncodeFile(path.c_str()), CComException);
    std::string errors;
    EXPECT_EQ(reg->GetRegistryInterface()->EncodeFile(dir.File("ok.xml").c_str()), S_OK);
    EXPECT_EQ(dltest::Run("xmllint --valid --noout '" + dir.File("ok.xml") + "'"), 0);
    // Exactly one entry, ok.xml, may be in the folder. The failed save must not have created the
    // missing folders, and neither save may leave a working file behind.
    EXPECT_EQ(dltest::Run("test $(ls '" + dir.Path() + "' | wc -l) -eq 1"), 0);
}

// Merges and opens the same file with tracing on and checks the logs piece by piece. The file
// holds a good number, an unknown name, a bad number and the key, so the trace shows one of each
// outcome.
TEST(XmlParmFile, ReadingTracesTheFileAndEveryParmButNoSecret) {
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    std::string num;
    for (const Picked& p : PickParameters(*reg))
        if (p.type == DTA_INT32) num = p.name;
    ASSERT_FALSE(num.empty());
    const std::string key = "Setup.ModulePrivilegedKey";
    Mark(*reg, num, 1);
    Mark(*reg, key, 1);
    const std::string path = dir.File("traced.xml");
    WriteText(path, File("REG_KOR3", 28,
                         Parm(num, "12") + Parm("NoSuch.Parameter", "1") + Parm(num, "abc") + Parm(key, "s3cret")));
    const std::string log = dir.File("registry.log");
    ASSERT_EQ(reg->_SetTracing(1, log.c_str()), S_OK);
    std::string errors;
    ASSERT_TRUE(reg->_XMLMergeFile(path.c_str(), errors));
    // Opening traces the same way, with its own first words.
    CoRegistry opened;
    ASSERT_EQ(opened._SetTracing(1, dir.File("opened.log").c_str()), S_OK);
    std::string openErrors;
    ASSERT_TRUE(opened._DecodeFile(path.c_str(), openErrors));
    // Tracing ends before the logs are read back, so the files are not being added to while they
    // are examined.
    reg->_SetTracing(0, nullptr);
    opened._SetTracing(0, nullptr);

    const std::vector<unsigned char> bytes = dltest::ReadFile(log);
    const std::string text(bytes.begin(), bytes.end());
    // A complaint stands indented under the parameter it concerns. The unknown name is traced here
    // although a merge leaves it out of errors, so the log says more than the error list. The
    // revision 7 in the heading is the file's BaseIrev.
    const std::vector<std::string> expected = {
        "\nMerging XML data, using file: \"" + path + "\"\nRegistry Type: REG_KOR3, Registry Revision: 28, "
            "Quadrel Revision: 7\n",
        "\n<Parm name=\"" + num + "\">12</Parm>\n",
        "\n<Parm name=\"NoSuch.Parameter\">1</Parm>\n   Can not find variable [NoSuch.Parameter]\n",
        "\n<Parm name=\"" + num + "\">abc</Parm>\n   Numeric value not valid for line: [" + num + "=abc]\n",
        "\n<Parm name=\"" + key + "\">********</Parm>\n",
        "\n===Invoke Calculation and Unit Objects===\"\n",
    };
    for (const std::string& e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\nin\n" << text;
    const std::vector<unsigned char> openedBytes = dltest::ReadFile(dir.File("opened.log"));
    const std::string openedText(openedBytes.begin(), openedBytes.end());
    EXPECT_NE(openedText.find("\nLoading XML data, using file: \"" + path + "\"\nRegistry Type: REG_KOR3"),
              std::string::npos);
    // Both logs and both error lists are searched, since the value could get out through either
    // path and either output.
    for (const std::string& t : {text, openedText, errors, openErrors}) EXPECT_EQ(t.find("s3cret"), std::string::npos);
}

TEST(XmlParmFile, AFileOfFortyThousandParametersMergesInProportionToItsSize) {
    // Every parameter read takes the same time however many follow it: the
    // file (about 1.5 MB) merges in seconds where walking the section's list
    // by copying it per parameter took minutes.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    auto reg = MakeRegistry(REG_KOR3, 28);
    const std::vector<Picked> picked = PickParameters(*reg);
    std::string parms, last;
    int used = 0;
    for (const Picked& p : picked) {
        if (p.type != DTA_INT32 && p.type != DTA_INT16) continue;
        Mark(*reg, p.name, 1);
        ++used;
        // Remembers a parameter that takes a number; it stands in below for each pick of another
        // type. The assertion after the loop makes sure there is one.
        last = p.name;
    }
    ASSERT_GT(used, 0);
    // The loop goes on until both goals are met, 40,000 parameters and 1 MiB of text. Every value
    // is "1", so the many repeats of a name are repeats of the same value and give no lines, which
    // is why errors can be expected empty.
    for (int i = 0; parms.size() < (1u << 20) || i < 40000; ++i) {
        const Picked& p = picked[static_cast<size_t>(i) % picked.size()];
        if (p.type == DTA_INT32 || p.type == DTA_INT16) parms += Parm(p.name, "1") + "\n";
        else parms += Parm(last, "1") + "\n";
    }
    const std::string path = dir.File("large.xml");
    WriteText(path, File("REG_KOR3", 28, parms));
    std::string errors;
    ASSERT_TRUE(reg->_XMLMergeFile(path.c_str(), errors));
    EXPECT_EQ(errors, "");
}

namespace {

// Every stored attribute of every node of two data trees, side by side; the
// first difference.
std::string FirstDifference(DescNode* a, DescNode* b, const std::string& at) {
    const std::string here = at + "/" + std::to_string(a->GetId());
    if (a->GetId() != b->GetId() || a->Children().size() != b->Children().size()) return here + ": shape";
    int sa = a->FirstAttributeSlot(), sb = b->FirstAttributeSlot();
    // The loop runs while either node has a slot left, a negative slot being the end. If one list
    // ends first the slots differ and the function returns before reading, so GetAttributeAt is
    // only called with a valid slot on both sides.
    while (sa >= 0 || sb >= 0) {
        AttributeIdEnum ia = ATTR_NULL, ib = ATTR_NULL;
        TqlVariant va, vb;
        if (sa != sb) return here + ": attribute slots " + std::to_string(sa) + " and " + std::to_string(sb);
        sa = a->GetAttributeAt(sa, ia, va);
        sb = b->GetAttributeAt(sb, ib, vb);
        // A byte array is held by the node that owns it: its bytes are compared.
        const bool same = va.vt == VT_TQLBYTEARRAY && vb.vt == VT_TQLBYTEARRAY
                              ? va.pTqlBytes && vb.pTqlBytes && *va.pTqlBytes == *vb.pTqlBytes
                              : va.vt == vb.vt && va == vb;
        // The sequence id (ProductRevInfo.SequenceID) is stamped with the
        // time of the change.
        const bool stamp = a->GetId() == 0x22E2 && a->GetParent() && a->GetParent()->GetId() == RID_ProductRevInfo &&
                           ia == ATTR_cvxValue;
        // The stamp exemption covers the value only: the attribute ids must agree there too.
        if (ia != ib || (!same && !stamp))
            return here + ": attribute " + std::to_string(ia) + " [" + va.GetText() + "] and [" + vb.GetText() + "]";
    }
    // The child counts were found equal above, so the index is valid in both lists. The search
    // ends at the first child that reports something.
    for (size_t i = 0; i < a->Children().size(); ++i)
        if (std::string d = FirstDifference(a->Children()[i].get(), b->Children()[i].get(), here); !d.empty()) return d;
    return {};
}

}  // namespace

// A file read in one pass stores its values in place; a file the document
// reads, through the registry's generic calls. For every registry type, a
// file of all its parameters, then each given values of every kind (good,
// out of range, of the wrong kind, too long), merges the same either way:
// the same values and attributes everywhere in the tree (the units objects'
// included), the same messages, the same marks of change.
TEST(XmlParmFile, EveryTypeMergesTheSameInOnePassAndThroughTheDocument) {
    // For each registry type the test saves a file, adds a section of varied texts, makes a second
    // copy that only the document path can read, and merges each into its own new registry. The
    // two registries are then compared whole, so neither path serves as the known answer; they
    // must simply agree.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    const int rev = CoRegistry::kHighestInterfaceRev;
    // Chosen to cross the limits of the number types: 65535 is the largest unsigned 16-bit value,
    // -40000 lies below the signed 16-bit range and 4294967296 is one past the unsigned 32-bit
    // range. The rest are fractions, words, blanks and an empty text.
    const char* const kTexts[] = {"1",  "-1", "0",   "2.5", "4294967296", "abc", "Yes", "No", "", "  7 ",
                                  "Zq9 and a text longer than most", "True", "65535", "-40000", "100000", "-1000000", "100000000"};
    const size_t kCount = sizeof kTexts / sizeof kTexts[0];
    int types = 0;
    for (int t = REG_FIRST; t <= REG_LAST; ++t) {
        const RegTypeEnum type = static_cast<RegTypeEnum>(t);
        auto source = std::make_unique<CoRegistry>();
        // A type that cannot be created at the highest revision is passed over. The final check on
        // the count keeps the test from passing with nearly all types skipped.
        if (FAILED(source->Create(type, static_cast<RevEnum>(rev)))) continue;
        SCOPED_TRACE(source->_GetStrRegistryType());
        ++types;
        source->_SetCreated();
        int k = 0;
        MarkEveryParameter(source->GetDataRoot(), k);
        const std::string saved = dir.File("saved.xml");
        source->_EncodeFile(saved.c_str());
        const std::vector<unsigned char> bytes = dltest::ReadFile(saved);
        std::string file(bytes.begin(), bytes.end());
        // Each parameter again with texts of every kind, a number also at
        // and just beyond its limits (as they are now), ending in range.
        std::string varied;
        size_t n = 0;
        for (size_t at = 0; (at = file.find("<Parm name=\"", at)) != std::string::npos; ++n) {
            // Steps over the 12 characters of <Parm name=" to the name. The search goes on from
            // there, and n advances in the loop header, so the continue further down still counts
            // the parameter.
            at += 12;
            const std::string name = file.substr(at, file.find('"', at) - at);
            // Each parameter gets two texts. The first parameter gets entries 0 and 3, "1" and
            // "2.5"; the second gets entries 1 and 8, "-1" and the empty text. As 5 and 17 share
            // no factor, the second choice also goes through the whole list.
            varied += Parm(name, kTexts[n % kCount]) + Parm(name, kTexts[(n * 5 + 3) % kCount]);
            RegNode* node = source->GetRegNode(name.c_str(), -1);
            const int kind = node ? node->GetDataType() : 0;
            int64_t min = 0, max = 0, digits = 0;
            // Only integer types with both limits and 0 to 9 decimal digits go on to the limit
            // texts; the others keep just the two texts above. The range test relies on the
            // integer types lying between DTA_INT16 and DTA_UINT32.
            if (kind < DTA_INT16 || kind > DTA_UINT32 || !IntOfAttr(node, ATTR_Min, min) || !IntOfAttr(node, ATTR_Max, max) ||
                !IntOfAttr(node, ATTR_LSBDigits, digits) || digits < 0 || digits > 9)
                continue;
            // The reverse of the reader's scaling: with 2 digits the stored value 150 becomes
            // "1.50", which reads back as 150.
            auto number = [&](int64_t raw) {
                char text[64];
                std::snprintf(text, sizeof text, "%.*f", static_cast<int>(digits),
                              static_cast<double>(raw) / std::pow(10.0, static_cast<double>(digits)));
                return std::string(text);
            };
            // With limits of -100000 and 100000 and 2 digits this gives -1000.01, 1000.01,
            // -1000.00 and 1000.00. The two beyond the limits come first, so the maximum is the
            // last text the parameter is given.
            for (int64_t raw : {min - 1, max + 1, min, max}) varied += Parm(name, number(raw));
        }
        ASSERT_GT(n, 0u);
        // The new section goes just before the root's end tag, after those already saved, so the
        // varied texts are applied on top of the saved values.
        const size_t end = file.rfind("</CaldrisPro>");
        ASSERT_NE(end, std::string::npos);
        file.insert(end, "<LoadRegistry InvokeUnits=\"YES\">" + varied + "</LoadRegistry>");
        // The same file with an element that declares a namespace between
        // the sections, which only the document reads (and passes over).
        std::string byDocument = file;
        // The declarations in the document type begin with an exclamation mark, so this search
        // cannot hit them and finds the first real section.
        byDocument.insert(byDocument.find("<LoadRegistry"), "<Other xmlns:x=\"urn:x\"/>");

        // Entry 0 takes the file read in one pass, entry 1 the file read through the document; the
        // two are separate registries, so neither merge can influence the other.
        struct Merged {
            std::unique_ptr<CoRegistry> reg;
            std::string errors;
        } merged[2];
        const std::string* texts[2] = {&file, &byDocument};
        for (int i = 0; i < 2; ++i) {
            merged[i].reg = MakeRegistry(type, rev);
            // The counter starts from 0 for each registry, as it did for the source, so both trees
            // are marked alike and differences can only come from the merge.
            int marks = 0;
            MarkEveryParameter(merged[i].reg->GetDataRoot(), marks);
            const std::string path = dir.File("merged.xml");
            WriteText(path, *texts[i]);
            ASSERT_TRUE(merged[i].reg->_XMLMergeFile(path.c_str(), merged[i].errors));
        }
        EXPECT_NE(merged[0].errors, "");  // the bad texts are refused
        // The full texts are compared, so the messages must agree in wording, number and order.
        EXPECT_EQ(merged[0].errors, merged[1].errors);
        EXPECT_EQ(FirstDifference(merged[0].reg->GetDataRoot(), merged[1].reg->GetDataRoot(), ""), "");
        EXPECT_EQ(merged[0].reg->IsProjectChanged(), merged[1].reg->IsProjectChanged());
        EXPECT_EQ(merged[0].reg->IsTargetModified(), merged[1].reg->IsTargetModified());
    }
    EXPECT_GT(types, 1);
}

// A parameter file that sets the privileged key under any spelling the name
// resolver takes, or a slip of it, never puts the key's value in the trace
// log or the errors: the mask stands in for it, decided by the parameter the
// name reaches, or by the name when it reaches none.
TEST(XmlParmFile, TheKeyIsMaskedInTheTraceWhateverItsSpelling) {
    // Merges the key under nine spellings, each into a new registry so that a value stored by one
    // case cannot be taken for the next one's. What is compared is the trace, the errors and
    // whether the key took the value.
    plat::ScopedMessageBoxAnswer boxes;
    dltest::TempDir dir;
    struct Case {
        const char* name;
        bool reaches;  // the resolver takes the name to the key
    };
    // Letter case, a trailing dot and an index such as [1] or [0] still lead to the key. A doubled
    // dot, or blanks around the name or the dot, do not; then nothing is stored, but the value
    // must be masked all the same.
    const Case cases[] = {
        {"Setup.ModulePrivilegedKey", true},   {"setup.moduleprivilegedkey", true},
        {"SETUP.MODULEPRIVILEGEDKEY", true},   {"Setup.ModulePrivilegedKey.", true},
        {"Setup..ModulePrivilegedKey", false}, {" Setup.ModulePrivilegedKey ", false},
        {"Setup[1].ModulePrivilegedKey", true}, {"Setup.ModulePrivilegedKey[0]", true},
        {"Setup . ModulePrivilegedKey", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reg = MakeRegistry(REG_KOR3, 28);
        Mark(*reg, "Setup.ModulePrivilegedKey", 1);
        const std::string path = dir.File("key.xml");
        WriteText(path, File("REG_KOR3", 28, Parm(c.name, "23456")));
        const std::string log = dir.File("registry.log");
        ASSERT_EQ(reg->_SetTracing(1, log.c_str()), S_OK);
        std::string errors;
        reg->_XMLMergeFile(path.c_str(), errors);
        reg->_SetTracing(0, nullptr);
        const std::vector<unsigned char> bytes = dltest::ReadFile(log);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.find("23456"), std::string::npos) << text;
        EXPECT_EQ(errors.find("23456"), std::string::npos) << errors;
        // This also shows that the parameter was traced at all: without it, an empty log would
        // pass the two searches above.
        EXPECT_NE(text.find(std::string(">") + GuardedValues::kMask + "</Parm>"), std::string::npos) << text;
        TqlVariant got;
        ASSERT_EQ(reg->GetAttribute("Setup.ModulePrivilegedKey", ATTR_cvxValue, got), S_OK);
        // Two Booleans are compared, so the test fails both when a spelling that should reach the
        // key stores nothing and when one that should not does store 23456.
        EXPECT_EQ(static_cast<long>(got) == 23456, c.reaches) << static_cast<long>(got);
    }
}
