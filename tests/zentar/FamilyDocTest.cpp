// The registry-protocol family documents (Kor3, Kor4, Vyx-P, Xol4): every
// template kind makes its document, which round-trips through its file; the
// binary project header byte by byte against a layout written apart (in
// Python); the archive's refusals; identities and device checks; secured
// copies; imports of other families' projects.
#include "../platform/qt_app.h"
#include "tests/registry/PrivateHome.h"
#include "tests/registry/WholeTransfer.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/archive.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/ZentarFamilies.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/family/Kor3Doc.h"
#include "zentar/family/Kor4Doc.h"
#include "zentar/family/CmpFamilyDoc.h"
#include "zentar/family/VyxProgDoc.h"
#include "corelib/CCmdUI.h"
#include "zentar/family/Xol4Doc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// Test projects go under dir, which File joins with a slash. SetUp puts file names straight after
// shared, so shared has to end with its own separator.
PrivateHome g_home("zentar_family");

// Binary mode matters because the result is compared byte for byte. A file that cannot be opened
// reads as an empty string, so a missing file shows up later as a failed comparison and not as an
// error here.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed before the function returns and the
// script or a document can read it at once. The string is written at its full length, zero bytes
// included.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The settings file that tests fill through WritePrivateProfileString. TearDown deletes it, so a
// setting lasts no longer than the test that wrote it.
std::string IniPath() {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

// The header the layout script writes, followed by the bytes of rest (a file).
std::string ScriptProject(const std::string& json, const std::string& out, const std::string& rest = {}) {
    // Without the variable the script is looked for below the current directory, so the tests then
    // have to run from the source root. The arguments are set in single quotes to keep the double
    // quotes of the JSON from the shell, so neither the JSON nor a path may contain a single
    // quote.
    const char* src = std::getenv("CALDX_SOURCE_DIR");
    const std::string cmd = "/usr/bin/python3 " + std::string(src ? src : ".") + "/tests/zentar/project_header.py '" + json + "' '" +
                            out + "'" + (rest.empty() ? "" : " '" + rest + "'");
    // An ASSERT cannot be used in a function that returns a value. After a failed script the
    // function therefore goes on and returns whatever out holds, and the caller's comparison fails
    // as well.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadAll(out);
}

// The version is asked for at run time because the saved header carries it. With a fixed text
// here, the byte comparison would fail at the next version change.
std::string ProgramVersion() {
    std::string v;
    GetInfo("caldx.exe", "ProductVersion", v);
    return v;
}

// The registry's own archive of a document, as it writes it into a project.
std::string RegistryBytes(IRegistry* reg) {
    // The archive is not tied to a file. It gathers the bytes in its own buffer, which is copied
    // out as a string so that it can be appended to the script's header.
    CArchive ar;
    EXPECT_EQ(reg->Serialize(ar), S_OK);
    return std::string(ar.Buffer().begin(), ar.Buffer().end());
}

// Finds a template row by its resource id and returns a pointer into the table, or null for an
// unknown id. The index is written only when a row is found, so a caller's start value survives a
// miss.
const ZentarTemplateRow* Row(UINT resourceId, size_t* index = nullptr) {
    for (size_t i = 0; i < kZentarTemplateCount; ++i)
        if (kZentarTemplates[i].resourceId == resourceId) {
            if (index) *index = i;
            return &kZentarTemplates[i];
        }
    return nullptr;
}

// A document made by the template of a kind, as File > New makes it.
struct Made {
    // Members are destroyed in reverse order, so with the template declared first the document
    // goes before the template that made it. Keep this order.
    std::unique_ptr<QdMultiDocTemplate> tmpl;
    std::unique_ptr<RegistryFamilyDoc> doc;
    // The id must have a row in the table, since the row is used without a check. Both the row and
    // its index are needed, because ZentarTemplateFileTest takes the position in the table and not
    // the resource id. The template string starts with a newline, which leaves its first field,
    // the window title, empty.
    explicit Made(UINT resourceId) {
        size_t i = 0;
        const ZentarTemplateRow* r = Row(resourceId, &i);
        tmpl = std::make_unique<QdMultiDocTemplate>(
            r->resourceId, CRuntimeClass::FromName(r->docClass), nullptr, nullptr, ZentarTemplateFileTest(i),
            std::string("\n") + r->docName + "\n" + r->fileNewName + "\n" + r->filterName + "\n" + r->filterExt + "\n");
        // The cast yields null when the made object is not a RegistryFamilyDoc, so doc can be
        // empty. The first test checks this before it uses the arrow operator.
        doc.reset(dynamic_cast<RegistryFamilyDoc*>(tmpl->CreateNewDocument()));
    }
    // The document is taken off the template's list while both still exist. The unique_ptr deletes
    // it only after this body, so the template is never left with a pointer to a deleted document.
    ~Made() {
        if (doc) tmpl->RemoveDocument(doc.get());
    }
    RegistryFamilyDoc* operator->() const { return doc.get(); }
};

// Four kinds for KOR3.DLL, four for KOR4.DLL, then three for VYXP.DLL and three for XOL3.DLL. A
// kind added here needs a row in kZentarTemplates and must be covered by FamilyName, whose last
// return takes whatever the earlier tests let through.
constexpr UINT kFamilyKinds[] = {3290, 3301, 3298, 3305, 3296, 3297, 3299, 3306, 3321, 3322, 3325, 3303, 3326, 3327};

// Gives the tests an application object, motor files without motors and a strict answer to message
// boxes, and afterwards removes the files and settings they left behind.
class FamilyDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
            std::ofstream(g_home.shared + f) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        // Boxes about the motor files or RkInitialize.ini come from the bare installation and are
        // let through. Any other box fails the test, but is still answered with OK so that the
        // test runs on. Tests that expect a box collect it with ScopedMessageBoxAnswer or an
        // answerer of their own.
        m_previous = plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) {
            for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
                if (r.text.find(installation) != std::string::npos) return IDOK;
            ADD_FAILURE() << "unexpected box: " << r.text;
            return IDOK;
        });
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        // The chooser is static and outlives the test, while the import tests hand it lambdas that
        // refer to their local variables. Clearing it keeps a later test from calling into
        // variables that are gone.
        RegistryFamilyDoc::SetImportFileChooser({});
        for (auto& p : m_files) {
            // The same path with an s added is the secured copy that a save may write beside the
            // project. Removing a file that was never made just fails, and the result is ignored.
            std::remove(p.c_str());
            std::remove((p + "s").c_str());
        }
        std::remove(IniPath().c_str());
    }
    // Only registers a path for removal and returns it; the file itself is made by the caller.
    // Loops may ask for the same name again, in which case the later file overwrites the earlier
    // one.
    std::string File(const std::string& name) {
        m_files.push_back(g_home.dir + "/" + name);
        return m_files.back();
    }
    std::vector<std::string> m_files;
    plat::MessageBoxAnswerer m_previous;
};

