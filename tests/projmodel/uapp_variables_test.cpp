// The variable dictionary over a small registry: its error model, tree
// icons and drag texts, the validity rules of programs, and the help and
// CSV texts (the CSV rows read back by Python's csv module).
#include "projmodel/CUApp.h"
#include "projmodel/ZentarPrgVariables.h"
#include "projmodel/ZentarVariables.h"
#include "tests/corelib/FakeRegistry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

// The variables interface with node kinds, commands, write access and
// drag texts beside the attributes the shared fake serves.
class Vars : public FakeVariables {
public:
    // A handle without an entry in kinds fails, so a test can ask for a handle that was never set
    // up, such as 77 in the icon test.
    HRESULT GetVarHandleNodeType(int handle, RegistryTypeEnum& type) override {
        auto it = kinds.find(handle);
        if (it == kinds.end()) return E_FAIL;
        type = static_cast<RegistryTypeEnum>(it->second);
        return S_OK;
    }
    // The refusal is S_FALSE, which is a success code in COM, so callers must compare with S_OK.
    // The text left in error is what the dictionary hands on as its own message.
    HRESULT IsWriteable(int handle) override {
        if (writable.count(handle)) return S_OK;
        error = "The destination variable is Read Only.";
        return S_FALSE;
    }
    HRESULT IsVariableCommand(int handle) override { return commands.count(handle) ? S_OK : S_FALSE; }
    HRESULT GetDragString(int handle, std::string& text) override {
        text = "Drag" + std::to_string(handle);
        return S_OK;
    }
    // Three outcomes are kept apart: true is S_OK, false is S_FALSE and any other text fails. The
    // dictionary turns them into 1, 0 and -1.
    HRESULT GetBoolean(const char* text, int) override {
        const std::string t = text;
        if (t == "TRUE") return S_OK;
        if (t == "FALSE") return S_FALSE;
        return E_FAIL;
    }
    // Declaring the text overload below would hide this one for calls on Vars itself, so it is
    // repeated here and forwarded.
    HRESULT GetVarHandle(const RegistryIdType* address, int& handle) override {
        return FakeVariables::GetVarHandle(address, handle);
    }
    // The call succeeds although nothing was found, so the dictionary has to look at the handle as
    // well as the result to answer -1.
    HRESULT GetVarHandle(const char*, int, int& handle) override {
        handle = 0;  // a name the registry resolves to no variable
        return S_OK;
    }
    // Node kind by handle, filled by Dictionary::Var and cast to RegistryTypeEnum on request.
    std::map<int, int> kinds;
    std::set<int> writable;
    std::set<int> commands;
};

// A registry in which only the listed instances exist.
class Registry : public FakeRegistry {
public:
    // The check uses the object id, the first id of the template, together with the full 16-bit
    // instance number, so instances 3 and 259 of one object are separate entries.
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) override {
        if (!instances.count({templ[0], instance})) return E_FAIL;
        return FakeRegistry::ConvertInstance(templ, out, instance);
    }
    // The reference is counted before the pointer is handed out, by the COM rule that the receiver
    // releases what it gets. The object itself is a member of the registry.
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        vars.AddRef();
        *out = &vars;
        return S_OK;
    }
    // Pairs of object id and instance number, for example {0x500A, 3} for program 3.
    std::set<std::pair<RegistryIdType, unsigned short>> instances;
    Vars vars;
};

// Fixture that joins a fake registry, the application object and the dictionary under test. Tests
// first describe variables through Var and registry nodes through reg.Add, then ask the
// dictionary, which reaches both through the application.
class Dictionary : public ::testing::Test {
protected:
    // The application must know the registry before the dictionary is set up from it. A failed
    // ASSERT here makes gtest skip the test body, so no test runs on a dictionary without an
    // interface. The text "Axis 1" returns as the third column of the CSV rows.
    void SetUp() override {
        reg.Add(Addr({0x5006, 0x2001})).attrs[ATTR_cvxValue] = "Axis 1";
        app.Initialize(&reg, nullptr, nullptr, nullptr);
        ASSERT_EQ(dict.SetupZentarVariables(&app), 1);
    }
    // Registers a variable under an address made from its handle: handle 9 becomes 0x5001, 0x2009.
    // A type of 0 leaves the data type attribute out altogether, which is how objects, instances
    // and programs are described. The reference returned lets the test add further attributes.
    FakeVariables::Var& Var(int handle, int kind, int type) {
        reg.vars.kinds[handle] = kind;
        auto& v = reg.vars.vars[handle];
        v.address = Addr({0x5001, static_cast<RegistryIdType>(0x2000 + handle)});
        if (type) v.attrs[ATTR_AtomicDataType] = type;
        return v;
    }
    FakeUnits units;  // outlives the registry that refers to it
    Registry reg;
    CUApp app;
    // Declared last and therefore destroyed first, while the application and the registry it was
    // set up from still exist.
    ZentarVariables dict;
};

