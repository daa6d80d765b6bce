// The drag trees built from the description tables over a Kor-3 registry:
// pruning, prefixes, levels, sorting, the program kinds' filters, the drag
// texts and the dump.
#include "DragFixture.h"
#include "projmodel/ZentarPrgVariables.h"
#include "projmodel/prg/PrgCoding.h"
#include "tests/projmodel/prg/PrgFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

namespace {

int Rows(const tagTreeItem* table) {
    int n = 0;
    while (table[n].label) ++n;
    return n;
}

const tagTreeItem* FindFolder(const tagTreeItem* table, const std::string& label) {
    for (const tagTreeItem* row = table; row->label; ++row)
        if (!row->start && label == row->label) return row;
    return nullptr;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

DragDataNode* FindText(DragDataNode* top, const std::string& text) {
    DragDataNode* found = nullptr;
    DragTree::Walk(top, [&](DragDataNode* n) {
        if (!found && n->GetText() == text) found = n;
    });
    return found;
}

const RegistryIdType kIndex[] = {0x5007, 0};
const RegistryIdType kNowhere[] = {0xFFFE, 0};

// A folder row and a registry row with the masks given.
tagTreeItem Folder(const char* label, int level, DRAGCODE code = DRAG_NONE, int string = -1) {
    return {label, level, -1, code, string, -1, 0x10, nullptr, 0, 0, 0, 0, -1};
}
tagTreeItem Registry(const RegistryIdType* start, int level, int selection1, int visible, int label) {
    return {"", level, -1, DRAG_HANDLE, -1, -1, 0, start, selection1, 255, visible, label, -1};
}
tagTreeItem End() { return {nullptr, 0, -1, DRAG_NONE, -1, -1, 0, nullptr, 0, 0, 0, 0, -1}; }

}  // namespace

TEST(DragTables, RowsAndTextsAsTheProgramPagesUseThem) {
    EXPECT_EQ(Rows(ProgramTreeItems), 32);
    EXPECT_EQ(Rows(ProgramTreeItemsSystem), 119);
    EXPECT_EQ(Rows(TreePopUpVariables), 225);
    EXPECT_EQ(Rows(BitPackVariables), 223);
    EXPECT_EQ(Rows(TreeVyxelVariables), 42);
    EXPECT_STREQ(DragStrings[0], "\nIf /*Enter a logical test expression.*/  Then\n\nEndif");
    EXPECT_STREQ(DragStrings[23], "\n/*Enter variable to change.*/ = /*Enter equation to assign to the variable.*/ ");
    EXPECT_STREQ(DragStrings[32], "\nBreak Wire From /*Enter an Output Event*/ To /*Enter an Input Event*/");

    // The packed-bits table: the popup's rows without "Packed Bits", with
    // the packed selection except in the folders that keep theirs.
    EXPECT_NE(FindFolder(TreePopUpVariables, "Packed Bits"), nullptr);
    EXPECT_EQ(FindFolder(BitPackVariables, "Packed Bits"), nullptr);
    const tagTreeItem* bits = FindFolder(BitPackVariables, "Bits");
    const tagTreeItem* queue = FindFolder(BitPackVariables, "Queue");
    const tagTreeItem* capture = FindFolder(BitPackVariables, "Capture");
    ASSERT_TRUE(bits && queue && capture);
    EXPECT_EQ(bits[1].selection1, 0x3C0320);
    EXPECT_EQ(queue[1].selection1, 0x3E0000);
    EXPECT_EQ(capture[1].selection1, 0x3E0320);
    EXPECT_EQ(FindFolder(TreePopUpVariables, "Capture")[1].selection1, 0x3E0000);
}

TEST(DragTree, EasyProgramTreeOffersTheMotionCommandsAsWholeLines) {
    Kor3Dictionary k;
    DragTree t(k.dict, ProgramTreeItems, USER_LEVEL_EASY);
    ASSERT_NE(t.top, nullptr);
    const auto lines = t.Lines();
    // Row 0 stays although nothing lies below it; the other folders without
    // a leaf are pruned.
    EXPECT_EQ(lines.front(), "0 Program Flow");
    EXPECT_FALSE(Has(lines, "0 Program Array Access"));
    EXPECT_FALSE(Has(lines, "0 Modbus Slave"));
    EXPECT_TRUE(Has(lines, "0 Motion"));
    EXPECT_TRUE(Has(lines, "1 Index.Initiate"));
    EXPECT_TRUE(Has(lines, "1 Program.Initiate"));
    DragDataNode* initiate = FindText(t.top, "Index.Initiate");
    ASSERT_NE(initiate, nullptr);
    std::string text;
    EXPECT_TRUE(initiate->GetDragData(text));
    EXPECT_EQ(text, "\nIndex.#.Initiate");
    EXPECT_EQ(initiate->GetDragType(), DRAG_HANDLE);
    EXPECT_EQ(initiate->GetDisplayAttribute(DRAGATTR_DRAGGABLE), 2u);
    int handle = 0;
    EXPECT_TRUE(initiate->GetDragData(handle));
    EXPECT_EQ(t.top->FindHandle(static_cast<unsigned>(handle)), initiate);
    // A folder carries nothing.
    DragDataNode* motion = FindText(t.top, "Motion");
    EXPECT_FALSE(motion->GetDragData(text));
    EXPECT_EQ(text, "Internal Error, in DragDataNode");
    EXPECT_EQ(motion->GetDisplayAttribute(DRAGATTR_EXPANDED), 1u);
    EXPECT_EQ(motion->GetDisplayAttribute(DRAGATTR_DRAGGABLE), 0u);
}

TEST(DragTree, SystemTableSortsOnlyBelowTheSecondLevel) {
    Kor3Dictionary k;
    DragTree t(k.dict, ProgramTreeItemsSystem, USER_LEVEL_SYSTEM);
    ASSERT_NE(t.top, nullptr);
    const auto before = t.Lines();
    DragDataNode::SortMeAndSiblings(2, t.top);
    const auto after = t.Lines();
    std::vector<std::string> topBefore, topAfter;
    for (const auto& l : before)
        if (l[0] == '0' || l[0] == '1') topBefore.push_back(l);
    for (const auto& l : after)
        if (l[0] == '0' || l[0] == '1') topAfter.push_back(l);
    EXPECT_EQ(topBefore, topAfter);  // levels 0 and 1 keep the table order
    DragDataNode* units = FindText(t.top, "AccelUnits");
    ASSERT_NE(units, nullptr);
    std::vector<std::string> children;
    for (DragDataNode* c = units->FirstChild(); c; c = c->Next()) children.push_back(c->GetText());
    ASSERT_GT(children.size(), 2u);
    EXPECT_TRUE(std::is_sorted(children.begin(), children.end())) << children.front();
    // Case-sensitive: capitals before small letters.
    EXPECT_LT(std::find(children.begin(), children.end(), "Name"),
              std::find(children.begin(), children.end(), "cvxReference"));
}

TEST(DragTree, PruningAndLevelsOfHandMadeTables) {
    Kor3Dictionary k;
    k.Instance(0x5007, 0x80FF, 1);
    // The instance's name may be left out before Vel.
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(k.registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    int vel = 0;
    ASSERT_EQ(vars->GetVarHandle("Index.1.Vel", 11, vel), S_OK);
    TqlVariant optional(1);
    EXPECT_EQ(vars->SetVarHandleAttribute(vel, ATTR_ParentOptional, optional), S_OK);
    vars->Release();
    // A folder with nothing below, a folder with a fixed text, a row that
    // skips a level, a registry row that finds nothing, and a registry row
    // whose leaves lie two hidden levels (object, instance) below it.
    const tagTreeItem table[] = {
        Folder("Top", 0),
        Folder("Empty", 1),
        Folder("Texts", 1),
        Folder("If", 2, DRAG_STRING, 0),
        Folder("Beyond", 2, DRAG_STRING, kDragStringCount),
        Folder("Skipped", 4),
        Folder("Nothing", 1),
        Registry(kNowhere, 2, 0x3C0000, 0x5, 0x4),
        Folder("Index", 1),
        Registry(kIndex, 2, 0x3C0000, 0x4, 0x120),
        End(),
    };
    DragTree t(k.dict, table, USER_LEVEL_SYSTEM);
    ASSERT_NE(t.top, nullptr);
    const auto lines = t.Lines();
    EXPECT_FALSE(Has(lines, "1 Empty"));
    EXPECT_FALSE(Has(lines, "1 Nothing"));
    EXPECT_FALSE(Has(lines, "4 Skipped"));
    EXPECT_TRUE(Has(lines, "1 Texts"));
    EXPECT_TRUE(Has(lines, "2 If"));
    EXPECT_TRUE(Has(lines, "2 Index.1.Dist")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Has(lines, "2 Index.Vel"));
    EXPECT_FALSE(Has(lines, "2 Index.1.Vel"));
    DragDataNode* text = FindText(t.top, "If");
    std::string drag;
    EXPECT_TRUE(text->GetDragData(drag));
    EXPECT_EQ(drag, DragStrings[0]);
    EXPECT_EQ(text->GetDisplayAttribute(DRAGATTR_DRAGGABLE), 2u);
    // A string index past the fixed texts gives no text.
    EXPECT_FALSE(FindText(t.top, "Beyond")->GetDragData(drag));
    EXPECT_EQ(drag, "Internal Error, in DragDataNode");
    // Every leaf of the hidden levels sits directly below its folder.
    DragDataNode* index = FindText(t.top, "Index");
    for (DragDataNode* c = index->FirstChild(); c; c = c->Next()) {
        EXPECT_EQ(c->GetTreeLevel(), 2);
        EXPECT_EQ(c->GetText().rfind("Index.", 0), 0u) << c->GetText();
        EXPECT_EQ(c->GetDragType(), DRAG_HANDLE);
    }
    DragDataNode* dist = FindText(t.top, "Index.1.Dist");
    EXPECT_EQ(dist->GetParmSize(), 32);
}

TEST(DragTree, RowsThatFindNoPlaceAreDroppedAndAnEmptyTableGivesNone) {
    Kor3Dictionary k;
    // Row 0 at level 1: the level-0 row after it has no parent to join.
    const tagTreeItem orphan[] = {Folder("Start", 1), Folder("Orphan", 0, DRAG_STRING, 1), End()};
    DragTree t(k.dict, orphan, USER_LEVEL_EASY);
    ASSERT_NE(t.top, nullptr);
    EXPECT_EQ(t.Lines(), std::vector<std::string>{"1 Start"});

    const tagTreeItem empty[] = {End()};
    DragDataNode root;
    EXPECT_EQ(root.CreateRoot(&k.dict, USER_LEVEL_EASY, EnumUserLevelGroup{}, empty, DRAGFILTER_NORMAL), nullptr);
}

TEST(DragTree, ProgramKindsSeeOnlyTheirVariablesWithTheirDragTexts) {
    Kor3Dictionary k;
    // Index Initiate is not for real-time programs; a cyclic program drags
    // its own text for it.
    int initiate = 0;
    {
        DragTree normal(k.dict, ProgramTreeItems, USER_LEVEL_EASY);
        DragDataNode* node = FindText(normal.top, "Index.Initiate");
        ASSERT_NE(node, nullptr);
        initiate = node->GetVarHandle();
    }
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(k.registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    TqlVariant yes(1), cyclicText(std::string("Index.#.Initiate 'cyclic"));
    EXPECT_EQ(vars->SetVarHandleAttribute(initiate, ATTR_NoServo, yes), S_OK);
    EXPECT_EQ(vars->SetVarHandleAttribute(initiate, ATTR_NoCyclic, yes), S_OK);
    EXPECT_EQ(vars->SetVarHandleAttribute(initiate, ATTR_ServoDragString, cyclicText), S_OK);
    vars->Release();

    DragTree servo(k.dict, ProgramTreeItems, USER_LEVEL_EASY, DRAGFILTER_SERVO);
    EXPECT_EQ(FindText(servo.top, "Index.Initiate"), nullptr);
    ASSERT_NE(FindText(servo.top, "Program.Initiate"), nullptr);
    std::string text;
    EXPECT_TRUE(FindText(servo.top, "Program.Initiate")->GetDragData(text));
    EXPECT_EQ(text, "\nProgram.#.Initiate");
    DragTree cyclic(k.dict, ProgramTreeItems, USER_LEVEL_EASY, DRAGFILTER_CYCLIC);
    EXPECT_EQ(FindText(cyclic.top, "Index.Initiate"), nullptr);
}

TEST(DragTree, DumpWritesLevelsIndentsAndHelpLines) {
    Kor3Dictionary k;
    k.Instance(0x5007, 0x80FF, 1);
    const tagTreeItem table[] = {Folder("Index", 0), Registry(kIndex, 1, 0x3C0000, 0x4, 0x120), End()};
    DragTree t(k.dict, table, USER_LEVEL_SYSTEM);
    DragDataNode* dist = FindText(t.top, "Index.1.Dist");
    ASSERT_NE(dist, nullptr);
    IKor3Variables* vars = nullptr;
    ASSERT_EQ(k.registry->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
    TqlVariant help(std::string("Distance of the move.\nIn user units."));
    EXPECT_EQ(vars->SetVarHandleAttribute(dist->GetVarHandle(), ATTR_HelpString, help), S_OK);
    vars->Release();

    const std::string file = ::testing::TempDir() + "drag_dump.txt";
    DragDataNode::DumpInitialize(file, USER_LEVEL_SYSTEM);
    DragDataNode::DumpMeAndSiblings(file, t.top, TRUE);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        ASSERT_FALSE(line.empty());
        ASSERT_EQ(line.back(), '\r') << "a line feed inside a dump line: " << line;
        line.pop_back();
        lines.push_back(line);
    }
    in.close();
    std::remove(file.c_str());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "File Name: " + file);
    EXPECT_EQ(lines[1], "Program Mode: System Mode");
    EXPECT_EQ(lines[2], "===============================");
    EXPECT_EQ(lines[3], "0 Index");
    auto at = std::find(lines.begin(), lines.end(), "1    Index.1.Dist");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(at[1], "   >>>>>>  Distance of the move.");
    EXPECT_EQ(at[2], "   >>>>>>  In user units.");
    // A line of 256 characters or more is cut to 255.
    DragDataNode::DumpInitialize(file, USER_LEVEL_EASY);
    DragDataNode::DumpFormatedData(file, "%s", std::string(300, 'x').c_str());
    std::ifstream cut(file, std::ios::binary);
    std::string line;
    for (int i = 0; i < 4; ++i) std::getline(cut, line);
    EXPECT_EQ(line, std::string(255, 'x') + "\r");
    cut.close();
    std::remove(file.c_str());
    // The dump replaces its file whole: a link planted at its name is
    // replaced, its target keeps what it held.
    const std::string target = ::testing::TempDir() + "drag_dump_target.txt";
    std::ofstream(target, std::ios::binary) << "keep";
    ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
    DragDataNode::DumpInitialize(file, USER_LEVEL_SYSTEM);
    DragDataNode::DumpMeAndSiblings(file, t.top, FALSE);
    std::ifstream kept(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep");
    std::ifstream dumped(file, std::ios::binary);
    std::getline(dumped, line);
    EXPECT_EQ(line, "File Name: " + file + "\r");
    std::remove(file.c_str());
    std::remove(target.c_str());

    EXPECT_EQ(DragDataNode::DumpFileName(1, USER_LEVEL_EASY, FALSE, "Prog"), "Kor3_ProgVRZ_TreeData_Prog.txt");
    EXPECT_EQ(DragDataNode::DumpFileName(7, USER_LEVEL_SYSTEM, TRUE, "Popup"), "Xol4_ProgSysMode_Reddot_Popup.txt");
    EXPECT_EQ(DragDataNode::DumpFileName(99, static_cast<EnumUserLevel>(3), TRUE, "Popup"),
              "kor3temp_TreeData_Popup.txt");
}

namespace {

// Every command that a program tree offers, one per line, with each value
// field ("#") filled in with an instance the project holds.
std::string CommandLines(DragDataNode* top, const std::map<std::string, std::string>& instances,
                         std::vector<std::string>& words) {
    std::string text;
    DragTree::Walk(top, [&](DragDataNode* n) {
        std::string drag;
        if (n->GetDragType() != DRAG_HANDLE || !n->GetDragData(drag) || drag.empty() || drag[0] != '\n') return;
        std::string line = drag.substr(1);
        const std::string object = line.substr(0, line.find('.'));
        const size_t field = line.find('#');
        if (field != std::string::npos) {
            auto it = instances.find(object);
            if (it == instances.end()) return;  // no such instance in the project: nothing to fill in
            line.replace(field, 1, it->second);
        }
        words.push_back(line);
        text += line + "\n";
    });
    return text;
}

}  // namespace

// A program made only of the commands the program trees offer compiles in
// every program kind that shows a tree, through the project's own variable
// dictionary: no attribute is granted by the test.
TEST(DragTree, ProgramsOfTheOfferedWordsCompileInEveryKind) {
    Kor3Dictionary k;
    k.Instance(0x5007, 0x80FF, 1);  // Index.1
    k.Instance(0x5013, 0x88FF, 1);  // Home.1
    k.Instance(0x501D, 0xACFF, 1);  // Jog.1
    k.Instance(0x500A, 0x84FF, 2);  // Program.2
    k.Instance(0x5031, 0xCCFF, 1);  // Capture.1
    const std::map<std::string, std::string> instances = {
        {"Index", "1"}, {"Home", "1"}, {"Jog", "1"}, {"Program", "2"}, {"Capture", "1"}};

    struct Kind {
        int kind;
        EnumFilterDragDataNode filter;
        const tagTreeItem* table;
        EnumUserLevel level;
    };
    for (const Kind& c : {Kind{0, DRAGFILTER_NORMAL, ProgramTreeItems, USER_LEVEL_EASY},
                          Kind{0, DRAGFILTER_NORMAL, ProgramTreeItemsSystem, USER_LEVEL_SYSTEM},
                          Kind{3, DRAGFILTER_SERVO, ProgramTreeItems, USER_LEVEL_EASY},
                          Kind{4, DRAGFILTER_CYCLIC, ProgramTreeItems, USER_LEVEL_EASY},
                          Kind{4, DRAGFILTER_CYCLIC, ProgramTreeItemsSystem, USER_LEVEL_SYSTEM}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " level " + std::to_string(c.level));
        DragTree tree(k.dict, c.table, c.level, c.filter);
        std::vector<std::string> words;
        TestProgramNode node;
        node.text = CommandLines(tree.top, instances, words);
        node.cyclic = c.kind == 4;
        for (const char* expected : {"Index.1.Initiate", "Home.1.Initiate", "Program.2.Initiate", "Jog.1.Stop"})
            EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;

        ZentarPrgVariables variables(k.dict);
        variables.SetXolAdvSysMode(c.level, 0);
        CByteArray code;
        PrgCoding coding;
        coding.SetVariables(&variables);
        coding.SetOutput(&code);
        EXPECT_TRUE(coding.Compile(&node, c.kind));
        std::string messages;
        for (const PrgInstrMsg& r : node.records)
            if (!r.message.empty()) messages += std::to_string(r.line) + ": " + r.message + "\n";
        EXPECT_TRUE(node.compiledWithoutError) << node.text << messages;
        EXPECT_GT(code.size(), 2u * words.size());
    }
}

// The editor's variables tree shows, under each folder, the variables of the
// objects its rows name: a variable the description data give no group of
// its own is shown under every folder that names its object, one with a
// group of its own only under the folders of that group.
TEST(DragTree, VariablesPickerShowsEachFoldersObjectVariables) {
    Kor3Dictionary k;
    k.Instance(0x5007, 0x80FF, 1);  // Index.1
    k.Instance(0x501D, 0xACFF, 1);  // Jog.1
    DragTree t(k.dict, TreePopUpVariables, USER_LEVEL_EASY);
    ASSERT_NE(t.top, nullptr);
    // The folders and the variables below each, by the folder's name.
    std::map<std::string, std::vector<std::string>> below;
    std::string folder;
    for (const std::string& line : t.Lines()) {
        if (line.rfind("1 ", 0) == 0) folder = line.substr(2);
        else if (line.rfind("0 ", 0) != 0) below[folder].push_back(line);
    }
    std::string shown;
    for (const auto& [name, lines] : below) shown += name + "(" + std::to_string(lines.size()) + ") ";
    for (const char* expected : {"Jog", "Index", "Variables", "Home", "Inputs", "Outputs", "Ramps", "Velocity",
                                 "Setup", "Faults"})
        EXPECT_FALSE(below[expected].empty()) << expected << " in " << shown;
    auto under = [&](const std::string& name, const std::string& prefix) {
        return std::count_if(below[name].begin(), below[name].end(),
                             [&](const std::string& l) { return l.find(" " + prefix) != std::string::npos; });
    };
    EXPECT_GT(under("Jog", "Jog."), 0) << shown;
    EXPECT_GT(under("Index", "Index."), 0) << shown;
    EXPECT_GT(under("Variables", "Var."), 0) << shown;
    // MotorAxis's DriveType carries group 19: under "Setup", not "Ramps".
    auto has = [&](const std::string& name, const std::string& line) {
        return std::find(below[name].begin(), below[name].end(), line) != below[name].end();
    };
    EXPECT_TRUE(has("Setup", "2 DriveType")) << shown;
    EXPECT_FALSE(has("Ramps", "2 DriveType")) << shown;
    EXPECT_TRUE(has("Ramps", "2 Jog.1")) << shown;
}