// What a document's header says, as the layout script takes it.
std::string HeaderJson(RegistryFamilyDoc& doc, const std::string& name) {
    // The values are read from the document's own registry, so the expected header follows the
    // document, while the layout of the bytes comes from the script alone. Start values stand in
    // the text if a call leaves them unset.
    IRegistry* reg = doc.GetRegistry();
    RevEnum moduleRev = REV_0;
    unsigned short driveRev = 0;
    reg->GetInterfaceRev(moduleRev, driveRev);
    RegTypeEnum type = REG_INVALID;
    reg->GetCurrentRegistryType(type);
    std::string json = "{\"name\":\"" + name + "\",\"revision\":1007,\"version\":\"" + ProgramVersion() +
                       "\",\"code\":" + std::to_string(doc.GetDriveType()) + ",\"drive_rev\":" + std::to_string(driveRev) +
                       ",\"module_rev\":" + std::to_string(moduleRev) + ",\"type\":" + std::to_string(type);
    if (dynamic_cast<KorModuleDoc*>(&doc)) {
        std::string flags;
        const BOOL values[] = {doc.GetDeviceNetAvailable(), doc.GetProfibusAvailable(), doc.GetEthernetAvailable()};
        // A flag is written only from its module revision on, in the order DeviceNet, Profibus,
        // Ethernet. Revision 8 gives one flag, 16 gives two and 20 gives three; below 8 the list
        // stays empty.
        const int limits[] = {8, 16, 20};
        for (int i = 0; i < 3; ++i)
            if (moduleRev >= limits[i]) flags += std::string(flags.empty() ? "" : ",") + (values[i] ? "1" : "0");
        json += ",\"flags\":[" + flags + "]";
    }
    if (dynamic_cast<Xol4Doc*>(&doc)) {
        std::string slotText;
        // Slots count from 1. The type is set back to 0 for each slot, so a slot whose query sets
        // nothing is written as 0 and not with the type of the slot before it.
        for (int s = 1; s <= 3; ++s) {
            EnumXol4SlotType t = static_cast<EnumXol4SlotType>(0);
            reg->GetXol4SlotType(s, t);
            slotText += std::string(s > 1 ? "," : "") + std::to_string(static_cast<int>(t));
        }
        json += ",\"slots\":[" + slotText + "]";
    }
    CDWordArray addresses;
    EXPECT_TRUE(doc._GetAddresses(addresses));
    // Only the first address goes into the header, or 0 when the document has none. The address
    // must stay the last field, because the archive test drops it by cutting the text from here to
    // the end and closing the brace again.
    json += ",\"address\":" + std::to_string(addresses.empty() ? 0 : addresses.front()) + "}";
    return json;
}

// The module name that an unsecured project of the kind carries in its header. 3303, 3326 and 3327
// match none of the tests and get the last name, as would an id unknown here.
const char* FamilyName(UINT kind) {
    if (kind == 3290 || kind == 3301 || kind == 3298 || kind == 3305) return "KOR3.DLL";
    if (kind == 3296 || kind == 3297 || kind == 3299 || kind == 3306) return "KOR4.DLL";
    if (kind >= 3321 && kind <= 3325) return "VYXP.DLL";
    return "XOL3.DLL";
}

// Takes each kind through make, save, compare, open and save again. The file is checked against
// the script's header plus the registry's own archive, so a change in either part of the layout
// shows.
TEST_F(FamilyDocTest, EveryKindIsMadeByItsTemplateAndItsProjectIsWrittenByteByByteAndReadBack) {
    for (UINT kind : kFamilyKinds) {
        SCOPED_TRACE(kind);
        size_t rowIndex = 0;
        const ZentarTemplateRow* row = Row(kind, &rowIndex);
        ASSERT_NE(row, nullptr);
        Made made(kind);
        ASSERT_NE(made.doc, nullptr) << row->docClass;
        EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, row->docClass);
        ASSERT_TRUE(made->OnNewDocument());
        EXPECT_EQ(made->GetRegistryType(), row->regType);
        EXPECT_FALSE(made->IsModified());

        const std::string path = File(std::string("kind_") + std::to_string(kind) + row->filterExt);
        ASSERT_TRUE(made->DoSave(path.c_str()));
        const std::string written = ReadAll(path);
        // The registry is archived after DoSave, so it is read in the state in which the save left
        // it. Tests that build a file without a save have to call Encode themselves first.
        const std::string expected =
            ScriptProject(HeaderJson(*made.doc, FamilyName(kind)), File("expected.bin")) + RegistryBytes(made->GetRegistry());
        // The sizes are compared first because two numbers tell more than a binary dump. The
        // contents are compared inside EXPECT_TRUE so that a failure does not print the whole
        // file.
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected) << "the file differs from the layout";

        // Its own kind's file test claims it, the other kinds' do not.
        for (size_t i = 0; i < kZentarTemplateCount; ++i)
            EXPECT_EQ(ZentarTemplateFileTest(i)(path.c_str()) != 0, kZentarTemplates[i].regType == row->regType)
                << kZentarTemplates[i].resourceId;

        Made reopened(kind);
        ASSERT_TRUE(reopened->OnOpenDocument(path.c_str()));
        EXPECT_EQ(reopened->GetRegistryType(), row->regType);
        EXPECT_FALSE(reopened->IsModified());
        // Saved again under its name, which the project keeps, it is read
        // back into the same file. (Opening checks the motor against the
        // motor files, which may change the motor and the time of the last
        // change once, so the second file is the one compared.)
        ASSERT_TRUE(reopened->DoSave(path.c_str()));
        // Read before the third document saves, since that save goes to the same path and
        // overwrites this content.
        const std::string second = ReadAll(path);
        Made third(kind);
        ASSERT_TRUE(third->OnOpenDocument(path.c_str()));
        ASSERT_TRUE(third->DoSave(path.c_str()));
        EXPECT_TRUE(ReadAll(path) == second);
    }
}

