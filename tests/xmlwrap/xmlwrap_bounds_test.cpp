// The bounds of an XML file checked on its bytes: each bound is found where
// the parser would meet it, markup the parser reads as something else (a
// comment, a quoted value, a DTD) is followed as it follows it, and the
// check resumes where the parser resumes after an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "xmlwrap/XmlBounds.h"

using xmlbounds::Breach;

namespace {

// In this order: 400 bytes of file, 4 attributes on an element, 3 levels of nesting, 16 bytes in a
// value. They are small enough for each case to exceed just one of them.
constexpr xmlbounds::Bounds kSmall{400, 4, 3, 16};

// Each attribute gets its own name, as a repeated name would be an error of its own, and an empty
// value, so the value bound stays out of play. Five of them are one more than kSmall allows.
std::string Attributes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=''";
    return s;
}

// Writes the byte order mark FF FE and then a zero byte after each character, so '<' becomes 3C
// 00. This doubles the size: the 55 characters of the attribute case take 112 bytes, still under
// 400.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

}  // namespace

TEST(XmlBounds, EachBoundIsFoundWhereTheParserMeetsIt) {
    struct Case {
        const char* what;
        std::string text;
        Breach breach;
        // 0 means that the case makes no claim about the line.
        size_t line = 0;
    };
    const std::string five = Attributes(5);
    // The texts sit right at the bounds. "sixteen chars ok" has 16 bytes and passes, "seventeen
    // chars!!" has 17 and fails. Two pieces of 9 around a comment count as 18, while two sibling
    // texts of 12 are not added up. An empty fourth element adds no level, but one with a start
    // and an end tag does.
    const Case cases[] = {
        {"within every bound", "<?xml version='1.0'?>\n<a x='1' y=\"2\"><b>sixteen chars ok</b><c/></a>", Breach::None},
        {"attributes over the bound", "<a>\n\n<b" + five + "/></a>", Breach::Attributes, 3},
        {"'=' in a quoted value is no attribute", "<a x='a=b=c=d=e=f' y=\"=====\"/>", Breach::None},
        {"attributes of an unclosed tag", "<a" + five, Breach::Attributes, 1},
        {"nesting over the bound", "<a><b><c><d></d></c></b></a>", Breach::Depth, 1},
        {"an empty element nests nothing", "<a><b><c><d/><d /></c></b></a>", Breach::None},
        {"text over the bound", "<a>seventeen chars!!</a>", Breach::ValueSize},
        {"text split by a comment is one text", "<a>nine char<!-- -->nine char</a>", Breach::ValueSize},
        {"CDATA counts as text", "<a>x<![CDATA[sixteen more ch.]]></a>", Breach::ValueSize},
        {"texts of sibling elements are apart", "<a><b>twelve chars</b>\n<b>twelve chars</b></a>", Breach::None},
        {"attribute value over the bound", "<a x='seventeen chars!!'/>", Breach::ValueSize},
        {"markup in a comment is no markup", "<a><!-- <b" + five + "/> --></a>", Breach::None},
        {"markup in an instruction is no markup", "<a><?pi <b" + five + "/> ?></a>", Breach::None},
        {"'<' ends a quoted value", "<a x=\"<b" + five + "/>\"/>", Breach::Attributes},
        {"'<' ends an end tag", "<a></a <b" + five + "/>", Breach::Attributes},
        {"'<' ends a start tag", "<a x <b" + five + "/>", Breach::Attributes},
        {"defaults of a DTD are attributes",
         "<!DOCTYPE a [<!ATTLIST a p CDATA 'x' q CDATA 'x' r CDATA #FIXED 'x' s CDATA 'x' t CDATA 'x'>]><a/>",
         Breach::Attributes},
        {"implied attributes add nothing",
         "<!DOCTYPE a [<!ATTLIST a p CDATA #IMPLIED q CDATA #IMPLIED r CDATA #IMPLIED s CDATA #IMPLIED t CDATA "
         "#REQUIRED>]><a/>",
         Breach::None},
        {"an entity declaration", "<!DOCTYPE a [\n<!ENTITY e 'x'>]><a>&e;</a>", Breach::Entities, 2},
        {"a parameter entity declaration", "<!DOCTYPE a [<!ENTITY % e '<!ATTLIST a p CDATA \"x\">'>%e;]><a/>",
         Breach::Entities},
        {"the root after the DTD", "<!DOCTYPE a [<!ELEMENT a ANY>]><a" + five + "/>", Breach::Attributes},
        {"a quote in a DTD comment", "<!DOCTYPE a [<!-- ' -->]><a" + five + "/>", Breach::Attributes},
        {"a DTD without subset", "<!DOCTYPE a SYSTEM 'a.dtd'><a" + five + "/>", Breach::Attributes},
        {"a file over the bound", std::string(401, ' '), Breach::FileSize},
        {"UTF-16 is read by its characters", Utf16Le("<?xml version='1.0'?><a" + five + "/>"), Breach::Attributes},
        {"UTF-16 within the bounds", Utf16Le("<?xml version='1.0'?><a x='1'>text</a>"), Breach::None},
        {"UCS-4", std::string("<\0\0\0?\0\0\0", 8), Breach::Encoding},
        {"an encoding of other bytes declared", "<?xml version='1.0' encoding='UCS-4'?><a/>", Breach::Encoding},
        {"a Latin encoding declared", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", Breach::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const xmlbounds::Result r = xmlbounds::Check(c.text, kSmall);
        EXPECT_EQ(r.breach, c.breach);
        if (c.line) {
            EXPECT_EQ(r.line, c.line);
        }
    }
}

// Fixes the wording users read. Breaches inside the markup name their line; those of size and
// encoding concern the whole file and name none.
TEST(XmlBounds, TheReasonNamesTheBound) {
    struct Case {
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"<a" + Attributes(5) + "/>", "an element has more than 4 attributes (line 1)"},
        {"<a>\n<b><c><d/></c></b>\n<b><c><d></d></c></b></a>", "its elements nest more than 3 deep (line 3)"},
        {"<a>seventeen chars!!</a>", "a value is longer than 16 bytes (line 1)"},
        {std::string(401, ' '), "it is larger than 400 bytes"},
        {"<?xml version='1.0' encoding='UTF-32'?><a/>", "it is in the encoding UTF-32"},
    };
    for (const Case& c : cases) EXPECT_EQ(xmlbounds::Describe(xmlbounds::Check(c.text, kSmall), kSmall), c.reason);
    EXPECT_EQ(xmlbounds::Describe(xmlbounds::Check("<a/>", kSmall), kSmall), "");
}

