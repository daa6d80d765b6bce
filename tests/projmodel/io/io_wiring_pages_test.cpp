// The I/O pages over a small registry of event variables with the project's
// wiring model: the digital input and output rows and their in-place edits,
// the assignments page's clicks, menu, Delete key, polarity, "show only
// wired", drag and drop with hover expand and print, the analog pages'
// source and Set Max/Min, and the selector's lost-wires check.
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/io/Analog.h"
#include "projmodel/io/Assignments.h"
#include "projmodel/io/DigitalIo.h"
#include "projmodel/io/DriveIoSetup.h"
#include "projmodel/io/Selector.h"
#include "tests/appframe/PrintedText.h"
#include "tests/projmodel/wiring/WireFixture.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/tagTreeControl.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {


// Both ids are matched against the third element of an address, so {0x5008, 0x2101, kName} is the
// name of input point 0x2101 and {0x5008, 0x2101, kDebounce} its debounce time.
constexpr RegistryIdType kName = 0x2001, kDebounce = 0x20C5;

// The event registry with what the pages write: names of at most 16
// characters, debounce times of 0 to 1000 counts, and device commands that
// can be made to fail.
class IoRegistry : public wiretest::WireRegistry {
public:
    // An unknown address, a name that is too long and a debounce time out of range are turned away
    // before anything is recorded, so a refused edit leaves the node, the variable and the writes
    // list as they were. An accepted value goes to two places: the node, which the tests look up
    // with Find, and the variable of the same address, if there is one.
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) override {
        FakeNode* node = Find(address);
        if (!node) return E_FAIL;
        // The limit counts characters and includes 16 itself; the 31 characters of "A name much
        // longer than sixteen" are refused.
        if (attribute == ATTR_cvxValue && address[2] == kName && value.GetText().size() > 16) return E_FAIL;
        if (attribute == ATTR_cvxValue && address[2] == kDebounce) {
            // The value is in counts, not in the decimals the user types: with the three places
            // the fixture sets for ATTR_LSBDigits, 1000 counts is 1.000. Both ends of the range
            // are accepted.
            const long v = static_cast<long>(value);
            if (v < 0 || v > 1000) return E_FAIL;
        }
        writes.push_back(value.GetText());
        node->attrs[attribute] = value;
        // The variables read what the registry holds.
        int handle = 0;
        Address a{0, 0, 0, 0, 0};
        // The copy stops at the first zero element and leaves the rest of the key zero, so
        // whatever follows a terminating zero in the caller's array can't spoil the lookup.
        for (size_t i = 0; i < 5 && address[i]; ++i) a[i] = address[i];
        // The count() test has to come first: operator[] would insert a missing address with a
        // default handle, and the value would land on some other variable.
        if (vars.byAddress.count(a)) vars.vars[vars.byAddress[a]].attrs[attribute] = value;
        (void)handle;
        return S_OK;
    }
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant&, int) override {
        // The call is logged before it can fail, so a refused command appears in the list too. The
        // value isn't kept and no node changes; a test sees the command only through this log.
        direct.push_back(address[1]);
        return refuseDevice ? E_FAIL : S_OK;
    }
    HRESULT ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum, int) override {
        direct.push_back(address[1]);
        // Either flag makes the read fail and leaves the caller's value untouched. They differ in
        // the write: with silentDevice alone WriteDirect still succeeds, which is how a test
        // reaches the case of a command that was taken but whose result can't be read.
        if (refuseDevice || silentDevice) return E_FAIL;
        value = TqlVariant(deviceVoltage);
        return S_OK;
    }
    // A parameter the pages bind, as a node and a variable.
    int Parameter(const Address& a, int type, TqlVariant value, std::map<AttributeIdEnum, TqlVariant> more = {}) {
        // A parameter exists twice, as a registry node and as a variable under the same address,
        // and both start with the same value. SetAttribute keeps the values in step afterwards.
        FakeNode& node = Add(a);
        node.attrs[ATTR_cvxValue] = value;
        const int h = vars.Add(a, type, 0, 0, "");
        vars.vars[h].attrs[ATTR_cvxValue] = value;
        // Adding the handle gives different parameters different help ids: handle 4 gets 0x3004.
        // The node doesn't carry this attribute.
        vars.vars[h].attrs[ATTR_HelpId] = TqlVariant(0x3000L + h);
        // The extra attributes are applied last, to node and variable alike, so an entry here
        // replaces a value set above.
        for (auto& [k, v] : more) {
            node.attrs[k] = v;
            vars.vars[h].attrs[k] = v;
        }
        return h;
    }
    // Holds the text of accepted writes in call order; refused ones never reach it.
    std::vector<std::string> writes;
    // Holds the second address element of each direct write and read in one common sequence, so a
    // test can check that a command was sent before its result was read.
    std::vector<RegistryIdType> direct;
    bool refuseDevice = false, silentDevice = false;
    // A successful ReadDirect returns this number whatever address was asked for.
    long deviceVoltage = 987;
};