// A project of the document's own header values and registry, with some
// header fields replaced, through the layout script.
struct HeaderCase {
    const char* what;
    UINT kind;
    // The name put into the header in place of the family's usual one. The secured cases differ
    // from a plain project in this field alone.
    std::string name;
    // Zero means that the field is left as HeaderJson wrote it, so a case cannot ask for the value
    // 0 itself.
    int revision;  // 0: 1007
    int moduleRev;  // 0: the registry's
    int type;       // 0: the registry's
    bool withAddress;
    bool opens;
    const char* boxText;  // a box that must be shown (null: none)
};

// A new project of every kind has never been connected: it offers no
// Reconnect (there is no path to reconnect to) and leaves the main program's
// Upload All alone; Upload Drive is offered.
TEST_F(FamilyDocTest, ANewProjectOffersNoReconnectNorUploadAllBeforeAnyConnection) {
    struct Case {
        UINT command;
        bool enabled;
    };
    const Case cases[] = {{ZentarBaseDoc::ID_RECONNECT, false},
                          {ZentarBaseDoc::ID_GLOBAL_DEVICE_UPLOAD, false},
                          {ZentarBaseDoc::ID_DEVICE_UPLOADDRIVE, true}};
    for (UINT kind : kFamilyKinds) {
        Made made(kind);
        ASSERT_TRUE(made->OnNewDocument()) << kind;
        for (const Case& c : cases) {
            CCmdUI ui(c.command);
            // The state starts as the opposite of the expected one. If no handler touched the
            // command, the start value would remain and the check would fail, where a fixed start
            // value could pass by chance.
            ui.m_bEnabled = !c.enabled;
            // With a CCmdUI the call only asks for the state of the command. The import tests pass
            // null instead, and that runs it.
            made->OnCmdMsg(c.command, &ui);
            EXPECT_EQ(static_cast<bool>(ui.m_bEnabled), c.enabled) << kind << " command " << c.command;
        }
    }
}

// A source document supplies valid registry bytes and header values, one or two header fields are
// changed, the script writes the file and a second document opens it. What is refused therefore
// depends on the header and not on damaged contents.
TEST_F(FamilyDocTest, ArchiveRefusesWhatItCannotReadAndAcceptsOlderProjects) {
    const HeaderCase cases[] = {
        {"beta revision", 3290, "KOR3.DLL", 1005, 0, 0, true, false, "beta version"},
        {"newer revision", 3290, "KOR3.DLL", 1008, 0, 0, true, false, "(1.8)"},
        {"revision 1006 has no address", 3290, "KOR3.DLL", 1006, 0, 0, false, true, nullptr},
        {"module revision too new", 3290, "KOR3.DLL", 0, 37, 0, true, false, "(REG=37)"},
        {"secured Kor3 outside secure mode", 3290, "Kor3Secure", 0, 0, 0, true, false, "original Kor3 file"},
        {"Kor3 reads a Kor4 secured name as plain", 3290, "Kor4Secure", 0, 0, 0, true, true, nullptr},
        {"Kor4 refuses its secured copy", 3296, "kor4secure", 0, 0, 0, true, false, "original Kor4 file"},
        {"Kor4 refuses a Kor3 secured copy", 3296, "Kor3Secure", 0, 0, 0, true, false, "original Kor4 file"},
        {"VyxP refuses secured copies", 3321, "Kor4Secure", 0, 0, 0, true, false, "original VyxP file"},
        {"VyxP reads revision 1006", 3321, "VYXP.DLL", 1006, 0, 0, false, true, nullptr},
        {"Xol4 refuses its secured copy", 3303, "Xol4Secure", 0, 0, 0, true, false, "(non-secure) Xol-Vireo"},
        {"Xol4 refuses revision 1006", 3303, "XOL3.DLL", 1006, 0, 0, true, false, "beta version"},
        {"Xol4 refuses another registry type", 3303, "XOL3.DLL", 0, 0, 3, true, false, "not created by this software"},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Made source(c.kind);
        ASSERT_TRUE(source->OnNewDocument());
        // The registry's values go into the file as a save writes them.
        ASSERT_EQ(source->GetCoRegistry().Encode(), S_OK);
        const std::string rest = File("rest.bin");
        WriteAll(rest, RegistryBytes(source->GetRegistry()));
        std::string json = HeaderJson(*source.doc, c.name);
        // Replaces a plain number from its quoted key up to the next comma or brace, so
        // "revision":1007 becomes "revision":1005 and the rest stays. The key has to be present,
        // and a list such as flags would be cut at its first comma.
        auto replace = [&json](const std::string& key, int value) {
            const size_t at = json.find("\"" + key + "\":");
            const size_t end = json.find_first_of(",}", at);
            json.replace(at, end - at, "\"" + key + "\":" + std::to_string(value));
        };
        if (c.revision) replace("revision", c.revision);
        if (c.moduleRev) replace("module_rev", c.moduleRev);
        if (c.type) replace("type", c.type);
        // Revision 1006 ends without an address, so the field must be left out altogether; a 0 in
        // its place would still add bytes before the registry.
        if (!c.withAddress) json.replace(json.find(",\"address\""), std::string::npos, "}");
        const std::string path = File("case" + std::string(Row(c.kind)->filterExt));
        ScriptProject(json, path, rest);

        Made doc(c.kind);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_EQ(doc->OnOpenDocument(path.c_str()) != 0, c.opens);
        bool shown = false;
        // A refusal may show more than one box, so the expected text is looked for in all of them.
        // A case without a text has to open without any box.
        for (const auto& b : boxes.Shown())
            if (c.boxText && b.text.find(c.boxText) != std::string::npos) shown = true;
        if (c.boxText) { EXPECT_TRUE(shown) << c.boxText; }
        else { EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text; }
    }
}