// The dictionary is never set up here, so each call has to fail in its own convention: -1 for
// handles and booleans, 0 for yes or no questions, E_FAIL for the walk.
TEST(DictionaryNoInterface, EveryOperationFailsWithTheSetupText) {
    ZentarVariables dict;
    EXPECT_EQ(dict.GetVarHandle("Axis.Speed", 10), -1);
    EXPECT_EQ(dict.GetErrorMessage(), "Internal Error: No m_pIZentarVariables Interface.");
    RegistryTypeEnum kind;
    EXPECT_EQ(dict.GetVarHandleNodeType(5, kind), 0);
    EXPECT_EQ(dict.GetBoolean("TRUE", 4), -1);
    EXPECT_EQ(dict.IsValidRange(5, Kor3FLOAT{1, 0}), 0);
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{1, 0}), 0);
    int handle = 7, level = 0;
    EXPECT_EQ(dict.GetFirstVarHandle(handle, level, nullptr, 0, 0, 0), E_FAIL);
    std::string row;
    EXPECT_EQ(dict.GetVarHandleCSVString(5, "", 40001, row, 1), 0);
    EXPECT_EQ(dict.GetErrorMessage(), "Internal Error: No m_pIZentarVariables Interface.");
    // Setup without an application is refused with 0.
    EXPECT_EQ(dict.SetupZentarVariables(nullptr), 0);
}

TEST_F(Dictionary, HandlesNamesAndBooleans) {
    Var(0, 4, 1);  // the registry answers handle 0 for this address
    EXPECT_EQ(dict.GetVarHandle(Addr({0x5001, 0x2000}).data()), -1);
    EXPECT_EQ(dict.GetVarHandle("Nothing", 7), -1);
    Var(9, 4, 1);
    // Var placed handle 9 at 0x2000 + 9, so the address leads back to it.
    EXPECT_EQ(dict.GetVarHandle(Addr({0x5001, 0x2009}).data()), 9);
    EXPECT_EQ(dict.GetBoolean("TRUE", 4), 1);
    EXPECT_EQ(dict.GetBoolean("FALSE", 5), 0);
    EXPECT_EQ(dict.GetBoolean("maybe", 5), -1);
    // Text that is no boolean gives -1 but leaves no message behind, so a caller must go by the
    // return value.
    EXPECT_EQ(dict.GetErrorMessage(), "");
    EXPECT_EQ(ZentarVariables::InValidVarHandle(0), 1);
    EXPECT_EQ(ZentarVariables::InValidVarHandle(-1), 1);
    EXPECT_EQ(ZentarVariables::InValidVarHandle(3), 0);
}

