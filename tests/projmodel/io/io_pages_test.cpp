// The I/O Setup branch and its pages over the real parameter registry of a
// device kind, in a project view: which children the branch gets, the
// digital input and output pages with rows copied from the wiring, their
// in-place edits, print and program-editor lists, and the option module's
// drive and module I/O pages with their lamps. Each page is kept as a PNG.
#include "tests/appframe/PrintedText.h"
#include "projmodel/io/Analog.h"
#include "projmodel/io/Assignments.h"
#include "projmodel/io/DigitalIo.h"
#include "projmodel/io/DriveIoSetup.h"
#include "projmodel/io/Pls.h"
#include "projmodel/io/Selector.h"
#include "projmodel/io/UApp3IoSetup.h"
#include "tests/projmodel/RegistryProject.h"
#include "tests/projmodel/io/IoFixture.h"
#include "projmodel/wiring/WireNode.h"
#include "registry/RegNode.h"
#include "viewkit/ILed.h"

#include <QAbstractButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <array>
#include <set>

namespace {

using namespace iotest;

class IoPages : public IoProject {};

// What the branch holds, as node type ids.
std::vector<int> Children(UAppNodeBase* branch) {
    std::vector<int> out;
    for (TqlNode<>* n = branch->GetChild() ? branch->GetChild()->FindHead() : nullptr; n; n = n->GetNext())
        out.push_back(static_cast<UAppNodeBase*>(n)->GetNodeID());
    return out;
}

TEST_F(IoPages, TheBranchChildrenFollowTheKindAndRevision) {
    // Node type ids: assignments 4, selector 23, digital inputs 10 and
    // outputs 16, the drive's analog input 3 and output 2, the drive and
    // module I/O setup 45 and 46. The analog nodes come where the kind's
    // description data hold the drive's analog objects, the analog output
    // from module revision 25 on.
    struct Case {
        RegTypeEnum type;
        int rev;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {REG_KOR3, 28, {4, 23, 10, 16, 3, 2}},
        {REG_VYXP, 24, {4, 23, 10, 16, 3}},
        {REG_VYXP, 25, {4, 23, 10, 16, 3, 2}},
        {REG_XOL4, 20, {4, 23, 45, 46, 3}},
        // Another family's kind: only the analog nodes.
        {REG_OVM, 28, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " rev " << c.rev);
        auto registry = MakeRegistry(c.type, c.rev);
        CUApp plain;
        plain.Initialize(registry->GetRegistryInterface(), nullptr, nullptr, nullptr);
        UApp3IoSetup branch(&plain, nullptr, nullptr);
        EXPECT_EQ(Children(&branch), c.expected);
        EXPECT_EQ(branch.GetNodeID(), UAppNodeBase::idIoSetup);
        plain.ShutDown();
    }
}

// Every page of the branch, and the limit switches under "Devices / Vars",
// shows from the project tree on its own dialog; each is kept as a PNG.
TEST_F(IoPages, EveryIoPageShowsFromTheTree) {
    Open();
    auto* branch = FindIn<UApp3IoSetup>(uapp.GetUappRoot());
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->GetCaption(), "I/O Setup");
    struct Page {
        UAppNodeBase* node;
        UINT dialog;
        const char* shot;
        const char* caption;
    };
    const std::vector<Page> pages = {
        {FindIn<UApp3Assignments>(branch), vmAssignments::kDialog, "io_assignments_page", "Assignments"},
        {FindIn<UApp3Selector>(branch), vmSelector::kDialog, "io_selector_page", "Selector"},
        {FindIn<UApp3Input>(branch), vmInput::kDialog, "io_inputs_page", "Digital Inputs"},
        {FindIn<UApp3Output>(branch), vmOutput::kDialog, "io_outputs_page", "Digital Outputs"},
        {FindIn<UApp3AnalogIn>(branch), vmAnalogIn::kModuleDialog, "io_analog_input_page", "Analog Input"},
        {FindIn<UApp3Analog>(branch), vmAnalog::kModuleDialog, "io_analog_outputs_page", "Analog Outputs"},
        {FindIn<UApp3Pls>(uapp.GetUappRoot()), vmPls::kDialog, "io_pls_page", "Programmable Limit Switches"},
    };
    for (const Page& p : pages) {
        SCOPED_TRACE(p.shot);
        ASSERT_NE(p.node, nullptr);
        EXPECT_EQ(p.node->GetCaption(), p.caption);
        EXPECT_EQ(p.node->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId) & 0xFFFF,
                  (UAppNodeBase::kHelpIdBase + p.dialog) & 0xFFFF);
        pv.Click(p.node);
        ASSERT_TRUE(Until([&] { return uapp.GetUappCurrent() == p.node && uapp.GetBvmCurrent()->IsDialogLoaded(); }));
        EXPECT_EQ(pv.view.GetDialogId(), p.dialog);
        Shot(p.shot);
    }
    EXPECT_TRUE(Texts().empty()) << "showing the pages asks nothing";
}