// The fixture holds one registry, one wiring model on it and one application object that is given
// both. Members are destroyed in reverse order of declaration, so uapp goes first, then the
// wiring, then the registry they were pointed at, and the viewkit start-up object last. Keep that
// order when adding members.
class IoWiringPages : public ::testing::Test {
protected:
    void SetUp() override {
        wiretest::Home();
        wiretest::StoreLevel(USER_LEVEL_TOO_MUCH);
        reg.interfaceRev = 36;
        EventVariables().Add(Addr({0x5008}), 0, 15, 0, "Inputs");
        input1 = EventVariables().Add(Addr({0x5008, 0x2101}), 6, 15, 8, "Input1");
        input2 = EventVariables().Add(Addr({0x5008, 0x2102}), 6, 15, 8, "Input2");
        EventVariables().Add(Addr({0x5009}), 0, 16, 0, "Outputs");
        output1 = EventVariables().Add(Addr({0x5009, 0x2201}), 5, 16, 8, "Output1");
        output2 = EventVariables().Add(Addr({0x5009, 0x2202}), 5, 16, 8, "Output2");
        // Both inputs start with a debounce time of 5 counts, which is 0.005 at three decimals,
        // and with the limits 0 and 1000 counts that the range message is built from.
        for (RegistryIdType point : {0x2101, 0x2102}) {
            reg.Parameter(Addr({0x5008, point, kName}), 8, TqlVariant(point == 0x2101 ? "Start" : "Stop"));
            reg.Parameter(Addr({0x5008, point, kDebounce}), 2, TqlVariant(5L),
                          {{ATTR_LSBDigits, TqlVariant(3L)}, {ATTR_Min, TqlVariant(0L)}, {ATTR_Max, TqlVariant(1000L)},
                           {ATTR_HelpString, TqlVariant("Debounce time")}});
        }
        for (RegistryIdType point : {0x2201, 0x2202})
            reg.Parameter(Addr({0x5009, point, kName}), 8, TqlVariant(point == 0x2201 ? "Lamp" : "Horn"));
        // With empty user names the tests expect the wiring to show the points under the names
        // given above, such as Input1. A test that wants another name sets ATTR_cvxUserName
        // itself.
        for (int h : {input1, input2, output1, output2}) EventVariables().vars[h].attrs[ATTR_cvxUserName] = "";
        uapp.Initialize(&reg, nullptr, nullptr, nullptr);
        uapp.SetWiring(&wiring);
        // The wiring gets the registry after the events have been added. A test that adds events
        // of its own calls this again, as the select lines test does.
        wiring.SetRegistryPointer(&reg);
        // In() uses the input tree without checking it, so a missing tree has to end the setup
        // here.
        ASSERT_NE(wiring.GetInputEvents(), nullptr);
    }
    void TearDown() override {
        // The application lets go of the wiring before it shuts down; the wiring is a member of
        // the fixture and not the application's to clean up.
        uapp.SetWiring(nullptr);
        uapp.ShutDown();
    }
    wiretest::EventVariables& EventVariables() { return reg.vars; }
    // The result is the wiring's own node, not a copy held by a page, so tests use it to see
    // whether an edit reached the real point. The tree must exist.
    WireNode* In(int handle) { return wiring.GetInputEvents()->FindByHandle(handle, 1); }
    WireNode* Out(int handle) { return wiring.GetOutputEvents()->FindByHandle(handle, 1); }
    // Returns the message texts shown since the previous call and moves the mark past them. A
    // second call straight away returns nothing, so a test that needs both the number and the
    // words must store the result first.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (size_t i = seen; i < boxes.Shown().size(); ++i) out.push_back(boxes.Shown()[i].text);
        seen = boxes.Shown().size();
        return out;
    }

    vkt::AppInit init;
    // Questions are answered Yes unless a test puts its own answer in place, so an offer made by a
    // page is taken up by default.
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    size_t seen = 0;
    IoRegistry reg;
    ZentarWireing wiring;
    CUApp uapp;
    int input1 = 0, input2 = 0, output1 = 0, output2 = 0;
};

// ---- digital inputs and outputs ----