// The icon depends on node kind, data type, write access and, for kind 32, the registry id. The
// drag text depends on whether the handle is a command.
TEST_F(Dictionary, TreeIconsAndDragTexts) {
    Var(1, 4, 7);                  // Boolean, read only
    Var(2, 4, 7);                  // Boolean, writable
    reg.vars.writable.insert(2);
    Var(3, 32, 0).attrs[ATTR_cvxRegId] = 0x500A;  // program object
    Var(4, 1, 11);                 // command
    reg.vars.commands.insert(4);
    Var(5, 256, 0);                // instance
    Var(6, 4, 99);                 // unknown data type
    // Image -1 alone does not mean failure: the instance, handle 5, answers 1 with no icon, while
    // the unknown type, handle 0 and the unregistered handle 77 answer 0.
    struct Case {
        int handle, image, answer;
    } cases[] = {{1, 30, 1}, {2, 29, 1}, {3, 14, 1}, {4, 28, 1}, {5, -1, 1}, {6, -1, 0}, {0, -1, 0}, {77, -1, 0}};
    for (const Case& c : cases) {
        // The start value differs from each expected image, so a call that leaves its output
        // untouched is noticed even where it fails.
        int image = 123;
        EXPECT_EQ(dict.GetTreeIcon(c.handle, image), c.answer) << c.handle;
        EXPECT_EQ(image, c.image) << c.handle;
    }
    std::string text;
    ASSERT_EQ(dict.GetDragString(4, text), 1);
    // Commands get a line break in front so that a dropped command starts on a line of its own;
    // the plain variable below gets none.
    EXPECT_EQ(text, "\nDrag4");
    ASSERT_EQ(dict.GetDragString(1, text), 1);
    EXPECT_EQ(text, "Drag1");
    // A command barred from real-time programs drops its real-time text.
    reg.vars.vars[4].attrs[ATTR_NoServo] = 1;
    reg.vars.vars[4].attrs[ATTR_ServoDragString] = "SrvCmd";
    ASSERT_EQ(dict.GetServoDragString(4, text), 1);
    EXPECT_EQ(text, "\nSrvCmd");
    // No separate cyclic text was set, so the general drag text is used, again with the leading
    // break of a command.
    ASSERT_EQ(dict.GetCyclicDragString(4, text), 1);
    EXPECT_EQ(text, "\nDrag4");
    // ATTR_NoServo bars the command from servo programs only; cyclic programs still accept it.
    EXPECT_EQ(dict.IsServoVariableCommand(4), 0);
    EXPECT_EQ(dict.IsCyclicVariableCommand(4), 1);
}

TEST(DictionaryTypes, DataTypeTexts) {
    EXPECT_EQ(ZentarVariables::GetDataTypeString(20), "ADDRESS");
    // Numbers on either side of the known types give the text "ERROR" instead of failing.
    EXPECT_EQ(ZentarVariables::GetDataTypeString(0), "ERROR");
    EXPECT_EQ(ZentarVariables::GetDataTypeString(22), "ERROR");
    std::string text;
    EXPECT_EQ(ZentarVariables::ConvertDtaTypeEnumtoCString(static_cast<DtaTypeEnum>(3), text), 1);
    EXPECT_EQ(text, "Unsigned 16 bit Integer");
    // An unknown type answers 0 but still overwrites the text, so nothing from the previous call
    // remains.
    EXPECT_EQ(ZentarVariables::ConvertDtaTypeEnumtoCString(static_cast<DtaTypeEnum>(12), text), 0);
    EXPECT_EQ(text, "Internal Error");
    AtomicTypeEnum atomic;
    EXPECT_EQ(ZentarVariables::ConvertDtaTypeEnumTOAtomicTypeEnum(static_cast<DtaTypeEnum>(20), atomic), 1);
    EXPECT_EQ(atomic, 32768);
    // The failing conversion also writes its output: atomic changes from 32768 to 2. Callers have
    // to check the return value, not the result.
    EXPECT_EQ(ZentarVariables::ConvertDtaTypeEnumTOAtomicTypeEnum(static_cast<DtaTypeEnum>(9), atomic), 0);
    EXPECT_EQ(atomic, 2);
}

// A Kor3FLOAT is a mantissa and a count of decimal digits, so {25, 1} is 25 / 10 = 2.5. A number
// is accepted only with no decimal digits and an existing instance.
TEST_F(Dictionary, InstanceNumbersMustBeWholeAndExist) {
    reg.instances = {{0x500A, 3}, {0x5031, 1}};
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{25, 1}), 0);  // 2.5
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{3, 0}), 1);
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{4, 0}), 0);
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{30, 1}), 0);  // 3.0 has decimal digits
    // The same number 1 passes as a capture and fails as a profile, because instances are looked
    // up under the object each check is about.
    EXPECT_EQ(dict.IsValidCapture(Kor3FLOAT{1, 0}), 1);
    EXPECT_EQ(dict.IsValidProfile(Kor3FLOAT{1, 0}), 0);
    // Numbers past the instance byte would name another object's instance.
    reg.instances.insert({0x500A, static_cast<unsigned short>(259)});
    // 259 is 256 + 3, so its low byte names program 3, which exists. Instance 259 is listed too,
    // so the refusal cannot come from the fake registry and must be a range check in the
    // dictionary.
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{259, 0}), 0);
    EXPECT_EQ(dict.IsValidProgram(Kor3FLOAT{-1, 0}), 0);
}