// A project of every binary family keeps, through File > Save and a new
// open, every value that travels with it: each is edited first, and the
// whole registry is compared after the reopening.
TEST_F(FamilyDocTest, ABinaryProjectKeepsEveryValueThroughSaveAndOpen) {
    for (UINT kind : {3290u, 3296u, 3303u, 3321u}) {
        SCOPED_TRACE(kind);
        Made made(kind);
        ASSERT_TRUE(made->OnNewDocument());
        CoRegistry& reg = made->GetCoRegistry();
        // The program gives the project something to carry besides its parameter values, so that
        // the reopening can check both kinds of content.
        ASSERT_EQ(reg._CreateProgramInstances(0x500A, 1), S_OK);
        TqlVariant cycle("Cycle");
        ASSERT_EQ(reg.SetAttribute("Program.0.Name", ATTR_cvxValue, cycle), S_OK);
        // A custom motor's data edited out of range is reported when the
        // motor files are read again; nothing else may be.
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        // A jog's select lines, an e-mail and an explicit message with their
        // texts, which a new project lacks.
        EXPECT_GT(wholetransfer::MakeNestedInstances(reg), 0);
        EXPECT_GT(wholetransfer::MakeByteArrayTextInstances(reg), 0);
        const int edited = wholetransfer::EditEveryTravellingValue(reg);
        // The lower limits here and below keep the test from passing on nothing: if the helper
        // edited hardly a value, an empty list of losses would prove little.
        EXPECT_GT(edited, 200);
        Made fresh(kind);
        ASSERT_TRUE(fresh->OnNewDocument());
        // Comparing with an untouched new document shows that the edits really differ from the
        // values a new project starts with. A value equal to its default would look kept even if
        // the file had dropped it.
        const size_t changed = wholetransfer::AllDifferences(reg, fresh->GetCoRegistry()).size();
        EXPECT_GT(changed, 200u);

        const std::string path = File("kept" + std::string(Row(kind)->filterExt));
        ASSERT_TRUE(made->DoSave(path.c_str()));
        Made reopened(kind);
        ASSERT_TRUE(reopened->OnOpenDocument(path.c_str()));
        // The saved registry holds its programs packed; the values compare.
        std::vector<std::string> lost = wholetransfer::AllDifferences(reg, reopened->GetCoRegistry());
        std::string text;
        for (const std::string& l : lost) text += l + "\n";
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << changed << " changed values differ:\n" << text;
        TqlVariant name;
        ASSERT_EQ(reopened->GetCoRegistry().GetAttribute("Program.0.Name", ATTR_cvxValue, name), S_OK);
        // The name comes back filled up with blanks, so only the five letters and the first blank
        // are compared.
        EXPECT_EQ(name.GetText().substr(0, 6), "Cycle ");
        for (const auto& b : boxes.Shown())
            EXPECT_TRUE(b.text.find(".ddf file has a parameter value") != std::string::npos ||
                        b.text.find("RkInitialize.ini") != std::string::npos)
                << b.text;
    }
}

// A project written before the values were kept holds its programs only:
// it opens with them, and the user hears that its values were not stored.
TEST_F(FamilyDocTest, AProjectOfProgramsOnlyOpensAndSaysItsValuesWereNotStored) {
    for (UINT kind : {3290u, 3296u, 3303u}) {
        SCOPED_TRACE(kind);
        Made source(kind);
        ASSERT_TRUE(source->OnNewDocument());
        CoRegistry& reg = source->GetCoRegistry();
        ASSERT_EQ(reg._CreateProgramInstances(0x500A, 1), S_OK);
        TqlVariant cycle("Cycle");
        ASSERT_EQ(reg.SetAttribute("Program.0.Name", ATTR_cvxValue, cycle), S_OK);
        // The earlier writer: the program objects as they stand, without the
        // system programs of the parameter objects.
        const std::string rest = File("old.bin");
        // No Encode runs before the registry is archived, unlike in the other tests that build a
        // file by hand. That is the point of this case: the file then lacks the values, and
        // opening it has to say so.
        WriteAll(rest, RegistryBytes(source->GetRegistry()));
        const std::string path = File("old" + std::string(Row(kind)->filterExt));
        ScriptProject(HeaderJson(*source.doc, FamilyName(kind)), path, rest);

        Made doc(kind);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
        // Exactly one box is allowed, so a second message about the same project would fail here
        // too.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown().front().text.find("parameter values were not stored"), std::string::npos)
            << boxes.Shown().front().text;
        TqlVariant name;
        ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Program.0.Name", ATTR_cvxValue, name), S_OK);
        EXPECT_EQ(name.GetText().substr(0, 6), "Cycle ");
    }
}