TEST_F(IoWiringPages, DigitalRowsAreCopiesOfThePointsWithTheirNamesBound) {
    UApp3Input inputs(&uapp, nullptr, nullptr);
    auto* page = dynamic_cast<vmInput*>(inputs.GetViewManager());
    ASSERT_NE(page, nullptr);
    // The wire is made before BuildRows, because the rows are copies that take over the state of
    // the points when they are built.
    ASSERT_TRUE(wiring.AddWire(Out(output1), In(input1), 14));
    WireNode* rows = page->BuildRows();
    ASSERT_NE(rows, nullptr);
    std::vector<std::string> names;
    for (WireNode* r = rows; r; r = r->Next()) {
        // The five columns of an input row are the line, its name, the debounce time, where it is
        // used and the polarity.
        ASSERT_EQ(r->GetSize(), 5);
        names.push_back(r->Text(1));
        // A binding other than zero ties the cell to a registry parameter. The name and the
        // debounce time have one because they are stored values that can be edited.
        EXPECT_NE(r->Attr(1, vmDigitalIo::kKeyBinding), 0u);
        EXPECT_NE(r->Attr(2, vmDigitalIo::kKeyBinding), 0u);
        EXPECT_EQ(r->Text(2), "") << "the debounce shows through its binding";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Start", "Stop"}));
    EXPECT_EQ(rows->Text(3), "Output1") << "where used: the wire's other end";
    EXPECT_FALSE(rows->Text(4).empty()) << "the polarity";
    EXPECT_NE(rows, In(input1)) << "rows are the page's own copies";

    UApp3Output outputs(&uapp, nullptr, nullptr);
    auto* out = dynamic_cast<vmOutput*>(outputs.GetViewManager());
    ASSERT_NE(out, nullptr);
    WireNode* outRows = out->BuildRows();
    ASSERT_NE(outRows, nullptr);
    // An output has no debounce time, so its row is one column shorter and "where used" moves from
    // column 3 to column 2.
    EXPECT_EQ(outRows->GetSize(), 4);
    EXPECT_EQ(outRows->Text(1), "Lamp");
    EXPECT_EQ(outRows->Text(2), "Input1");
    // In an output row the name in column 1 is the one cell left out of this check; the line, the
    // other end of the wire and the polarity have no parameter behind them.
    for (int c : {0, 2, 3}) EXPECT_EQ(outRows->Attr(c, vmDigitalIo::kKeyBinding), 0u) << c;
}

TEST_F(IoWiringPages, NameAndDebounceEditsAreValidatedAndTheEditedRowsPointRenamed) {
    UApp3Input inputs(&uapp, nullptr, nullptr);
    auto* page = dynamic_cast<vmInput*>(inputs.GetViewManager());
    WireNode* first = page->BuildRows();
    ASSERT_NE(first, nullptr);
    WireNode* second = first->Next();
    ASSERT_NE(second, nullptr);
    // The user name a point shows follows the line's name.
    EventVariables().vars[input2].attrs[ATTR_cvxUserName] = "Park";
    std::string message;
    // EditCell takes the new text from the row itself, so the text is put into the cell first, as
    // the list would do. It returns 1 when the value was stored and 0 with a message when it was
    // refused.
    second->SetText(1, "Park");
    ASSERT_EQ(page->EditCell(second, 1, message), 1) << message;
    EXPECT_EQ(reg.Find(Addr({0x5008, 0x2102, kName}).data())->attrs[ATTR_cvxValue].GetText(), "Park");
    EXPECT_EQ(In(input2)->Text(0), "Park") << "the edited row's own point is renamed";
    EXPECT_NE(In(input1)->Text(0), "Park");
    EXPECT_NE(second->Text(0), "Park") << "the row's line column shows the line, not its name";

    // The registry refuses these 31 characters. The page must then put the stored name back into
    // the cell, or the row would show a name the line doesn't have.
    second->SetText(1, "A name much longer than sixteen");
    message.clear();
    EXPECT_EQ(page->EditCell(second, 1, message), 0);
    EXPECT_NE(message.find("was not accepted"), std::string::npos) << message;
    EXPECT_EQ(second->Text(1), "Park") << "the refused name is not shown as accepted";

    // The cases build on one another: "stored" is what the registry holds after the case, so a
    // refused text repeats the last accepted value. " 0.01 " stores 10 counts (0.01 times 1000),
    // and the refusals after it all still find 10.
    struct Case {
        const char* text;
        int result;
        long stored;
        const char* message;
    } cases[] = {
        {"0.002", 1, 2, ""},
        {"0.0049", 0, 2, "\"0.0049\" has more than 3 decimals."},  // refused, never rounded
        {"0.005", 1, 5, ""},
        {" 0.01 ", 1, 10, ""},
        {"abc", 0, 10, "is not a number"},
        {"0.01x", 0, 10, "is not a number"},
        {"", 0, 10, "is not a number"},
        {"1.5", 0, 10, "Debounce time\nRange:\tMin = 0.000\n\tMax = 1.000"},
        {"-0.001", 0, 10, "Range:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        second->SetText(2, c.text);
        message.clear();
        EXPECT_EQ(page->EditCell(second, 2, message), c.result) << message;
        EXPECT_EQ(static_cast<long>(reg.Find(Addr({0x5008, 0x2102, kDebounce}).data())->attrs[ATTR_cvxValue]), c.stored);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // The cell's own text is cleared after accepted and refused edits alike, since the
        // debounce time is shown through its binding and leftover text would compete with it.
        EXPECT_EQ(second->Text(2), "");
    }
    // The line, where used and polarity columns are refused before any value is looked at.
    for (UINT column : {0u, 3u, 4u}) {
        message.clear();
        EXPECT_EQ(page->EditCell(second, column, message), 0);
        EXPECT_EQ(message, "Column is not set for editing!");
    }
}

// ---- assignments page ----

class Assignments : public IoWiringPages {
protected:
    void SetUp() override {
        IoWiringPages::SetUp();
        // The node belongs to the derived fixture, so it is destroyed before the base class's
        // uapp, to which it was given a pointer. The page is the node's view manager, and the raw
        // pointer to it is good only as long as the node lives.
        node = std::make_unique<UApp3Assignments>(&uapp, nullptr, nullptr);
        page = dynamic_cast<vmAssignments*>(node->GetViewManager());
        ASSERT_NE(page, nullptr);
        // This stands in for the popup menu: it records the entries offered, writing "-" for an
        // entry with id 0, which is a separator, and returns the command the test has chosen
        // beforehand.
        page->SetMenuRunner([this](const std::vector<std::pair<UINT, std::string>>& entries) {
            menus.push_back({});
            for (const auto& e : entries) menus.back().push_back(e.first ? e.second : "-");
            return menuChoice;
        });
        // The page asks for the time through this function, so a test moves time on by changing
        // "now" and doesn't have to wait.
        page->SetClock([this] { return now; });
    }
    std::unique_ptr<UApp3Assignments> node;
    vmAssignments* page = nullptr;
    std::vector<std::vector<std::string>> menus;
    UINT menuChoice = 0;
    std::time_t now = 1000;
};

TEST_F(Assignments, AssignDeleteAndPolarityFollowTheClickedPoints) {
    // Each command needs a remembered click; without one it returns 0 and changes nothing.
    EXPECT_EQ(page->Assign(), 0) << "nothing clicked";
    EXPECT_EQ(page->DeleteWire(), 0);
    EXPECT_EQ(page->EditPolarity(), 0);
    // The first argument is the side: 1 for a source, 2 for a destination. Assign pairs the last
    // click of both sides, so the two clicks together make the pair.
    page->Click(1, In(input1));
    page->Click(2, Out(output1));
    ASSERT_EQ(page->Assign(), 1);
    EXPECT_EQ(In(input1)->Text(1), "Output1");
    EXPECT_EQ(Out(output1)->Text(1), "Input1");
    EXPECT_EQ(wiring.GetWireType(In(input1)), vmAssignments::kActiveOn);

    // Polarity: the dialog gets the wire's type and both names; OK sets it.
    std::string seenSource, seenDestination;
    page->SetPolarityRunner([&](uint16_t& type, const std::string& s, const std::string& d) {
        seenSource = s;
        seenDestination = d;
        // 14 is the type that Assign has just given the wire, the same as
        // vmAssignments::kActiveOn. The runner gets the type by reference, so what it leaves there
        // is applied when it returns IDOK.
        EXPECT_EQ(type, 14);
        type = 13;
        return IDOK;
    });
    // This time the destination is clicked. Polarity belongs to the wire and can be changed from
    // either end; the runner still gets the source's name first.
    page->Click(2, Out(output1));
    ASSERT_EQ(page->EditPolarity(), 1);
    EXPECT_EQ(seenSource, "Input1");
    EXPECT_EQ(seenDestination, "Output1");
    EXPECT_EQ(wiring.GetWireType(Out(output1)), 13);

    // The Delete key deletes the wire of the last clicked side.
    EXPECT_EQ(page->KeyPressed(vmAssignments::kDestinationTree, 0, 'A', 0), 0);
    EXPECT_EQ(page->KeyPressed(vmAssignments::kDestinationTree, 0, vmAssignments::kDeleteKey, 0), 1);
    // The last click was on the destination, yet the source is unwired too: deleting removes the
    // whole wire, not one end of it.
    EXPECT_FALSE(In(input1)->IsWired());
    EXPECT_TRUE(Texts().empty()) << "no message box for a key";
}

TEST_F(Assignments, ShowOnlyWiredEditsReachTheRealPoints) {
    ASSERT_TRUE(wiring.AddWire(Out(output1), In(input1), 14));
    TqlVariant on(1L);
    // Turning the option on makes the page show a filtered copy of the points. Edits on a copy
    // must be carried back to the point it was copied from, which the rest of the test checks for
    // polarity and deletion.
    ASSERT_EQ(page->SetAttribute(vmAssignments::kOnlyWired, ATTR_cvxValue, on), 1);
    TqlVariant shown;
    page->GetAttribute(vmAssignments::kOnlyWired, ATTR_cvxValue, shown);
    EXPECT_EQ(static_cast<long>(shown), 1);
    WireNode* copySource = page->ShownSources() ? page->ShownSources()->FindByHandle(input1, 1) : nullptr;
    ASSERT_NE(copySource, nullptr);
    EXPECT_NE(copySource, In(input1)) << "the shown points are copies";
    EXPECT_EQ(page->ShownSources()->FindByHandle(input2, 1), nullptr) << "only wired points are shown";

    // Polarity through a copy changes the real wire.
    page->SetPolarityRunner([](uint16_t& type, const std::string&, const std::string&) {
        type = 13;
        return IDOK;
    });
    // The click remembers a copy, while the wire type is read from the wiring's own node
    // afterwards. If the page edited the copy, the real wire would keep type 14.
    page->Click(1, copySource);
    ASSERT_EQ(page->EditPolarity(), 1);
    EXPECT_EQ(wiring.GetWireType(In(input1)), 13);
    // Delete through a copy removes the real wire.
    copySource = page->ShownSources() ? page->ShownSources()->FindByHandle(input1, 1) : nullptr;
    // The copy is looked up afresh after the polarity edit, so the test doesn't depend on the
    // earlier pointer still being part of the shown tree.
    ASSERT_NE(copySource, nullptr);
    page->Click(1, copySource);
    ASSERT_EQ(page->DeleteWire(), 1);
    EXPECT_FALSE(In(input1)->IsWired());
    // Once the last wire is gone there are no shown sources at all: the result is null, not an
    // empty tree, and callers have to check for it.
    EXPECT_EQ(page->ShownSources(), nullptr);
}

TEST_F(Assignments, DragAndDropBetweenTheTreesWithHoverExpand) {
    const UINT src = vmAssignments::kSourceTree, dst = vmAssignments::kDestinationTree;
    // The arguments are the tree under the cursor, the dragged node and the node it is held over.
    // A drop needs a node from the opposite tree, so one side can't be wired to itself.
    EXPECT_EQ(page->CanDrop(src, In(input1), In(input2)), 0) << "a source onto the source tree";
    EXPECT_EQ(page->CanDrop(dst, Out(output1), Out(output2)), 0) << "a destination onto the destination tree";
    EXPECT_EQ(page->CanDrop(dst, In(input1), nullptr), 0) << "nothing under the cursor";
    EXPECT_EQ(page->CanDrop(dst, In(input1), Out(output1)), 1);
    ASSERT_EQ(page->Drop(dst, In(input1), Out(output1)), 1);
    EXPECT_TRUE(In(input1)->IsWired());
    EXPECT_EQ(wiring.GetWireType(In(input1)), vmAssignments::kActiveOn);
    // The direction of the drag doesn't decide the direction of the wire: dropping Output2 on
    // Input2 still makes Input2 the source.
    ASSERT_EQ(page->Drop(src, Out(output2), In(input2)), 1) << "a destination dropped on a source";
    EXPECT_EQ(In(input2)->Text(1), "Output2");
    // Drop makes the same check as CanDrop, so a caller that didn't ask first still can't join two
    // sources.
    EXPECT_EQ(page->Drop(src, In(input2), In(input1)), 0);
}

TEST_F(Assignments, ThePrintListsOnlyBranchesWithWiresIndentedByDepth) {
    ASSERT_TRUE(wiring.AddWire(Out(output1), In(input1), 14));
    // The print options are a set of bits. With 0x04 the assignments are printed; with 0x01 alone,
    // as further down, the same node prints none of this.
    uapp.SetPrintOptions(0x04);
    const std::string text = PrintedText([&](PrintJob& job) { node->Print(&job); }, "io_assignments");
    for (const char* expected : {"- Source", "- Destination", "Assigned to", "Set From", "Input1", "->", "<-", "Output1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Input2"), std::string::npos) << "unwired points are left out\n" << text;
    uapp.SetPrintOptions(0x01);
    EXPECT_EQ(PrintedText([&](PrintJob& job) { node->Print(&job); }, "io_assignments").find("Source"),
              std::string::npos);
}

// ---- analog pages ----

class AnalogPages : public IoWiringPages {
protected:
    static constexpr RegistryIdType kOut = vmAnalog::kObject, kCh1 = 0xA001;
    void SetUp() override {
        IoWiringPages::SetUp();
        reg.registryType = REG_KOR3;
        reg.interfaceRev = 28;
        reg.Parameter(Addr({kOut, kCh1, vmAnalog::kSource}), 3, TqlVariant(0L));
        reg.Parameter(Addr({kOut, kCh1, vmAnalog::kChannelEnable}), 7, TqlVariant(1L));
        reg.Parameter(Addr({kOut, kCh1, vmAnalog::kModuleSource}), 20, TqlVariant(0L));
        // The scaling values start at 7, which is 0.7 at one decimal. None of the checked defaults
        // has that value, so a write of the defaults can be told from a value left alone.
        for (RegistryIdType item : {vmAnalog::kMaxUserValue, vmAnalog::kMaxOutputValue, vmAnalog::kMinUserValue,
                                    vmAnalog::kMinOutputValue})
            reg.Parameter(Addr({kOut, kCh1, item}), 3, TqlVariant(7L), {{ATTR_LSBDigits, TqlVariant(1L)}});
    }
    // Reads the registry node itself and not the page. The address must have been added before,
    // since the result of Find isn't checked. Leaving out the third element addresses a parameter
    // two levels deep, such as the analog input's voltages.
    long Stored(RegistryIdType object, RegistryIdType a, RegistryIdType b = 0) {
        RegistryIdType at[5] = {object, a, b, 0, 0};
        return static_cast<long>(reg.Find(at)->attrs[ATTR_cvxValue]);
    }
};

TEST_F(AnalogPages, ReadingTheSourceAppliesNothingOnlyTheUsersEditDoes) {
    UApp3Analog node(&uapp, nullptr, nullptr);
    auto* page = dynamic_cast<vmAnalog*>(node.GetViewManager());
    ASSERT_NE(page, nullptr);
    // The application has no view here, so nothing loads the dialog and the test makes the call
    // itself.
    page->DialogLoaded(page->GetuiDialog());
    TqlVariant v;
    // A control may be read any number of times as the page redraws. If reading applied the
    // source, each redraw would ask about the defaults and write over the user's scaling.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(page->GetAttribute(44075, ATTR_cvxValue, v), 1);
    EXPECT_TRUE(Texts().empty()) << "a read asks nothing";
    EXPECT_TRUE(reg.vars.assigned.second.empty()) << "a read assigns nothing";

    // The user's choice of source 2: its variable and the offer of the defaults.
    boxes.Shown();
    TqlVariant torque(2L);
    // The edit does two things: it assigns the variable that belongs to source 2 and asks whether
    // the default scaling should be written. The fixture answers Yes, so the values checked below
    // have replaced the starting 7.
    ASSERT_EQ(page->SetAttribute(44075, ATTR_cvxValue, torque), 1);
    EXPECT_EQ(reg.vars.assigned.second, "MotorAxis.TorqueCommand");
    EXPECT_EQ(Texts(), std::vector<std::string>{vmAnalog::kDefaultQuestion});
    EXPECT_EQ(Stored(kOut, kCh1, vmAnalog::kMaxUserValue), 3000) << "300 at one decimal place";
    // -100 is -10.0 at one decimal place.
    EXPECT_EQ(Stored(kOut, kCh1, vmAnalog::kMinOutputValue), -100);
    EXPECT_EQ(page->GetMode(1), vmAnalog::kFixed);
    // Read again: nothing more is asked.
    page->GetAttribute(44075, ATTR_cvxValue, v);
    // Refreshing the controls after the edit goes through the same values again and must not
    // repeat the question.
    page->_UpdateControls();
    EXPECT_TRUE(Texts().empty());

    // An unknown source leaves the channel unset, named "unknown", assigning nothing.
    reg.vars.assigned = {};
    TqlVariant nine(9L);
    // The return value 1 says that the page dealt with the control, not that the source was valid;
    // the outcome shows in the mode and the name.
    ASSERT_EQ(page->SetAttribute(44075, ATTR_cvxValue, nine), 1);
    EXPECT_EQ(page->GetMode(1), vmAnalog::kUnset);
    EXPECT_EQ(page->GetCustomName(1), "unknown");
    EXPECT_TRUE(reg.vars.assigned.second.empty());

    // A name the variables refuse is shown with their text.
    reg.vars.refusal = "No such variable";
    TqlVariant name("Nonsense");
    // As above the call counts as handled although the name was refused; the user learns of it
    // from the message box.
    ASSERT_EQ(page->SetAttribute(44229, ATTR_cvxValue, name), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"No such variable"});
    // A two-line drop is refused.
    QMimeData twoLines;
    twoLines.setText("A\nB");
    EXPECT_EQ(page->DropDrag(0, 44229, &twoLines), 0);
    // The hover test accepts text over the name field without looking at its lines; the two-line
    // text is turned down at the drop. The source control 44075 takes no dropped text at all.
    EXPECT_EQ(page->TestDrag(0, 44229, &twoLines), 1);
    EXPECT_EQ(page->TestDrag(0, 44075, &twoLines), 0);
}

TEST_F(AnalogPages, SetMaxAndMinCheckTheDeviceAndShowFailure) {
    reg.Parameter(Addr({vmAnalogIn::kObject, vmAnalogIn::kMaxVoltageValue}), 3, TqlVariant(0L));
    reg.Parameter(Addr({vmAnalogIn::kObject, vmAnalogIn::kMinVoltageValue}), 3, TqlVariant(0L));
    UApp3AnalogIn node(&uapp, nullptr, nullptr);
    auto* page = dynamic_cast<vmAnalogIn*>(node.GetViewManager());
    ASSERT_NE(page, nullptr);
    TqlVariant press(1L);
    ASSERT_EQ(page->SetAttribute(vmAnalogIn::kSetMaxButton, ATTR_cvxValue, press), 1);
    // The order matters: the command makes the device take over its present voltage, and the read
    // after it fetches the result. Read the other way round, the page would show the old maximum.
    EXPECT_EQ(reg.direct, (std::vector<RegistryIdType>{vmAnalogIn::kSetMax, vmAnalogIn::kMaxVoltageValue}));
    EXPECT_EQ(Stored(vmAnalogIn::kObject, vmAnalogIn::kMaxVoltageValue), 987) << "the device's new value is shown";
    EXPECT_TRUE(Texts().empty());

    // The two cases fail at different steps. In the first the command itself is refused; in the
    // second it is taken and the read after it fails, so the user gets a different message.
    struct Case {
        bool refuse, silent;
        const char* message;
    } cases[] = {{true, false, "Set Min Voltage failed"}, {false, true, "could not be read back"}};
    for (const Case& c : cases) {
        reg.refuseDevice = c.refuse;
        reg.silentDevice = c.silent;
        // The device voltage is changed to 111, so a value stored in spite of the failure would
        // show up as something other than the 0 expected below.
        reg.deviceVoltage = 111;
        EXPECT_EQ(page->SetVoltageOnDevice(false), 0);
        const auto texts = Texts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(c.message), std::string::npos) << texts[0];
        EXPECT_EQ(Stored(vmAnalogIn::kObject, vmAnalogIn::kMinVoltageValue), 0);
    }
    // silentDevice is still set from the last case, so this read fails as well. One message covers
    // both voltages.
    EXPECT_EQ(page->ReadVoltagesFromDevice(), 0);
    EXPECT_EQ(Texts().size(), 1u);
}