TEST_F(Dictionary, BitAndVariableBlocksStayInsideTheTable) {
    reg.instances = {{0x503F, 10}};
    // The value at 0x2015 is the size of the table, here 32 entries.
    reg.Add(Addr({0x503F, 0x2015})).attrs[ATTR_cvxValue] = 32;
    // The limit lies between these two lines: start 10 with count 21 sums to 31 and passes, while
    // count 22 sums to 32 and is refused.
    EXPECT_EQ(dict.IsValidBitDest(Kor3FLOAT{10, 0}, Kor3FLOAT{21, 0}), 1);
    EXPECT_EQ(dict.IsValidBitDest(Kor3FLOAT{10, 0}, Kor3FLOAT{22, 0}), 0);
    // {15, 1} is 1.5, and a count has to be a whole number just as an instance does.
    EXPECT_EQ(dict.IsValidBitDest(Kor3FLOAT{10, 0}, Kor3FLOAT{15, 1}), 0);
    EXPECT_EQ(dict.IsValidVarDest(Kor3FLOAT{10, 0}, Kor3FLOAT{1, 0}), 0);  // no such variable instance
    // A count that would wrap a 16-bit sum, and a negative one, reach past the table.
    EXPECT_EQ(dict.IsValidBitDest(Kor3FLOAT{10, 0}, Kor3FLOAT{65530, 0}), 0);
    EXPECT_EQ(dict.IsValidBitDest(Kor3FLOAT{10, 0}, Kor3FLOAT{-5, 0}), 0);
    // Variable blocks have their own object, 0x5032, so they need an instance and a table size
    // apart from those of the bits.
    reg.instances.insert({0x5032, 10});
    reg.Add(Addr({0x5032, 0x2015})).attrs[ATTR_cvxValue] = 32;
    EXPECT_EQ(dict.IsValidVarDest(Kor3FLOAT{10, 0}, Kor3FLOAT{21, 0}), 1);
    // 65541 cut to 16 bits is 5, and 10 + 5 would fit, so the count has to be judged before it is
    // narrowed.
    EXPECT_EQ(dict.IsValidVarDest(Kor3FLOAT{10, 0}, Kor3FLOAT{65536 + 5, 0}), 0);
    EXPECT_EQ(dict.IsValidVarDest(Kor3FLOAT{10, 0}, Kor3FLOAT{-1, 0}), 0);
}

TEST_F(Dictionary, RangeAndResolution) {
    auto& v = Var(1, 4, 1);
    // Limits are stored in units of the last digit. With two digits the maximum of 200 means 2.00,
    // and a number is scaled the same way before it is compared: {15, 1} becomes 150, {2, 0}
    // becomes 200.
    v.attrs[ATTR_LSBDigits] = 2;
    v.attrs[ATTR_Min] = 0;
    v.attrs[ATTR_Max] = 200;
    struct Case {
        Kor3FLOAT n;
        // Both limits are inclusive: 2.00 and 0 pass, while 2.01 and -0.01 fail.
        int valid;
    } cases[] = {{{15, 1}, 1}, {{201, 2}, 0}, {{200, 2}, 1}, {{2, 0}, 1}, {{-1, 2}, 0}, {{0, 0}, 1}};
    for (const Case& c : cases) EXPECT_EQ(dict.IsValidRange(1, c.n), c.valid) << c.n.mantissa << "/" << c.n.decimals;
    // Zero is now refused although it lies inside 0.00 to 2.00; other numbers in the range still
    // pass.
    v.attrs[ATTR_cvxZeroNotAllowed] = 1;
    EXPECT_EQ(dict.IsValidRange(1, Kor3FLOAT{0, 0}), 0);
    EXPECT_EQ(dict.IsValidRange(1, Kor3FLOAT{1, 0}), 1);
    // Limits that cannot be read let no number through.
    auto& open = Var(2, 4, 1);
    // The resolution is readable here, so the refusal below comes from the absent minimum and
    // maximum alone.
    open.attrs[ATTR_LSBDigits] = 0;
    EXPECT_EQ(dict.IsValidRange(2, Kor3FLOAT{5, 0}), 0);
    EXPECT_EQ(dict.IsValidRange(0, Kor3FLOAT{5, 0}), 0);

    // The second argument is the number's count of decimal digits. Two fit a variable with two
    // digits; a third would be lost.
    EXPECT_EQ(dict.IsValidKor3FLOATDigits(1, 2), 1);
    EXPECT_EQ(dict.IsValidKor3FLOATDigits(1, 3), 0);
    EXPECT_EQ(dict.GetErrorMessage(),
              "Error: The destination variable's resolution is less than the resolution of the number. ");
    // Without ATTR_LSBDigits even a whole number is refused, with a message of its own.
    Var(3, 4, 1);
    EXPECT_EQ(dict.IsValidKor3FLOATDigits(3, 0), 0);
    EXPECT_EQ(dict.GetErrorMessage(), "Internal Error: LSB data not available.");
    EXPECT_EQ(dict.IsWriteable(3), 0);
    EXPECT_EQ(dict.GetErrorMessage(), "The destination variable is Read Only.");
}