TEST_F(FamilyDocTest, ModuleRevisionEightCarriesTheDeviceNetChoiceInItsFirstFlag) {
    auto reg = std::make_unique<CoRegistry>();
    // The registry is created directly, because a document would bring a module revision of its
    // own and this test needs revision 8.
    ASSERT_TRUE(SUCCEEDED(reg->Create(static_cast<RegTypeEnum>(2), static_cast<RevEnum>(8))));
    ASSERT_EQ(reg->Encode(), S_OK);  // its values go into the file, as a save writes them
    const std::string rest = File("rev8.bin");
    WriteAll(rest, RegistryBytes(reg->GetRegistryInterface()));
    const std::string path = File("rev8.Kor3");
    // The header is spelled out because no document exists to read it from. Revision 8 reaches the
    // first flag limit but not the next one at 16, so the list holds a single flag.
    ScriptProject(R"({"name":"KOR3.DLL","revision":1007,"version":"x","code":66821,"drive_rev":0,"module_rev":8,"type":1,"flags":[1],"address":3})",
                  path, rest);
    Made doc(3290);
    ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
    EXPECT_EQ(doc->GetRegistryType(), 2);
    EXPECT_TRUE(doc->GetDeviceNetAvailable());
    CDWordArray addresses;
    ASSERT_TRUE(doc->_GetAddresses(addresses));
    EXPECT_EQ(addresses.front(), 3u);
}

TEST_F(FamilyDocTest, SecuredCopyIsOpenedOnlyInSecureModeAndTheSaveRestoresTheDocumentOnEveryPath) {
    Made made(3290);
    ASSERT_TRUE(made->OnNewDocument());
    const std::string path = File("author.Kor3");
    // Asks the next save to write a secured copy beside the normal project, under the same path
    // with an s added. It is set again further down before the second secured save.
    made->SetSaveSecure(TRUE);
    ASSERT_TRUE(made->DoSave(path.c_str()));
    const std::string secured = ReadAll(path + "s");
    ASSERT_GE(secured.size(), 11u);
    // The name is stored behind a byte with its length: 0x0A is 10, the number of letters in
    // Kor3Secure, which makes 11 bytes in all.
    EXPECT_EQ(secured.substr(0, 11), std::string("\x0A") + "Kor3Secure");
    TqlVariant prevent;
    ASSERT_EQ(made->GetRegistry()->GetAttribute("ProductRevInfo.PreventUpload", ATTR_cvxValue, prevent), S_OK);
    // The copy carries the upload lock as 1, as the secure opening below shows, but the open
    // document must be back at 0 after the save. Otherwise the author's own project would stay
    // locked.
    EXPECT_EQ(static_cast<int>(prevent), 0);
    EXPECT_FALSE(made->IsInSecureMode());

    // A copy that cannot be written leaves the document as it was too.
    const std::string blocked = File("blocked.Kor3");
    // A directory under the copy's name makes writing the copy fail while the normal project can
    // still be saved. DoSave therefore returns true, and one box reports the copy.
    std::filesystem::create_directory(blocked + "s");
    made->SetSaveSecure(TRUE);
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_TRUE(made->DoSave(blocked.c_str()));
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    std::filesystem::remove(blocked + "s");
    EXPECT_FALSE(made->IsInSecureMode());
    ASSERT_EQ(made->GetRegistry()->GetAttribute("ProductRevInfo.PreventUpload", ATTR_cvxValue, prevent), S_OK);
    EXPECT_EQ(static_cast<int>(prevent), 0);

    // File > Open refuses the secured copy; the secure download reads it,
    // with its upload lock.
    Made plain(3290);
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_FALSE(plain->OnOpenDocument((path + "s").c_str()));
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_NE(boxes.Shown().front().text.find("protected by the author"), std::string::npos);
    }
    Made secure(3290);
    // Secure mode has to be set before the opening, because it decides whether the secured header
    // is accepted. A new document is used so that the refusal above leaves no trace in the result.
    secure->SetSecureMode(TRUE, static_cast<RegTypeEnum>(1));
    ASSERT_TRUE(secure->OnOpenDocument((path + "s").c_str()));
    ASSERT_EQ(secure->GetRegistry()->GetAttribute("ProductRevInfo.PreventUpload", ATTR_cvxValue, prevent), S_OK);
    EXPECT_EQ(static_cast<int>(prevent), 1);
    // In secure mode a project of another family is refused.
    const std::string other = File("other.Kor4");
    Made kor4(3296);
    ASSERT_TRUE(kor4->OnNewDocument());
    ASSERT_TRUE(kor4->DoSave(other.c_str()));
    Made secure2(3290);
    secure2->SetSecureMode(TRUE, static_cast<RegTypeEnum>(1));
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_FALSE(secure2->OnOpenDocument(other.c_str()));
}