// ---- the option module's drive I/O page ----

// The debounce controls of a line follow its stored direction: an input
// (direction 0) is debounced, whatever was last written through the page.
TEST_F(IoWiringPages, TheDriveIoLinesFollowTheirStoredDirection) {
    // The subclass exists to reach the inherited m_ControlTable and fill it in its constructor,
    // before Initialize and before the page looks up a control in it.
    class TableUApp : public CUApp {
    public:
        TableUApp() { m_ControlTable.InitializeMap(0); }
    } tableUApp;
    tableUApp.Initialize(&reg, nullptr, nullptr, nullptr);
    reg.registryType = REG_XOL4;
    UApp3DriveIoSetup node(&tableUApp, nullptr, nullptr);
    auto* page = dynamic_cast<vmDriveIoSetup*>(node.GetViewManager());
    ASSERT_NE(page, nullptr);
    const SvcDbItemStruct* entry = page->GetControlInfo(vmDriveIoSetup::kDirectionEntry);
    ASSERT_NE(entry, nullptr);
    for (unsigned short line = 1; line <= 3; ++line) {
        RegistryIdType at[5] = {};
        // The entry's address stands for any line; ConvertInstance puts in the number of the line
        // wanted, counted from 1, and gives the address where that line's direction is stored.
        ASSERT_EQ(reg.ConvertInstance(entry->address, at, line), S_OK);
        reg.Parameter(Addr({at[0], at[1], at[2], at[3], at[4]}), 3, TqlVariant(line == 2 ? 0L : 1L));
    }
    EXPECT_FALSE(page->IsInputLine(1));
    EXPECT_TRUE(page->IsInputLine(2)) << "stored as an input before the page wrote anything";
    EXPECT_FALSE(page->IsInputLine(3));
    TqlVariant input(0L), output(1L);
    EXPECT_EQ(page->SetAttribute(44300, ATTR_cvxValue, input), 1);
    EXPECT_EQ(page->SetAttribute(44301, ATTR_cvxValue, output), 1);
    EXPECT_TRUE(page->IsInputLine(1));
    EXPECT_FALSE(page->IsInputLine(2));
    TqlVariant read;
    EXPECT_EQ(page->GetAttribute(44300, ATTR_cvxValue, read), 1);
    EXPECT_EQ(static_cast<long>(read), 0);
    // Counting on from 44300, this would be a fourth line. The page has three, so it doesn't
    // answer for the control.
    EXPECT_EQ(page->GetAttribute(44303, ATTR_cvxValue, read), 0);
    // The fixture's TearDown shuts down its own uapp and not this local one.
    tableUApp.ShutDown();
}