// One command carries all the opcode attributes, and the checks differ in how they judge it. For
// blends, captures and profiles the outcome also depends on the second argument: the blend check
// passes for 2 and refuses 1 and 4.
TEST_F(Dictionary, CommandRules) {
    auto& c = Var(1, 1, 11);
    c.attrs[ATTR_CmdOpcode] = 136;
    c.attrs[ATTR_CmdOpBlendInit] = 139;
    c.attrs[ATTR_CmdOpBlendInitUsingLst] = 137;
    c.attrs[ATTR_CmdOpcodeOption2] = 5;
    c.attrs[ATTR_CmdOpcodeOptionProfiler] = 1;
    EXPECT_EQ(dict.IsValidCMD(1), 0);
    // Handle 2 was never registered. A missing opcode lets the command through, unlike the range
    // check, which refuses when its limits are missing.
    EXPECT_EQ(dict.IsValidCMD(2), 1);  // opcode not readable
    EXPECT_EQ(dict.IsValidCMDForBlend(1, 1), 0);
    EXPECT_EQ(dict.IsValidCMDForBlend(1, 2), 1);
    EXPECT_EQ(dict.IsValidCMDForBlend(1, 4), 0);
    EXPECT_EQ(dict.IsValidCMDForCapture(1, 1), 0);
    EXPECT_EQ(dict.IsValidCMDForCapture(1, 2), 1);
    EXPECT_EQ(dict.IsValidCMDForCapture(1, 3), 0);
    EXPECT_EQ(dict.IsValidCMDForProfile(1, 1), 1);
    EXPECT_EQ(dict.IsValidCMDForProfile(1, 2), 0);
}

TEST_F(Dictionary, ProgramTasksByModuleRevision) {
    // The value at 0x21AF is the program's task: programs 1 and 2 run in task 1, program 3 in task
    // 2. The instance id is 0x8400 plus the program number.
    reg.Add(Addr({0x500A, 0x8401, 0x21AF})).attrs[ATTR_cvxValue] = 1;
    reg.Add(Addr({0x500A, 0x8402, 0x21AF})).attrs[ATTR_cvxValue] = 1;
    reg.Add(Addr({0x500A, 0x8403, 0x21AF})).attrs[ATTR_cvxValue] = 2;
    // Handle 5 is a variable of program 3, so initiating it concerns that program's task.
    reg.vars.vars[5].address = Addr({0x500A, 0x8403, 0x2030});
    // Below revision 10 tasks are not compared: program 1 may thread program 3 in another task,
    // and initiating is refused.
    reg.interfaceRev = 9;
    EXPECT_EQ(dict.IsValidProgramThread(1, Kor3FLOAT{3, 0}), 1);
    EXPECT_EQ(dict.IsValidProgramInitiate(5, 1), 0);
    // From revision 10 the two rules are opposites: a thread needs the same task, an initiate a
    // different one. Program 1 may therefore thread program 2 and initiate program 3, but program
    // 3 cannot initiate itself.
    reg.interfaceRev = 10;
    EXPECT_EQ(dict.IsValidProgramThread(1, Kor3FLOAT{2, 0}), 1);
    EXPECT_EQ(dict.IsValidProgramThread(1, Kor3FLOAT{3, 0}), 0);
    EXPECT_EQ(dict.IsValidProgramThread(1, Kor3FLOAT{4, 0}), 0);  // task not readable
    EXPECT_EQ(dict.IsValidProgramInitiate(5, 1), 1);
    EXPECT_EQ(dict.IsValidProgramInitiate(5, 3), 0);
}