TEST_F(FamilyDocTest, ModuleFamiliesListCheckAndNameTheirDevices) {
    std::vector<std::unique_ptr<DevInfo>> list;
    Kor3Doc::GetSupportedDevs(&list);
    // The positions matter: entry 0 has option 5 and entry 8 has option 10, and the Kor4 list has
    // 11 at the same place.
    ASSERT_EQ(list.size(), 16u);
    EXPECT_EQ(list[0]->GetOption1ID(), 5);
    EXPECT_EQ(list[8]->GetOption1ID(), 10);
    EXPECT_EQ(list[3]->GetProductSubGroup(), 3);
    EXPECT_EQ(list[3]->GetProductID(), 11);
    // The setting cuts the Kor3 list from 16 to 8 devices. It stays in force for the rest of the
    // test, so the Kor4 list of 16 checked next shows that it does not reach that family.
    WritePrivateProfileString("General", "M31", "1", IniPath().c_str());
    list.clear();
    Kor3Doc::GetSupportedDevs(&list);
    EXPECT_EQ(list.size(), 8u);
    list.clear();
    Kor4Doc::GetSupportedDevs(&list);
    EXPECT_EQ(list.size(), 16u);
    EXPECT_EQ(list[8]->GetOption1ID(), 11);

    struct Case {
        UINT kind;
        WORD subgroup, product, option1, option2;
        bool supported;
    };
    // The second option tells neighbouring templates apart. Product 2 with option 5 belongs to
    // 3290 when the second option is 0 and to 3301 when it is 2, and each refuses the other's
    // device; 0x10 is accepted by 3290 just as 0 is.
    const Case cases[] = {
        {3290, 1, 2, 5, 0, true},       {3290, 1, 2, 5, 2, false},    {3290, 1, 2, 5, 0x10, true},
        {3301, 1, 2, 5, 2, true},       {3301, 1, 2, 5, 0, false},    {3298, 3, 15, 5, 4, true},
        {3305, 3, 11, 10, 0, true},     {3305, 1, 1, 5, 0x10, true},  {3290, 3, 11, 10, 0, false},
        {3290, 2, 1, 5, 0, false},      {3290, 3, 16, 5, 0, false},   {3296, 1, 1, 6, 0, true},
        {3296, 1, 1, 5, 0, false},      {3306, 1, 1, 11, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.product << " " << c.option1 << " " << c.option2);
        Made made(c.kind);
        EXPECT_EQ(made->IsSupportedDev(DevInfo(1, c.subgroup, c.product, c.option1, c.option2, 0)) != 0, c.supported);
    }

    Made kor3(3290), kor4(3296);
    EXPECT_EQ(kor3->GetRegistryType(0x16, 7), 8);
    EXPECT_EQ(kor3->GetRegistryType(2, 2), 1);
    EXPECT_EQ(kor4->GetRegistryType(6, 3), 6);
    // Both documents get the same registry type in secure mode and still answer differently, 0 for
    // Kor3 and 6 for Kor4.
    kor3->SetSecureMode(TRUE, static_cast<RegTypeEnum>(3));
    kor4->SetSecureMode(TRUE, static_cast<RegTypeEnum>(3));
    EXPECT_EQ(kor3->GetOption1ID(), 0);
    EXPECT_EQ(kor4->GetOption1ID(), 6);
    kor3->SetSecureMode(FALSE, REG_INVALID);
    // The title keeps only the file name of the path, in brackets behind the family's text:
    // /projects/axis.kor3 becomes [axis.kor3].
    kor3->SetTitle("/projects/axis.kor3");
    EXPECT_EQ(kor3->GetTitle(), LoadMessageString(14437) + "    [axis.kor3]");
}

TEST_F(FamilyDocTest, ProgrammableFamiliesCheckDevicesByTemplateAndPid) {
    struct Case {
        UINT kind;
        WORD subgroup, product, option1, option2;
        bool supported;
    };
    // The cases sit on the borders between templates. Second options 0, 2 and 4 belong to 3321,
    // 3322 and 3325; product 9 goes to 3326, 10 and 18 to 3327, and 19 as well as 0 to 3303.
    const Case cases[] = {
        {3321, 5, 1, 6, 0, true},  {3321, 5, 1, 6, 2, false}, {3321, 5, 1, 6, 4, false}, {3322, 5, 5, 6, 2, true},
        {3322, 5, 5, 6, 0, false}, {3325, 5, 3, 6, 4, true},  {3321, 5, 6, 6, 0, false}, {3303, 4, 5, 9, 0, false},
        {3303, 4, 19, 9, 0, true}, {3303, 4, 0, 9, 0, true},  {3303, 4, 19, 5, 0, false}, {3326, 4, 9, 9, 0, true},
        {3326, 4, 10, 9, 0, false}, {3327, 4, 10, 9, 0, true}, {3327, 4, 18, 9, 0, true},  {3327, 4, 19, 9, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.product << " " << c.option2);
        Made made(c.kind);
        EXPECT_EQ(made->IsSupportedDev(DevInfo(1, c.subgroup, c.product, c.option1, c.option2, 0)) != 0, c.supported);
    }
    Made vyx(3321);
    EXPECT_EQ(vyx->GetRegistryType(6, 3), 20);
    EXPECT_EQ(vyx->GetRegistryType(2, 1), 17);
    vyx->SetSecureMode(TRUE, static_cast<RegTypeEnum>(8));
    // In secure mode with this type the options 10 and 5 both pass. Once the mode is switched off,
    // 10 must be refused again and 6 accepted, so nothing of the secure type may linger.
    EXPECT_TRUE(vyx->TestOption1ID(10));
    EXPECT_TRUE(vyx->TestOption1ID(5));
    vyx->SetSecureMode(FALSE, REG_INVALID);
    EXPECT_FALSE(vyx->TestOption1ID(10));
    EXPECT_TRUE(vyx->TestOption1ID(6));

    std::vector<std::unique_ptr<DevInfo>> list;
    VyxProgDoc::GetSupportedDevs(&list);
    EXPECT_EQ(list.size(), 5u);
    std::vector<std::unique_ptr<DevInfo>> rk, xb, xz;
    Xol4Doc::GetSupportedDevs(&rk);
    Xol4Doc::GetSupportedDevs_PELLOR_B(&xb);
    Xol4Doc::GetSupportedDevs_PELLOR_VRZ(&xz);
    // The loops below would pass on an empty list without checking anything, so this list must
    // hold at least one device first.
    ASSERT_FALSE(rk.empty());
    for (auto& d : rk) EXPECT_TRUE(d->GetProductID() > 18 || d->GetProductID() == 0);
    for (auto& d : xb) EXPECT_TRUE(d->GetProductID() >= 1 && d->GetProductID() <= 9);
    for (auto& d : xz) EXPECT_TRUE(d->GetProductID() >= 10 && d->GetProductID() <= 18);
    // Written only after the full lists were taken. Together the two settings empty the first and
    // the third list, while the second must keep the size it had before.
    WritePrivateProfileString("General", "M71", "1", IniPath().c_str());
    WritePrivateProfileString("General", "M53", "1", IniPath().c_str());
    std::vector<std::unique_ptr<DevInfo>> none, stillB, noneRk;
    Xol4Doc::GetSupportedDevs_PELLOR_VRZ(&none);
    Xol4Doc::GetSupportedDevs_PELLOR_B(&stillB);
    Xol4Doc::GetSupportedDevs(&noneRk);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(noneRk.empty());
    EXPECT_EQ(stillB.size(), xb.size());

    // Without an identity there are no revisions, and that is no success.
    Made xol(3303);
    // Both start at 7 so that the zeros checked afterwards must have been written by the call,
    // even though it fails.
    WORD base = 7, option = 7;
    EXPECT_FALSE(dynamic_cast<Xol4Doc&>(*xol.doc).GetDeviceRevision(base, option, CDWordArray{1}));
    EXPECT_EQ(base, 0);
    EXPECT_EQ(option, 0);
    // Nor without an address to ask.
    base = option = 7;
    EXPECT_FALSE(dynamic_cast<Xol4Doc&>(*xol.doc).GetDeviceRevision(base, option, CDWordArray{}));
    EXPECT_EQ(base, 0);
    EXPECT_EQ(option, 0);
    Made pellor(3326);
    pellor->SetTitle("");
    EXPECT_EQ(pellor->GetTitle(), LoadMessageString(14643) + " ");
}