// The drive I/O page prints one row per configurable line (three) and the
// module I/O page one per module input (four): name, then the setting's
// title and value; nothing of their own outside the I/O section.
TEST_F(IoWiringPages, TheIoSetupPagesPrintOneRowPerLine) {
    struct Case {
        RegistryIdType object, collection, placeholder, item;
        int lines;
        const char* title;
    } cases[] = {{20545, 20821, 57599, 8352, 3, "Direction"}, {20550, 20830, 33791, 8389, 4, "Debounce Time"}};
    // Five lines are stored for both pages, more than either prints, so a page that ran past its
    // own number of lines would bring in a name that doesn't belong there.
    for (const Case& c : cases)
        for (int line = 1; line <= 5; ++line) {
            const auto at = static_cast<RegistryIdType>((c.placeholder & 0xFF00) | line);
            reg.Parameter(Addr({c.object, c.collection, at, kName}), 8, TqlVariant("Line" + std::to_string(line)));
            reg.Parameter(Addr({c.object, c.collection, at, c.item}), 3, TqlVariant(7L + line),
                          {{ATTR_Title, TqlVariant(c.title)}});
        }
    UApp3DriveIoSetup drive(&uapp, nullptr, nullptr);
    UApp3ModuleIoSetup module(&uapp, nullptr, nullptr);
    uapp.SetPrintOptions(0x04);
    const std::string driveText = PrintedText([&](PrintJob& job) { drive.Print(&job); }, "io_drive_print");
    const std::string moduleText = PrintedText([&](PrintJob& job) { module.Print(&job); }, "io_module_print");
    for (int line = 1; line <= 5; ++line) {
        const std::string name = "Line" + std::to_string(line);
        // Each name is checked both ways: Line1 to Line3 must be printed and Line4 and Line5 must
        // be missing. The module's limit is one higher, so Line4 is the name that tells the two
        // pages apart.
        EXPECT_EQ(driveText.find(name) != std::string::npos, line <= 3) << name << "\n" << driveText;
        EXPECT_EQ(moduleText.find(name) != std::string::npos, line <= 4) << name << "\n" << moduleText;
    }
    EXPECT_NE(driveText.find("Direction"), std::string::npos) << driveText;
    EXPECT_NE(moduleText.find("Debounce Time"), std::string::npos) << moduleText;
    uapp.SetPrintOptions(0x01);
    EXPECT_EQ(PrintedText([&](PrintJob& job) { drive.Print(&job); }, "io_drive_print").find("Line1"), std::string::npos);
}