// One registry type can belong to several families: type 9 counts as both Kor4 and Kor4E.
TEST_F(Dictionary, RegistryFamilies) {
    reg.registryType = 9;
    EXPECT_EQ(dict.IsValidKor4(), 1);
    EXPECT_EQ(dict.IsValidKor4E(), 1);
    EXPECT_EQ(dict.IsValidXol4(), 0);
    // The type changes without a new setup, so the dictionary has to ask the registry at each call
    // rather than keep an earlier answer.
    reg.registryType = 8;
    EXPECT_EQ(dict.IsValidKor3E(), 1);
    EXPECT_EQ(dict.IsValidKor4(), 0);
}

TEST(DictionaryWrap, LinesAreCutAtTheWidth) {
    std::string text(120, 'x');
    ZentarVariables::GetLinelengthLimitedString(text, 50);
    // 120 characters at width 50 give lines of 50, 50 and 20, each ended by a line break, the last
    // one included.
    EXPECT_EQ(text, std::string(50, 'x') + "\n" + std::string(50, 'x') + "\n" + std::string(20, 'x') + "\n");
    text = "short\nline two";
    ZentarVariables::GetLinelengthLimitedString(text, 50);
    EXPECT_EQ(text, "short\nline two\n");
    // A leading line break keeps the whole text as one line.
    text = "\n" + std::string(10, 'y') + "\nz";
    ZentarVariables::GetLinelengthLimitedString(text, 50);
    EXPECT_EQ(text, "\n" + std::string(10, 'y') + "\nz");
}

// Adds four variables to the dictionary: a number with limits and units, a read-only enumeration,
// a program object without a data type and an event without a value. Together they reach the
// separate branches of the help and CSV texts.
class HelpTexts : public Dictionary {
protected:
    void SetUp() override {
        Dictionary::SetUp();
        auto& speed = Var(1, 4, 1);
        speed.attrs[ATTR_cvxUserAddr] = "Axis.Speed";
        // Two digits apply to value and limits alike: 150 is shown as 1.50 and 1000 as 10.00.
        speed.attrs[ATTR_LSBDigits] = 2;
        speed.attrs[ATTR_cvxValue] = 150;
        speed.attrs[ATTR_DataAccess] = 2;
        speed.attrs[ATTR_Min] = 0;
        speed.attrs[ATTR_Max] = 1000;
        // The trailing blank is deliberate input: the CSV unit column keeps it, while the texts
        // with values drop it.
        speed.attrs[ATTR_UnitString] = "rev ";
        // The comma and the quotes test the CSV writer: the comma comes back as a semicolon, the
        // quotes unchanged.
        speed.attrs[ATTR_HelpString] = "Speed, in \"rev\" per second";
        units.pairs = {{0, "Off "}, {1, "Slow"}, {2, "Fast"}};
        auto& mode = Var(2, 4, 10);
        mode.attrs[ATTR_cvxUserAddr] = "Axis.Mode";
        mode.attrs[ATTR_DataAccess] = 1;
        // The cast picks the interface pointer the variant is to hold; the names and numbers of
        // the options are read from this units object.
        mode.attrs[ATTR_cvxUnitsObject] = static_cast<IUnknown*>(&units);
        mode.attrs[ATTR_HelpString] = "Mode";
        Var(3, 32, 0).attrs[ATTR_cvxUserAddr] = "Axis";
        auto& event = Var(4, 4, 6);
        event.attrs[ATTR_cvxUserAddr] = "Axis.Done";
    }
};