TEST(XmlBounds, AFileIsRefusedByItsSizeBeforeItIsRead) {
    // mkdtemp replaces the X characters in place, so this has to be an array that can be written
    // to.
    char dir[] = "/tmp/caldx_bounds_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/f.xml";
    std::string bytes;
    xmlbounds::Result r;
    // The return value says only whether the file could be read. A breach comes back in the
    // result, together with true.
    EXPECT_FALSE(xmlbounds::ReadChecked(path, kSmall, bytes, r));  // no such file
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line reads them.
    std::ofstream(path) << "<a x='1'/>";
    ASSERT_TRUE(xmlbounds::ReadChecked(path, kSmall, bytes, r));
    EXPECT_EQ(r.breach, Breach::None);
    EXPECT_EQ(bytes, "<a x='1'/>");
    // A file far larger than memory would hold, with no byte written.
    ASSERT_EQ(::truncate(path.c_str(), off_t{1} << 40), 0);
    // The bytes from the first read are cleared, so an empty string afterwards shows that nothing
    // was read in.
    bytes.clear();
    ASSERT_TRUE(xmlbounds::ReadChecked(path, kSmall, bytes, r));
    EXPECT_EQ(r.breach, Breach::FileSize);
    EXPECT_TRUE(bytes.empty());
    std::remove(path.c_str());
    ::rmdir(dir);
}