// Going online over a serial path first asks whether the communications
// server holds another port: the user is told which, nothing is opened and
// the project stays offline.
TEST_F(FamilyDocTest, GoingOnlineOverAPortTheCommsServerHoldsForAnotherIsRefused) {
    Made made(3321);
    auto* vyx = dynamic_cast<CmpFamilyDoc*>(made.doc.get());
    ASSERT_NE(vyx, nullptr);
    ASSERT_TRUE(vyx->OnNewDocument());
    ASSERT_TRUE(vyx->_SetAddress(1));
    // The server is recorded as holding port 3 while the document is set to serial port 1, and
    // this mismatch is what the reconnect has to notice.
    WritePrivateProfileString("Commhub", "ActivePort", "3", IniPath().c_str());
    vyx->SetPathState(CmpFamilyDoc::EIP_PATH_USE_SERIAL);
    vyx->SetSerialPort(1);
    std::vector<std::string> shown;
    // The fixture's answerer would count this box as a failure, so the test collects the texts
    // itself. It puts the former answerer back right after the action, because the lambda refers
    // to the local list.
    const plat::MessageBoxAnswerer previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    vyx->ReconnectAction();
    plat::SetMessageBoxAnswerer(previous);
    EXPECT_EQ(shown, std::vector<std::string>{"The communications package for this device is active for COM3"});
    EXPECT_FALSE(vyx->IsConnected());
    // A null value removes the key from the settings file.
    WritePrivateProfileString("Commhub", "ActivePort", nullptr, IniPath().c_str());
}

TEST(Xol4Currents, PeakIsSevenQuartersCutOffAndNeverOverflows) {
    // 1001 * 7 / 4 is 1751.75 and is cut to 1751. 37449 gives 65535.75, cut to 65535, the largest
    // WORD; 37450 would give 65537 and is held at 65535 instead of wrapping round to a small
    // current.
    const std::pair<WORD, WORD> cases[] = {{1000, 1750}, {1001, 1751}, {0, 0}, {37449, 65535}, {37450, 65535}, {65535, 65535}};
    for (auto [continuous, peak] : cases) EXPECT_EQ(Xol4Doc::PeakCurrent(continuous), peak) << continuous;
}

}  // namespace