// Each call appends one row to the same text, and a real CSV reader then splits it, so quoting
// errors show up as wrong columns.
TEST_F(HelpTexts, CsvRowsReadBackWithOneColumnSet) {
    std::string table;
    EXPECT_EQ(dict.GetVarHandleCSVString(1, "", 40001, table, 1), 1);
    EXPECT_EQ(dict.GetVarHandleCSVString(2, "", 40003, table, 1), 1);
    // The call answers 0 but still adds a row with an error text, which keeps the table at five
    // rows.
    EXPECT_EQ(dict.GetVarHandleCSVString(3, "", 40005, table, 1), 0);
    EXPECT_EQ(dict.GetVarHandleCSVString(4, "extra, text", 40007, table, 1), 1);
    // A last argument of 0 leaves the three help columns empty but present, so the row still has
    // 11 columns.
    EXPECT_EQ(dict.GetVarHandleCSVString(1, "", 40009, table, 0), 1);
    // Named for this process: other test processes share the folder.
    const std::string path = testing::TempDir() + "uapp_variables-" + std::to_string(::getpid()) + ".csv";
    const std::string script = testing::TempDir() + "uapp_variables-" + std::to_string(::getpid()) + ".py";
    // Binary mode keeps the line breaks as the dictionary wrote them. The unnamed stream closes at
    // the end of the statement, so the file is complete before Python opens it.
    std::ofstream(path, std::ios::binary) << table;
    std::ofstream(script) << R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
assert len(rows) == 5, rows
# The extra text is a column only where it is given.
assert [len(r) for r in rows] == [11, 11, 11, 12, 11], [len(r) for r in rows]
assert rows[0] == ['Axis.Speed', 'INT16', 'Axis 1', '40001', '0', 'RW', 'rev ', '2',
                   ' Initialized to: 1.50 rev', ' Range: 0.00 to 10.00', 'Speed; in "rev" per second'], rows[0]
assert rows[1][5] == 'RO' and rows[1][1] == 'ENUM', rows[1]
assert rows[1][8] == ' Read Only Enum: ', rows[1]
assert rows[1][9] == ' Options: Off=0; Slow=1; Fast=2', rows[1]
assert rows[2][:2] == ['Axis', 'Internal ERROR: Node is not an Atomic'], rows[2]
assert rows[3][8] == 'extra, text', rows[3]
assert rows[3][9:11] == ['not Initialized', 'Off=0; On=1'], rows[3]
assert rows[4][8:] == ['', '', ''], rows[4]
print('ok')
)";
    // Isolated (-I): the shared folder of the script lends it no modules.
    const std::string command = "python3 -I " + script + " " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // A failed assertion in the script gives a nonzero exit status, and its trace is in output
    // because the error stream was joined to it.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output, "ok\n") << table;
    // Failed EXPECT checks do not end the test, so the files are removed even when a row was
    // wrong.
    std::remove(path.c_str());
    std::remove(script.c_str());
}

TEST_F(HelpTexts, RangePiecesInBothModes) {
    // With a last argument of 1 the pieces are CSV columns, each with a leading comma, and options
    // carry their numbers. With 0 they are lines of help text, and this event has none.
    EXPECT_EQ(dict.GetDataRangeString(4, 6, 1), ",not Initialized,Off=0; On=1");
    EXPECT_EQ(dict.GetDataRangeString(4, 6, 0), "");
    EXPECT_EQ(dict.GetDataRangeString(1, 0, 1), "Internal Error- not defined");
    EXPECT_EQ(dict.GetDataRangeString(1, 1, 0), "\n, Initialized to: 1.50 rev, Range: 0.00 to 10.00");
    std::string text;
    // An unsigned variable's negative minimum shows as 0.
    reg.vars.vars[1].attrs[ATTR_Min] = -500;
    // The second argument says whether the type is signed. With 0 the minimum of -500 is shown as
    // 0.00, with 1 as -5.00.
    EXPECT_EQ(dict._GetHelpStringDT_INT(1, 0, text, 0), 1);
    EXPECT_EQ(text, "\n, Initialized to: 1.50 rev, Range: 0.00 to 10.00");
    EXPECT_EQ(dict._GetHelpStringDT_INT(1, 1, text, 0), 1);
    EXPECT_EQ(text, "\n, Initialized to: 1.50 rev, Range: -5.00 to 10.00");
    // The help form lists names without numbers and trims the blank stored after "Off".
    EXPECT_EQ(dict._ReadEnumList(2, text, 0), 1);
    EXPECT_EQ(text, "\n, Options: Off, Slow, Fast");
}