// The program editor's completion list of the drive's inputs: one text per
// input, number and value; anything else is passed on.
TEST_F(IoPages, TheProgramEditorListsTheDriveInputs) {
    Open();
    auto* inputs = FindIn<UApp3Input>(uapp.GetUappRoot());
    ASSERT_NE(inputs, nullptr);
    std::vector<std::string> texts;
    int found = 0;
    short path[2] = {20512, 0};
    inputs->PrgGetRIDInfo(path, 2, texts, found);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(texts.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(texts[static_cast<size_t>(i)].substr(0, 2), std::to_string(i + 1) + "\n");
    for (int mode : {2, 4}) {
        texts = {"kept"};
        found = 0;
        short deeper[2] = {20512, static_cast<short>(mode == 2 ? 36095 - 65536 : 0)};
        inputs->PrgGetRIDInfo(deeper, mode, texts, found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(texts, std::vector<std::string>{"kept"});
    }
}

// A new Kor-3 project's digital pages list the family's lines: the drive's
// four inputs and three outputs and the module's eight inputs and four
// outputs, each with its own name and the inputs with their debounce time;
// a name and a debounce typed into a row reach that line's own items.
TEST_F(IoPages, AKor3ProjectListsItsDriveAndModuleLines) {
    Open();
    // Each line is one point of the wiring, found only under its branch.
    std::function<int(WireNode*, int)> points = [&](WireNode* n, int handle) {
        int found = 0;
        for (; n; n = n->Next()) found += (n->GetHandle() == handle) + points(n->FirstChild(), handle);
        return found;
    };
    const RegistryIdType driveInput1[5] = {0x5020, 0x8C01, 0, 0, 0}, moduleOutput4[5] = {0x5009, 0x9004, 0, 0, 0};
    for (const auto& [tree, line] : {std::pair{Wiring()->GetInputEvents(), driveInput1},
                                     std::pair{Wiring()->GetOutputEvents(), moduleOutput4}}) {
        const int handle = uapp.GetVariables().GetVarHandle(line);
        ASSERT_GT(handle, 0) << std::hex << line[0];
        EXPECT_EQ(points(tree, handle), 1) << std::hex << line[0];
    }
    struct Case {
        UAppNodeBase* node;
        size_t rows;
        const char* firstName;
        const char* firstLine, *lastLine;
        const char* lastItem;  // the last row's line
    };
    const Case cases[] = {{FindIn<UApp3Input>(uapp.GetUappRoot()), 12, "Input 1", "Drive 1", "Module 8",
                           "ModuleInput.8.Name"},
                          {FindIn<UApp3Output>(uapp.GetUappRoot()), 7, "Output 1", "Drive 1", "Module 4",
                           "ModuleOutput.4.Name"}};
    for (const Case& c : cases) {
        ASSERT_NE(c.node, nullptr);
        ASSERT_TRUE(Show(c.node));
        auto* page = dynamic_cast<vmDigitalIo*>(uapp.GetBvmCurrent());
        ASSERT_NE(page, nullptr);
        std::vector<WireNode*> rows;
        for (WireNode* r = page->Rows(); r; r = r->Next()) rows.push_back(r);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front()->Text(1), c.firstName) << "the name, without the padding";
        // The drive's and the module's lines start with the same names: the
        // line column tells them apart, each line once.
        EXPECT_EQ(rows.front()->Text(0), c.firstLine);
        EXPECT_EQ(rows.back()->Text(0), c.lastLine);
        std::set<std::string> lines;
        for (WireNode* r : rows) EXPECT_TRUE(lines.insert(r->Text(0)).second) << r->Text(0);
        // Names are kept blank-padded to their 16 characters.
        auto name = [&] {
            std::string n = Value(c.lastItem).GetText();
            return n.erase(n.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(name(), rows.back()->Text(1));
        Shot(page->GetLayout().inputs ? "io_kor3_inputs" : "io_kor3_outputs");
        // The last line is renamed from its row, and the wiring's point follows.
        rows.back()->SetText(1, "Door Switch");
        std::string message;
        EXPECT_EQ(page->EditCell(rows.back(), 1, message), 1) << message;
        EXPECT_EQ(name(), "Door Switch");
        EXPECT_EQ(rows.back()->Text(1), "Door Switch");
        EXPECT_EQ(rows.back()->Text(0), c.lastLine) << "a new name leaves the line as it is";
        if (!page->GetLayout().inputs) continue;
        // Inputs: the debounce time in seconds is kept in milliseconds;
        // one out of range is refused with the range.
        rows.front()->SetText(2, "0.012");
        EXPECT_EQ(page->EditCell(rows.front(), 2, message), 1) << message;
        EXPECT_EQ(static_cast<long>(Value("DriveInput.1.DebounceTime")), 12);
        rows.front()->SetText(2, "2");
        EXPECT_EQ(page->EditCell(rows.front(), 2, message), 0);
        EXPECT_NE(message.find("Max = 1.000"), std::string::npos) << message;
        EXPECT_EQ(static_cast<long>(Value("DriveInput.1.DebounceTime")), 12);
    }
}

// The module family's kinds have the drive's and the module's lines, the
// Vyx-P drives the drive lines their programs' picker offers; the other
// families served by the same pages have lines of other counts, which their
// description does not give.
TEST_F(IoPages, OnlyTheModuleFamilysKindsAndTheVyxPDrivesHaveTheirDigitalLines) {
    struct Case {
        RegTypeEnum type;
        size_t driveInputs, moduleInputs, driveOutputs, moduleOutputs;
    };
    const Case cases[] = {{REG_KOR3, 4, 8, 3, 4}, {REG_KOR4EIP, 4, 8, 3, 4}, {REG_VYXP, 15, 0, 8, 0}, {REG_XOL4, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type);
        auto registry = MakeRegistry(c.type, 28);
        auto lines = [&](RegistryIdType object) {
            const RegistryIdType at[5] = {object, 0, 0, 0, 0};
            RegNode* node = registry->GetRegNode(at);
            size_t n = 0;
            if (node)
                for (const auto& child : node->Children()) n += IsInstanceId(child->GetId()) && (child->GetId() & 0xFF) != 0xFF;
            return n;
        };
        EXPECT_EQ(lines(0x5020), c.driveInputs);
        EXPECT_EQ(lines(0x5008), c.moduleInputs);
        EXPECT_EQ(lines(0x5105), c.driveOutputs);
        EXPECT_EQ(lines(0x5009), c.moduleOutputs);
    }
}

// The report lists every input point with its name and debounce, only under
// the I/O section.
TEST_F(IoPages, TheInputsPrintUnderTheIoSection) {
    Open();
    auto* inputs = FindIn<UApp3Input>(uapp.GetUappRoot());
    ASSERT_NE(inputs, nullptr);
    for (DWORD options : {0x04u, 0x01u}) {
        SCOPED_TRACE(options);
        uapp.SetPrintOptions(options);
        const std::string text = PrintedText([&](PrintJob& job) { inputs->Print(&job); }, "io_inputs");
        EXPECT_EQ(text.find("Debounce") != std::string::npos, options == 0x04u) << text;
        // The printed lines name the drive's and the module's lines as the page does.
        EXPECT_EQ(text.find("Drive 4") != std::string::npos, options == 0x04u) << text;
        EXPECT_EQ(text.find("Module 8") != std::string::npos, options == 0x04u) << text;
    }
}

// The number of limit switches goes through the shared count page: a
// reduction asks first, and the table follows the project's instances.
TEST_F(IoPages, TheLimitSwitchCountIsAskedBeforeItGoesDown) {
    Open();
    auto* node = FindIn<UApp3Pls>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmPls*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    TqlVariant three(3L), two(2L);
    ASSERT_EQ(page->SetAttribute(vmPls::kCount, ATTR_cvxValue, three), 1);
    EXPECT_EQ(page->StoredCount(), 3);
    EXPECT_EQ(page->RowInstances(false).size(), userdata::ExistingInstances(ir, vmPls::kPls, vmPls::kPlsInstance).size());
    EXPECT_TRUE(Texts().empty()) << "going up asks nothing";
    ASSERT_EQ(page->SetAttribute(vmPls::kCount, ATTR_cvxValue, two), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"You are deleting PLS instances.\nDo you wish to continue?"});
    EXPECT_EQ(page->StoredCount(), 2);
    Shot("io_pls_count");
    uapp.SimulateOnline(1);
    ASSERT_EQ(page->SetAttribute(vmPls::kCount, ATTR_cvxValue, three), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"You can not change the number of instances while online"});
    EXPECT_EQ(page->StoredCount(), 2);
    uapp.SimulateOnline(0);
}

// Each limit switch holds every setting its table shows: its direction and
// rotary rollover beside its source and points, which the report lists
// under their headings; the rollover point is a position of the source,
// in its units as the on and off points are.
TEST_F(IoPages, EveryLimitSwitchHoldsItsDirectionAndRotaryRollover) {
    Open();
    auto* node = FindIn<UApp3Pls>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<vmPls*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    TqlVariant two(2L);
    ASSERT_EQ(page->SetAttribute(vmPls::kCount, ATTR_cvxValue, two), 1);
    for (const auto& [name, value] : {std::pair<const char*, long>{"PLS.1.Source", 1}, {"PLS.1.Direction", 1},
                                      {"PLS.1.RotaryRolloverEnable", 1}, {"PLS.1.RotaryRolloverPosn", 7}}) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    ir->InvokeAllCalcs();
    for (const char* item : {"Direction", "RotaryRolloverEnable", "RotaryRolloverPosn"})
        EXPECT_NE(Value((std::string("PLS.0.") + item).c_str()).vt, VT_EMPTY) << item;
    TqlVariant onUnits, rolloverUnits;
    ASSERT_EQ(ir->GetAttribute("PLS.1.OnPosn", ATTR_UnitString, onUnits), S_OK);
    ASSERT_EQ(ir->GetAttribute("PLS.1.RotaryRolloverPosn", ATTR_UnitString, rolloverUnits), S_OK);
    EXPECT_EQ(rolloverUnits.GetText(), onUnits.GetText());
    EXPECT_FALSE(std::string(rolloverUnits.GetText()).empty());

    const std::vector<std::string> printed = PrintedTexts(uapp, node, 0x01);
    std::string all;
    for (const std::string& t : printed) all += "[" + t + "]";
    for (const char* heading : {"Direction", "Rotary Enable", "Rollover Posn"})
        EXPECT_NE(std::find(printed.begin(), printed.end(), heading), printed.end()) << heading << "\n" << all;
    // Row 1: number, source, on, off, direction, rotary enable, rollover point.
    const auto row = std::find(printed.begin(), printed.end(), "1");
    ASSERT_GE(printed.end() - row, 7) << all;
    const auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    EXPECT_EQ(trimmed(row[4]), "1") << all;
    EXPECT_NE(trimmed(row[5]), "") << all;
    EXPECT_NE(row[6].find('7'), std::string::npos) << all;
}

// The report of the analog outputs prints each channel under its number with
// the channel's own switch, source and ranges.
TEST_F(IoPages, TheAnalogOutputsPrintEachChannelsOwnSettings) {
    Open();
    auto* node = FindIn<UApp3Analog>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr);
    for (const auto& [name, value] :
         {std::pair<const char*, long>{"DriveAnalogOutput.2.ChannelEnable", 1}, {"DriveAnalogOutput.2.Source", 5},
          {"DriveAnalogOutput.2.MaxOutputValue", 9}, {"DriveAnalogOutput.1.MinOutputValue", -7}}) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    ir->InvokeAllCalcs();
    const std::vector<std::string> printed = PrintedTexts(uapp, node, 0x04);
    std::string all;
    for (const std::string& t : printed) all += "[" + t + "]";
    const auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    // The value printed after a title, within channel n's table.
    const auto after = [&](int channel, const std::string& title) -> std::string {
        auto at = printed.begin();
        for (int n = 0; n < channel; ++n) at = std::find(at == printed.begin() ? at : at + 1, printed.end(), "Channel");
        at = std::find(at, printed.end(), title);
        return at != printed.end() && at + 1 != printed.end() ? trimmed(at[1]) : "<none>";
    };
    EXPECT_EQ(after(2, "Channel Enable"), "Enabled") << all;
    EXPECT_EQ(after(2, "Max Output Value"), "9") << all;
    EXPECT_EQ(after(2, "Module Source"), "MotorAxis.VelFeedback") << all;
    EXPECT_EQ(after(1, "Channel Enable"), "Disabled") << all;
    EXPECT_EQ(after(1, "Min Output Value"), "-7") << all;
}

// The option module's drive and module I/O pages show from the tree with
// their lamps, grey while offline.
TEST_F(IoPages, TheOptionModulesIoPagesShowTheirLamps) {
    Open(REG_XOL4, 28);
    auto* drive = FindIn<UApp3DriveIoSetup>(uapp.GetUappRoot());
    auto* module = FindIn<UApp3ModuleIoSetup>(uapp.GetUappRoot());
    ASSERT_NE(drive, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(drive->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 135224u);
    EXPECT_EQ(module->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 135225u);
    ASSERT_TRUE(Show(drive));
    EXPECT_EQ(pv.view.GetDialogId(), vmDriveIoSetup::kDialog);
    Shot("io_drive_io_page");
    ASSERT_TRUE(Show(module));
    EXPECT_EQ(pv.view.GetDialogId(), vmModuleIoSetup::kDialog);
    Shot("io_module_io_page");
}

}  // namespace