namespace {

// The command is sent to the target document, which then reads a project of the source kind.
struct ImportCase {
    UINT target;
    UINT command;
    UINT source;
};

std::string Snapshot(IRegistry* reg) { return RegistryBytes(reg); }

// Each pair of kinds goes through three rounds on one target: a cancelled choice, an unreadable
// file and a good project. The first two must leave the target as it was, so the third starts from
// a known state.
TEST_F(FamilyDocTest, ImportsChangeNothingWhenCancelledOrUnreadAndMarkTheDocumentModifiedWhenMade) {
    const ImportCase cases[] = {
        {3290, KorModuleDoc::ID_FILE_IMPORT_KOR4, 3296},   {3296, KorModuleDoc::ID_FILE_IMPORT_KOR3_KOR4, 3290},
        {3290, KorModuleDoc::ID_FILE_IMPORT_VYXP, 3321},   {3321, CmpFamilyDoc::ID_FILE_IMPORT_KOR3, 3290},
        {3321, CmpFamilyDoc::ID_FILE_IMPORT_XOL4, 3303},   {3303, CmpFamilyDoc::ID_FILE_IMPORT_VYXP, 3321},
        {3326, CmpFamilyDoc::ID_FILE_IMPORT_PELLOR_VRZ, 3327},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " <- " << c.source);
        // The source project: a jog edited, at a drive address of its own.
        Made source(c.source);
        ASSERT_TRUE(source->OnNewDocument());
        TqlVariant jogName("Imported"), jogVelocity(4321);
        ASSERT_EQ(source->GetRegistry()->SetAttribute("Jog.1.Name", ATTR_cvxValue, jogName), S_OK);
        ASSERT_EQ(source->GetRegistry()->SetAttribute("Jog.1.Vel", ATTR_cvxValue, jogVelocity), S_OK);
        // The source gets address 7 and the target 3, so the final check can tell whether the
        // import wrongly brought the source's address along.
        ASSERT_TRUE(source->_SetAddress(7));
        TqlVariant sourceDriveType;
        ASSERT_EQ(source->GetRegistry()->GetAttribute("MotorAxis.DriveType", ATTR_cvxValue, sourceDriveType), S_OK);
        const std::string sourcePath = File("source" + std::string(Row(c.source)->filterExt));
        ASSERT_TRUE(source->DoSave(sourcePath.c_str()));

        Made target(c.target);
        ASSERT_TRUE(target->OnNewDocument());
        ASSERT_TRUE(target->_SetAddress(3));
        TqlVariant motor, driveType;
        ASSERT_EQ(target->GetRegistry()->GetAttribute("MotorAxis.MotorType", ATTR_cvxValue, motor), S_OK);
        ASSERT_EQ(target->GetRegistry()->GetAttribute("MotorAxis.DriveType", ATTR_cvxValue, driveType), S_OK);
        // Taken after the target's address is set, so that this change belongs to the state that a
        // failed import must preserve.
        const std::string before = Snapshot(target->GetRegistry());
        const HRESULT targetModified = target->GetRegistry()->IsTargetModified();

        // Cancelled, and a source that does not load: nothing changes.
        std::string answer;
        // The lambda returns answer by reference to the variable, so one chooser serves the three
        // rounds: empty means cancelled, then the broken file, then the good project.
        RegistryFamilyDoc::SetImportFileChooser([&](const std::string&, const std::string&) { return answer; });
        {
            plat::ScopedMessageBoxAnswer boxes(IDOK);
            // A cancelled import still counts as a handled command, so true is expected although
            // nothing was read.
            EXPECT_TRUE(target->OnCmdMsg(c.command, nullptr));
            EXPECT_TRUE(boxes.Shown().empty());
            answer = File("broken" + std::string(Row(c.source)->filterExt));
            WriteAll(answer, "not a project");
            EXPECT_TRUE(target->OnCmdMsg(c.command, nullptr));

            // One failure, one box: the one that names the file not read.
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_NE(boxes.Shown()[0].text.find(answer), std::string::npos) << boxes.Shown()[0].text;
        }
        EXPECT_FALSE(target->IsModified());
        EXPECT_EQ(target->GetRegistry()->IsTargetModified(), targetModified);
        EXPECT_TRUE(Snapshot(target->GetRegistry()) == before);
        // The mark for a running import must be cleared on the failing path too, not just after a
        // successful one.
        EXPECT_FALSE(target->IsImportInProgress());

        answer = sourcePath;
        // The scoped answerer has ended by now and the fixture's strict one is back, so an
        // unexpected box during a good import fails the test.
        EXPECT_TRUE(target->OnCmdMsg(c.command, nullptr));
        EXPECT_TRUE(target->IsModified());
        EXPECT_NE(target->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_FALSE(target->IsImportInProgress());
        TqlVariant after;
        ASSERT_EQ(target->GetRegistry()->GetAttribute("MotorAxis.MotorType", ATTR_cvxValue, after), S_OK);
        // The module families keep their motor whatever the source held.
        if (dynamic_cast<KorModuleDoc*>(target.doc.get())) { EXPECT_EQ(static_cast<long>(after), static_cast<long>(motor)); }
        EXPECT_EQ(target->GetRegistryType(), Row(c.target)->regType);
        // The source's settings arrive; the project stays for its own drive,
        // at its own address (a Kor-4 project takes over the drive type of
        // a Kor-3 or Kor-4 project, whose drives are its own).
        TqlVariant name, velocity, driveTypeAfter;
        ASSERT_EQ(target->GetRegistry()->GetAttribute("Jog.1.Name", ATTR_cvxValue, name), S_OK);
        // Cuts the blanks that fill up the name: the last other character of Imported is at index
        // 7, so 8 characters are kept. A name of blanks alone would give an empty text.
        EXPECT_EQ(name.GetText().substr(0, name.GetText().find_last_not_of(' ') + 1), "Imported");
        ASSERT_EQ(target->GetRegistry()->GetAttribute("Jog.1.Vel", ATTR_cvxValue, velocity), S_OK);
        EXPECT_EQ(static_cast<long>(velocity), 4321);
        ASSERT_EQ(target->GetRegistry()->GetAttribute("MotorAxis.DriveType", ATTR_cvxValue, driveTypeAfter), S_OK);
        // True for just one pair of the table, the Kor3 project imported into a Kor4 document. In
        // the other pairs the target has to keep its own drive type.
        const bool takesDriveType = c.command == KorModuleDoc::ID_FILE_IMPORT_KOR3_KOR4 && c.target == 3296;
        EXPECT_EQ(static_cast<long>(driveTypeAfter), static_cast<long>(takesDriveType ? sourceDriveType : driveType));
        // Guards the comparison above, which would also hold if both drive types were simply 0.
        EXPECT_NE(static_cast<long>(driveTypeAfter), 0);
        CDWordArray addresses;
        ASSERT_TRUE(target->_GetAddresses(addresses));
        ASSERT_FALSE(addresses.empty());
        EXPECT_EQ(addresses.front(), 3u);
    }
}

TEST_F(FamilyDocTest, PellorXzProjectImportedIntoPellorXbPutsTheMotionModuleInSlotOne) {
    Made source(3327);
    ASSERT_TRUE(source->OnNewDocument());
    const std::string path = File("xz.VROE");
    ASSERT_TRUE(source->DoSave(path.c_str()));
    Made target(3326);
    ASSERT_TRUE(target->OnNewDocument());
    RegistryFamilyDoc::SetImportFileChooser([&](const std::string&, const std::string&) { return path; });
    ASSERT_TRUE(target->OnCmdMsg(CmpFamilyDoc::ID_FILE_IMPORT_PELLOR_VRZ, nullptr));
    // Both start at 0, which is neither of the expected types, so a slot the query left alone
    // could not pass.
    EnumXol4SlotType one = static_cast<EnumXol4SlotType>(0), three = static_cast<EnumXol4SlotType>(0);
    ASSERT_EQ(target->GetRegistry()->GetXol4SlotType(1, one), S_OK);
    ASSERT_EQ(target->GetRegistry()->GetXol4SlotType(3, three), S_OK);
    // The types are checked as plain numbers: after the import slot 1 must hold type 2 and slot 3
    // type 1.
    EXPECT_EQ(static_cast<int>(one), 2);
    EXPECT_EQ(static_cast<int>(three), 1);
}

}  // namespace