TEST_F(HelpTexts, HelpTextMarksAccessByUserLevel) {
    std::string text;
    ASSERT_EQ(dict.GetVarHandleHelpString(2, text, 0), 1);
    EXPECT_NE(text.find(",[Read Only]"), std::string::npos) << text;
    EXPECT_NE(text.find("\n, Options: Off, Slow, Fast"), std::string::npos) << text;
    // Level 15 changes the mark on read-only variables to the longer text; the same variable was
    // marked just [Read Only] before.
    dict.SetXolAdvSysMode(static_cast<EnumUserLevel>(15), static_cast<EnumUserLevelGroup>(0));
    ASSERT_EQ(dict.GetVarHandleHelpString(2, text, 0), 1);
    EXPECT_NE(text.find(",[Read Only all Modes]"), std::string::npos) << text;
    ASSERT_EQ(dict.GetVarHandleHelpString(1, text, 0), 1);
    // A writable variable gets no access mark at this level.
    EXPECT_EQ(text, "Speed, in \"rev\" per second\n, Initialized to: 1.50 rev, Range: 0.00 to 10.00\n");
    // An invalid handle answers 0 and replaces the text, so the help of the previous variable
    // cannot be shown by mistake.
    EXPECT_EQ(dict.GetVarHandleHelpString(0, text, 0), 0);
    EXPECT_EQ(text, "internal error");
}

}  // namespace

namespace {

// The program compiler reaches the dictionary through its own interface.
TEST_F(Dictionary, ServesTheProgramCompiler) {
    // The adapter works on the fixture's dictionary, so variables added after this line are
    // visible through it. The calls go through the interface reference, as the compiler's would.
    ZentarPrgVariables compiler(dict);
    IPrgVariables& vars = compiler;
    auto& v = Var(1, 4, 1);
    // With no decimal digits the limits are whole numbers, so 10 is the last value accepted and 11
    // is refused.
    v.attrs[ATTR_LSBDigits] = 0;
    v.attrs[ATTR_Min] = -10;
    v.attrs[ATTR_Max] = 10;
    EXPECT_EQ(vars.IsValidRange(1, Kor3FLOAT{10, 0}), TRUE);
    EXPECT_EQ(vars.IsValidRange(1, Kor3FLOAT{11, 0}), FALSE);
    EXPECT_EQ(vars.GetErrorMessage(), "Error: The number is outside the range of the destination variable. ");
    Var(2, 4, 1);  // no limits: refused rather than let through
    EXPECT_EQ(vars.IsValidRange(2, Kor3FLOAT{0, 0}), FALSE);
    EXPECT_FALSE(vars.GetErrorMessage().empty());
    int type = 0;
    EXPECT_EQ(vars.GetVarHandleDtaTypeEnum(1, type), TRUE);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(vars.IsValidText(1), FALSE);
    // Data type 8 is text; type 1 above is not.
    Var(3, 4, 8);
    EXPECT_EQ(vars.IsValidText(3), TRUE);
    // Calls between programs, by the compiled program's task.
    reg.interfaceRev = 10;
    // Program 2 is in task 1 and program 3 in task 2.
    reg.Add(Addr({0x500A, 0x8402, 0x21AF})).attrs[ATTR_cvxValue] = 1;
    reg.Add(Addr({0x500A, 0x8403, 0x21AF})).attrs[ATTR_cvxValue] = 2;
    EXPECT_EQ(vars.IsValidProgramThread(1, Kor3FLOAT{2, 0}), TRUE);
    EXPECT_EQ(vars.IsValidProgramThread(1, Kor3FLOAT{3, 0}), FALSE);
    reg.vars.vars[5].address = Addr({0x500A, 0x8403, 0x2030});
    EXPECT_EQ(vars.IsValidProgramInitiate(5, 1), TRUE);
    // The second argument here is a task, not a program number as in the dictionary's own call: 2
    // is the task of program 3, so the initiate is refused.
    EXPECT_EQ(vars.IsValidProgramInitiate(5, 2), FALSE);
    // The interface takes plain integers where the dictionary takes its enumerations, and the
    // level has to come back unchanged.
    vars.SetXolAdvSysMode(15, 0);
    EXPECT_EQ(vars.GetXolAdvSysMode(), 15);
    EXPECT_EQ(vars.GetInterfaceRev(), 10);
}

}  // namespace