// ---- selector ----

// Fewer select lines lose the wires of the selector's instances past the
// new count: destinations n to c-1 and sources 2^n to 2^c-1. The page asks
// before it writes such a count; No keeps the count and the wires.
TEST_F(IoWiringPages, FewerSelectLinesAskWhenTheyWouldLoseWires) {
    class TableUApp : public CUApp {
    public:
        TableUApp() { m_ControlTable.InitializeMap(0); }
    } tableUApp;
    constexpr RegistryIdType kSel = vmSelector::kSelector;
    EventVariables().Add(Addr({kSel}), 0, 9, 0, "Selector");
    std::vector<int> selects, selections;
    // Instances count from 0 here and sit in the low byte of the second element: the three select
    // lines are 0x9800 to 0x9802.
    for (RegistryIdType d = 0; d < 3; ++d)
        selects.push_back(EventVariables().Add(Addr({kSel, static_cast<RegistryIdType>(0x9800 | d), 0x2301}), 5, 9, 8,
                                               "Select" + std::to_string(d)));
    // Three select lines give 2^3 = 8 selections, instances 0 to 7.
    for (RegistryIdType i = 0; i < 8; ++i)
        selections.push_back(EventVariables().Add(Addr({kSel, static_cast<RegistryIdType>(0xB000 | i), 0x2302}), 6, 9, 8,
                                                  "Selection" + std::to_string(i)));
    // The fixture handed over the registry before the selector's events existed, so it is handed
    // over again for the wiring to find them.
    wiring.SetRegistryPointer(&reg);
    tableUApp.Initialize(&reg, nullptr, nullptr, nullptr);
    // The same wiring is now known to two applications. This one has to let go of it at the end of
    // the test, because the fixture goes on using it in TearDown.
    tableUApp.SetWiring(&wiring);
    UApp3Selector node(&tableUApp, nullptr, nullptr);
    auto* page = dynamic_cast<vmSelector*>(node.GetViewManager());
    ASSERT_NE(page, nullptr);
    const SvcDbItemStruct* lines = page->GetControlInfo(vmSelector::kLines);
    ASSERT_NE(lines, nullptr);
    const RegistryIdType* a = lines->address;
    // The count is stored at the very address the page's control is bound to, so the page reads 3
    // as if it had been set up that way.
    reg.Parameter(Addr({a[0], a[1], a[2], a[3], a[4]}), 3, TqlVariant(3L));
    TqlVariant shown;
    ASSERT_EQ(page->GetAttribute(vmSelector::kLines, ATTR_cvxValue, shown), 1);
    ASSERT_EQ(page->LineCount(), 3);
    EXPECT_EQ(page->WouldLoseWires(2), 0) << "nothing wired yet";
    ASSERT_TRUE(wiring.AddWire(Out(selects[2]), In(input1), 14));
    // Going from 3 lines to 2 drops destination instance 2, the one just wired. Staying at 3 drops
    // nothing.
    EXPECT_EQ(page->WouldLoseWires(2), 1) << "destination instance 2 is wired";
    EXPECT_EQ(page->WouldLoseWires(3), 0);
    // The destination's wire is removed so that the next check can be answered only by the source
    // side.
    wiring.DeleteWire(Out(selects[2]));
    ASSERT_TRUE(wiring.AddWire(Out(output1), In(selections[5]), 14));
    // Two lines leave 2^2 = 4 selections, 0 to 3. Instances 4 to 7 go, and the wired instance 5 is
    // among them.
    EXPECT_EQ(page->WouldLoseWires(2), 1) << "source instance 5 of 4 to 7 is wired";

    // From here on this answer replaces the fixture's Yes, and the question is recorded in this
    // object, not in "boxes".
    plat::ScopedMessageBoxAnswer no(IDNO);
    TqlVariant two(2L);
    // The page returns 1 even though the answer was No: the edit was dealt with, and the count and
    // the wire show that nothing was written.
    ASSERT_EQ(page->SetAttribute(vmSelector::kLines, ATTR_cvxValue, two), 1);
    ASSERT_EQ(no.Shown().size(), 1u);
    EXPECT_EQ(no.Shown()[0].caption, "Deleting Selector Lines");
    EXPECT_EQ(page->LineCount(), 3) << "No keeps the count";
    EXPECT_TRUE(In(selections[5])->IsWired());
    tableUApp.SetWiring(nullptr);
    tableUApp.ShutDown();
}

TEST_F(IoWiringPages, TheSelectorRefusesOnlineAndAsksBeforeLosingWires) {
    UApp3Selector node(&uapp, nullptr, nullptr);
    auto* page = dynamic_cast<vmSelector*>(node.GetViewManager());
    ASSERT_NE(page, nullptr);
    uapp.SimulateOnline(1);
    TqlVariant two(2L);
    // While online the page answers with a message in place of a write, and the call still counts
    // as handled.
    EXPECT_EQ(page->SetAttribute(vmSelector::kLines, ATTR_cvxValue, two), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{vmSelector::kOnlineMessage});
    uapp.SimulateOnline(0);
    EXPECT_EQ(page->WouldLoseWires(5), 0) << "going up loses nothing";
}

}  // namespace

// ---- the assignments page on screen ----

#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/io/TreeListRows.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/SvcTreeListCtrl.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QTest>

namespace {

// A project whose tree is the assignments node with the inputs below it,
// over the event registry.
class AssignmentsOnly : public uapptest::TestContainer {
public:
    // The assignments node is the root, so its page is the one that comes up first, without a
    // click in the tree. The inputs page hangs below it and is reached by clicking its node.
    UAppNodeBase* _CreateRootNode() override {
        auto* root = new UApp3Assignments(this, GetSoftView(), GetResourceModule());
        root->AddChild(new UApp3Input(this, GetSoftView(), GetResourceModule()));
        return root;
    }
};

// Here the pages run in a real window. The base fixture's uapp stays without a view, and a second
// application shares its registry and wiring, so In() and Out() still give the points that are
// shown on screen.
class AssignmentsOnScreen : public IoWiringPages {
protected:
    void SetUp() override {
        IoWiringPages::SetUp();
        ASSERT_NE(pv.module, nullptr);
        // The wiring is set before Initialize, because the assignments page comes up as a result
        // of that call and takes its points from the wiring.
        shown.SetWiring(&wiring);
        ASSERT_EQ(shown.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        // The dialog is loaded through the event loop, not within Initialize, so events are
        // processed until the page is there.
        ASSERT_TRUE(vkt::PumpUntil([&] { return shown.GetBvmCurrent() && shown.GetBvmCurrent()->IsDialogLoaded(); }));
        page = dynamic_cast<vmAssignments*>(shown.GetBvmCurrent());
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        // The application with the view closes first, while the registry and the wiring it shares
        // with the base fixture are still in place.
        shown.ShutDown();
        IoWiringPages::TearDown();
    }
    SvcTreeListCtrl* List(int id) { return iotest::TreeListIn(pv.view.GetWindow(), id); }
    static QModelIndex RowOf(SvcTreeListCtrl* list, TqlNode<>* node) { return iotest::RowOf(list, node); }
    void Shot(const char* name) {
        // Pictures are taken only when the variable names a folder; an ordinary run writes no
        // files.
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }

    // The view is declared before the application that is given pointers into it, so it is
    // destroyed after it.
    uapptest::ProjectView pv;
    AssignmentsOnly shown;
    vmAssignments* page = nullptr;
};

// A source point dragged onto a destination point of the other tree makes
// an "Active On" wire; the wire program that results reads back into a new
// wiring as the same wire.
TEST_F(AssignmentsOnScreen, ADraggedSourceWiresTheDestinationItIsDroppedOn) {
    SvcTreeListCtrl* sources = List(vmAssignments::kSourceTree);
    SvcTreeListCtrl* destinations = List(vmAssignments::kDestinationTree);
    ASSERT_NE(sources, nullptr);
    ASSERT_NE(destinations, nullptr);
    // Rows must be open before their position is asked for: a row under a closed parent has an
    // empty rectangle, and the point taken from it wouldn't lead back to the row.
    destinations->expandAll();
    sources->expandAll();
    const QModelIndex from = RowOf(sources, In(input1));
    const QModelIndex onto = RowOf(destinations, Out(output2));
    ASSERT_TRUE(from.isValid());
    ASSERT_TRUE(onto.isValid());
    const QPoint at = destinations->visualRect(onto).center();
    // The drag carries the shown node's value as the source list makes it;
    // the destination list hands the page the value of the row under the cursor.
    QMimeData drag;
    SvcSetDragValue(drag, kSvcFormatNode, sources->Model().ItemOf(from)->NodeValue());
    SvcMarkOwnDrag(drag);
    // The target is found through the screen position, the way a cursor finds it, and not taken
    // straight from the index.
    const DWORD target = destinations->Model().ItemOf(destinations->indexAt(at))->NodeValue();
    const DWORD sameSide = sources->Model().ItemOf(RowOf(sources, In(input2)))->NodeValue();
    EXPECT_EQ(page->TestDrag(sameSide, vmAssignments::kSourceTree, &drag), 0) << "a source over its own tree";
    EXPECT_EQ(page->TestDrag(target, vmAssignments::kDestinationTree, &drag), 1);
    // TestDrag merely says whether the drop is allowed; the wire is made here.
    EXPECT_EQ(page->DropDrag(target, vmAssignments::kDestinationTree, &drag), 1);
    ASSERT_TRUE(In(input1)->IsWired());
    EXPECT_EQ(Out(output2)->Text(1), "Input1");
    EXPECT_EQ(wiring.GetWireType(In(input1)), vmAssignments::kActiveOn);
    Shot("io_assignments_dragged");

    // The program as stored reads back into another wiring as the same wire.
    ZentarWireing again;
    // The second wiring shares nothing with the first but the registry, so it can know the wire
    // only if the program was written there when the wire was made.
    again.SetRegistryPointer(&reg);
    WireNode* back = again.GetInputEvents() ? again.GetInputEvents()->FindByHandle(input1, 1) : nullptr;
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsWired());
    EXPECT_EQ(back->Text(1), "Output2");
    EXPECT_EQ(again.GetWireType(back), vmAssignments::kActiveOn);
    // This wiring is local and ends before the registry does, so it is disconnected here and not
    // by the fixture.
    again.DisconnectFromRegistry();
}

}  // namespace

namespace {

// Held over a point of the other tree during a drag, the point opens once
// after TREE_EXPAND_TIME seconds (1 by default), and not again while the
// cursor stays on it.
TEST_F(AssignmentsOnScreen, HoveringADragOverAPointExpandsItOnce) {
    std::time_t now = 5000;
    page->SetClock([&] { return now; });
    SvcTreeListCtrl* sources = List(vmAssignments::kSourceTree);
    SvcTreeListCtrl* destinations = List(vmAssignments::kDestinationTree);
    sources->expandAll();
    destinations->expandAll();
    QMimeData drag;
    SvcSetDragValue(drag, kSvcFormatNode, sources->Model().ItemOf(RowOf(sources, In(input1)))->NodeValue());
    SvcMarkOwnDrag(drag);
    WireNode* point = Out(output1);
    const DWORD over = destinations->Model().ItemOf(RowOf(destinations, point))->NodeValue();
    point->SetAttr(0, WireNode::kAttrExpanded, 0);  // shown collapsed
    // The first call over the point starts the wait, at 5000 on the test's clock.
    page->TestDrag(over, vmAssignments::kDestinationTree, &drag);
    EXPECT_EQ(point->Attr(0, WireNode::kAttrExpanded), 0u) << "not before the time has passed";
    // 5001 less 5000 is 1 second, which reaches the default waiting time.
    now += 1;
    page->TestDrag(over, vmAssignments::kDestinationTree, &drag);
    EXPECT_EQ(point->Attr(0, WireNode::kAttrExpanded), 1u);
    // The point is closed again by hand. Five more seconds would be ample for a second opening, so
    // its staying closed shows that the page remembers it has already opened this point.
    point->SetAttr(0, WireNode::kAttrExpanded, 0);
    now += 5;
    page->TestDrag(over, vmAssignments::kDestinationTree, &drag);
    EXPECT_EQ(point->Attr(0, WireNode::kAttrExpanded), 0u) << "once per stay of the cursor";
}

// A right click on a tree remembers the node and offers what it allows:
// Assign for an allowed pair, Delete and Polarity for a wired node.
TEST_F(AssignmentsOnScreen, TheRightClickMenuFollowsTheClickedNode) {
    std::vector<std::vector<std::string>> menus;
    UINT choice = 0;
    page->SetMenuRunner([&](const std::vector<std::pair<UINT, std::string>>& entries) {
        menus.push_back({});
        for (const auto& e : entries) menus.back().push_back(e.first ? e.second : "-");
        return choice;
    });
    SvcTreeListCtrl* sources = List(vmAssignments::kSourceTree);
    SvcTreeListCtrl* destinations = List(vmAssignments::kDestinationTree);
    sources->expandAll();
    destinations->expandAll();
    auto value = [&](SvcTreeListCtrl* list, WireNode* node) { return list->Model().ItemOf(RowOf(list, node))->NodeValue(); };
    // Nothing allowed yet: an empty menu.
    page->RightClick(vmAssignments::kSourceTree, value(sources, In(input1)));
    // The menu runner is called even when there is nothing to offer. Only a source has been
    // clicked so far, so there is no pair to assign and no wire to edit.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_TRUE(menus[0].empty());
    // The pair is allowed: Assign, and choosing it wires them.
    choice = vmAssignments::kCmdAssign;
    // The source was remembered from the first right click, so this click on a destination
    // completes the pair. The chosen command is carried out before RightClick returns.
    page->RightClick(vmAssignments::kDestinationTree, value(destinations, Out(output1)));
    EXPECT_EQ(menus[1], std::vector<std::string>{"Assign"});
    ASSERT_TRUE(In(input1)->IsWired());
    // A wired node: Delete, a separator and Polarity; Delete unwires it.
    choice = vmAssignments::kCmdDelete;
    page->RightClick(vmAssignments::kSourceTree, value(sources, In(input1)));
    // Assign is no longer offered here, as the clicked node already has its wire.
    EXPECT_EQ(menus[2], (std::vector<std::string>{"Delete", "-", "Polarity"}));
    EXPECT_FALSE(In(input1)->IsWired());
    // A left click remembers the node in the same way as a right click, without a menu. Side 1 is
    // the source tree.
    EXPECT_EQ(page->LeftClick(vmAssignments::kSourceTree, value(sources, In(input2))), 1);
    EXPECT_EQ(page->ClickedSource(), In(input2));
    EXPECT_EQ(page->LastSide(), 1);
}

}  // namespace

namespace {

// A name or a debounce time typed into the input list on screen goes to the
// page: a refused name is reported and the stored one shown again, the
// debounce is rounded to whole counts, and the edited row's point takes the
// new name.
TEST_F(AssignmentsOnScreen, TextTypedIntoTheInputListIsValidatedAndStoredByThePage) {
    auto* inputs = uapptest::FindIn<UApp3Input>(shown.GetUappRoot());
    ASSERT_NE(inputs, nullptr);
    pv.Click(inputs);
    // Both conditions are needed: the node becomes current when clicked, while the controls exist
    // only after its dialog has loaded. The list is fetched after that.
    ASSERT_TRUE(vkt::PumpUntil([&] { return shown.GetUappCurrent() == inputs && shown.GetBvmCurrent()->IsDialogLoaded(); }));
    SvcTreeListCtrl* list = List(vmDigitalIo::kList);
    ASSERT_NE(list, nullptr);
    auto& model = list->Model();
    // Searches the top-level rows by the name shown in column 1 and returns null if there is none.
    // A row therefore has to be looked up by its present name, "Park" after the first edit.
    auto rowNamed = [&](const char* name) -> SvcTreeItem* {
        for (int r = 0; r < model.rowCount({}); ++r)
            if (SvcTreeItem* item = model.ItemOf(model.index(r, 0, {})); item && item->Cell(1).text == name) return item;
        return nullptr;
    };
    // Double click on the cell, type, Return; the edit ends once the page answered.
    auto type = [&](SvcTreeItem* item, int column, const char* text) {
        const QPoint at = list->visualRect(model.IndexOf(item, column)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        // A failed ASSERT inside the lambda leaves the lambda only; the test itself carries on
        // with its next line.
        ASSERT_NE(list->Editor(), nullptr);
        auto* box = qobject_cast<QLineEdit*>(list->Editor()->GetWindow());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        // The editor opens with the old text in it; selecting everything makes the typed text
        // replace it.
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        // Return passes the text to the page, and the editor closes once the answer has been dealt
        // with. Checking the registry sooner could find the old value.
        ASSERT_TRUE(vkt::PumpUntil([&] { return list->Editor() == nullptr; }));
    };
    const Address name2 = Addr({0x5008, 0x2102, kName}), debounce2 = Addr({0x5008, 0x2102, kDebounce});
    SvcTreeItem* stop = rowNamed("Stop");
    ASSERT_NE(stop, nullptr);
    // The rename reads the point's user name, so it has to be in place before the edit. In this
    // registry nothing derives it from the line's name.
    EventVariables().vars[input2].attrs[ATTR_cvxUserName] = "Park";
    type(stop, 1, "Park");
    EXPECT_EQ(reg.Find(name2.data())->attrs[ATTR_cvxValue].GetText(), "Park");
    EXPECT_EQ(In(input2)->Text(0), "Park") << "the edited row's own point is renamed";
    EXPECT_NE(In(input1)->Text(0), "Park");
    EXPECT_TRUE(Texts().empty());

    SvcTreeItem* park = rowNamed("Park");
    ASSERT_NE(park, nullptr);
    type(park, 1, "A name much longer than sixteen");
    // The texts are stored because reading them clears them, and both their number and their
    // wording are checked.
    const std::vector<std::string> shownTexts = Texts();
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_NE(shownTexts[0].find("was not accepted"), std::string::npos) << shownTexts[0];
    EXPECT_EQ(reg.Find(name2.data())->attrs[ATTR_cvxValue].GetText(), "Park");
    EXPECT_EQ(park->Cell(1).text, "Park") << "the refused name is not shown as accepted";

    type(park, 2, "0.005");
    EXPECT_EQ(static_cast<long>(reg.Find(debounce2.data())->attrs[ATTR_cvxValue]), 5);
    EXPECT_TRUE(Texts().empty());
    // 0.0049 would be 4.9 counts. The line keeps whole counts, so the text is refused with a
    // message.
    type(park, 2, "0.0049");
    ASSERT_EQ(Texts().size(), 1u) << "more places than the line keeps";
    EXPECT_EQ(static_cast<long>(reg.Find(debounce2.data())->attrs[ATTR_cvxValue]), 5) << "refused, never rounded";
    // 1.5 is 1500 counts, above the limit of 1000.
    type(park, 2, "1.5");
    ASSERT_EQ(Texts().size(), 1u) << "out of range";
    EXPECT_EQ(static_cast<long>(reg.Find(debounce2.data())->attrs[ATTR_cvxValue]), 5);
    Shot("io_inputs_edited");
}

}  // namespace
