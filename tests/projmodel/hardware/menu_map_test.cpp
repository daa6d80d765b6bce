// The option module's menu Modbus map from the project tree: the node and
// its page at both layouts, a variable assigned through the parameter
// dialog, the CSV file written (RFC 4180, read back by Python's csv module)
// and imported through the menus' allocators, a file without its
// "[MODBUS]" line refused, addresses checked and placed through the allocator, and the assignments a fitted
// module takes away reported at the next send. Pictures kept.
#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/MenuAssignDlg.h"
#include "projmodel/hardware/UApp3Xol4MenuSetup.h"
#include "projmodel/hardware/vmXol4MenuSetup.h"
#include "projmodel/programs/DragDataNode.h"
#include "tests/projmodel/hardware/OptionPagesFixture.h"
#include "viewkit/ITab.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using namespace optpages;
using Menu = UApp3Xol4MenuSetup::Menu;

class MenuMap : public OptionProject {
protected:
    void TearDown() override {
        vmXol4MenuSetup::SetFileChooser({});
        vmXol4MenuSetup::SetParameterAsker({});
        std::remove(path.c_str());
        OptionProject::TearDown();
        TqlWinRegistry().SetUserLevel("ModbusLevel", level);
    }
    UApp3Xol4MenuSetup* OpenMap(int rev) {
        level = TqlWinRegistry().GetUserLevel("ModbusLevel");
        TqlWinRegistry().SetUserLevel("ModbusLevel", USER_LEVEL_SYSTEM);
        Open(REG_XOL4, rev);
        auto* node = dynamic_cast<UApp3Xol4MenuSetup*>(Node(UAppNodeBase::idVariables));
        if (!node || !Show(node)) return nullptr;
        page = dynamic_cast<vmXol4MenuSetup*>(node->GetViewManager());
        return node;
    }
    void SelectTab(int tab) {
        ITab* t = nullptr;
        if (IViewkit* c = page->GetControl(vmXol4MenuSetup::kTab))
            c->QueryInterface(IID_ITab, reinterpret_cast<void**>(&t));
        ASSERT_NE(t, nullptr);
        t->SelectLogicalPage(static_cast<WORD>(tab));
        t->Release();
    }
    // The first variables of the tree that a menu takes, in tree order.
    std::vector<DragDataNode*> Assignable(Xol4MenuMgr& menu, size_t count) {
        std::vector<DragDataNode*> out;
        std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
            for (; n && out.size() < count; n = n->GetNext()) {
                int handle = 0;
                auto* d = dynamic_cast<DragDataNode*>(n);
                if (d && !n->HasChildren() && d->GetDragType() == DRAG_HANDLE && d->GetDragData(handle) &&
                    menu.SuggestParameter(handle))
                    out.push_back(d);
                if (n->GetChild()) walk(n->GetChild()->FindHead());
            }
        };
        walk(page->GetTreeTop());
        return out;
    }
    static int HandleOf(DragDataNode* d) {
        int h = 0;
        d->GetDragData(h);
        return h;
    }
    // The map at revision 36 with one variable at 20.38, which a module of
    // type 12, fitted in slot 2 behind the map's back, takes.
    void AssignAt2038WithSlot2Taking(UApp3Xol4MenuSetup*& node, int& handle) {
        node = OpenMap(36);
        ASSERT_NE(node, nullptr);
        Xol4MenuMgr& menu = node->GetMenu(UApp3Xol4MenuSetup::kMenu20Long);
        const std::vector<DragDataNode*> vars = Assignable(menu, 1);
        ASSERT_EQ(vars.size(), 1u);
        handle = HandleOf(vars[0]);
        ASSERT_EQ(menu.AssignVariable(handle, 2038), 1);
        Set("Hardware.Slot2ModuleType", 12);
    }
    std::string Read() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    vmXol4MenuSetup* page = nullptr;
    EnumUserLevel level = USER_LEVEL_NONE;
    // Named for this process: another test program may run the same cases
    // at the same time.
    std::string path = testing::TempDir() + "menu_map-" + std::to_string(::getpid()) + ".csv";
};

TEST_F(MenuMap, OlderModuleHasMenu70Only) {
    UApp3Xol4MenuSetup* node = OpenMap(30);
    ASSERT_NE(node, nullptr) << "the menu map hangs from the Network branch";
    EXPECT_EQ(node->GetCaption(), "Menu 70 Setup");
    EXPECT_EQ(pv.view.GetDialogId(), UApp3Xol4MenuSetup::kPageOlder);
    EXPECT_FALSE(node->HasMenu(UApp3Xol4MenuSetup::kMenu18));
    EXPECT_EQ(&page->CurrentGroup(), &vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenu70]);
    EXPECT_EQ(node->ManagerOfParameter(1811), nullptr) << "menu 18 is not the module's at this revision";
    Shot("menu_map_older");
}

TEST_F(MenuMap, AssignSaveClearAndLoadBack) {
    UApp3Xol4MenuSetup* node = OpenMap(36);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCaption(), "Parameter Access");
    EXPECT_EQ(pv.view.GetDialogId(), UApp3Xol4MenuSetup::kPage);
    const auto& g18 = vmXol4MenuSetup::kGroups[UApp3Xol4MenuSetup::kMenu18];
    SelectTab(0);
    ASSERT_EQ(&page->CurrentGroup(), &g18);
    // An empty map: the CSV loads, nothing to save or delete.
    EXPECT_TRUE(page->IsButtonEnabled(g18.load));
    EXPECT_FALSE(page->IsButtonEnabled(g18.save));
    EXPECT_FALSE(page->IsButtonEnabled(g18.removeAll));

    Xol4MenuMgr& menu18 = node->GetMenu(UApp3Xol4MenuSetup::kMenu18);
    const std::vector<DragDataNode*> vars = Assignable(menu18, 1);
    ASSERT_EQ(vars.size(), 1u) << "the variables tree offers a variable menu 18 takes";
    page->SelectTreeNode(vars[0]);
    EXPECT_TRUE(page->IsButtonEnabled(g18.assign));
    uapp.ClearModified();
    uint32_t offered = 0;
    vmXol4MenuSetup::SetParameterAsker([&](MenuAssignDlg& dlg) {
        offered = dlg.GetParameter();
        return IDOK;
    });
    page->Assign(g18);
    EXPECT_NE(offered, 0u);
    ASSERT_TRUE(menu18.IsVariableAssigned(HandleOf(vars[0])));
    EXPECT_EQ(page->ListHandles(g18), std::vector<int>{HandleOf(vars[0])});
    EXPECT_TRUE(node->IsModified());
    EXPECT_FALSE(page->IsButtonEnabled(g18.load)) << "a CSV file loads only into an empty map";
    EXPECT_TRUE(page->IsButtonEnabled(g18.save));
    EXPECT_TRUE(page->IsButtonEnabled(g18.removeAll));
    Shot("menu_map_menu18");

    // Saved: the five header lines, then the row of the assignment with
    // its Modbus register.
    vmXol4MenuSetup::SetFileChooser([&](bool) { return path; });
    page->Save();
    const std::string csv = Read();
    EXPECT_EQ(csv.rfind("; Coldmere Caldris Pro ModBus Table\r\n[MODBUS]  ; Table Format Type definition\r\n", 0), 0u) << csv;
    const auto* a = menu18.FindHandle(HandleOf(vars[0]));
    ASSERT_NE(a, nullptr);
    const std::string register_ = std::to_string(ModbusAddressFromMenuParameter(a->parameter));
    {
        // Python's csv module reads the data rows with twelve fields each.
        const std::string script = testing::TempDir() + "menu_map_read-" + std::to_string(::getpid()) + ".py";
        std::ofstream(script) << "import csv,sys\n"
                                 "rows=[r for r in csv.reader(l for l in open(sys.argv[1],newline='') if not l.startswith(';') and '[MODBUS]' not in l)]\n"
                                 "print(len(rows), len(rows[0]), rows[0][3])\n";
        // Isolated (-I): the shared folder of the script lends it no modules.
        FILE* p = popen(("/usr/bin/python3 -I " + script + " " + path).c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256] = {};
        fgets(buf, sizeof buf, p);
        pclose(p);
        std::remove(script.c_str());
        EXPECT_EQ(std::string(buf), "1 12 " + register_ + "\n");
    }

    // Delete all asks first; then the CSV file loads back the assignment.
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        page->DeleteAll(g18);
        ASSERT_EQ(yes.Shown().size(), 1u);
        EXPECT_EQ(yes.Shown()[0].text, "Are you sure you want to delete all address assignments?");
    }
    EXPECT_EQ(menu18.GetCount(), 0);
    EXPECT_TRUE(page->ListHandles(g18).empty());
    EXPECT_TRUE(page->IsButtonEnabled(g18.load));
    page->Load();
    ASSERT_TRUE(menu18.IsVariableAssigned(HandleOf(vars[0])));
    EXPECT_EQ(menu18.FindHandle(HandleOf(vars[0]))->parameter, a ? offered : 0u);
    EXPECT_EQ(page->ListHandles(g18).size(), 1u);
}

// The import refuses a file without its "[MODBUS]" line, addresses out of
// 16 bits or of every menu, and a register another variable holds.
TEST_F(MenuMap, ImportChecksTheFileAndEveryAddress) {
    UApp3Xol4MenuSetup* node = OpenMap(36);
    ASSERT_NE(node, nullptr);
    Xol4MenuMgr& menu70 = node->GetMenu(UApp3Xol4MenuSetup::kMenu70);
    const std::vector<DragDataNode*> vars = Assignable(menu70, 1);
    ASSERT_EQ(vars.size(), 1u);
    IKor3Variables* vars_ = nullptr;
    ASSERT_EQ(ir->GetZentarVariables(&vars_), S_OK);
    const std::string first = fieldbus::VariableUserName(vars_, HandleOf(vars[0]));
    // The variable again: a variable takes one register only.
    const std::string second = first;
    vars_->Release();
    ASSERT_FALSE(first.empty());

    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        Write(first + ",INT32,Drive,23401\r\n");
        EXPECT_EQ(node->LoadModbusCsv(path), 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.find("missing the Key word [MODBUS]"), std::string::npos);
        EXPECT_EQ(menu70.GetCount(), 0) << "nothing is imported from a file without its key word";
    }
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // 23401 is 70.17; 23485 is 70.101, which the drive keeps.
    Write("[MODBUS]\r\n" + first + ",INT32,Drive,23401\r\n" + second + ",INT32,Drive,23403\r\n" + second +
          ",INT32,Drive,89001\r\n" + second + ",INT32,Drive,23385\r\n" + second + ",INT32,Drive,23485\r\n"
          "\"No,Such\",INT32,Drive,23403\r\n");
    EXPECT_EQ(node->LoadModbusCsv(path), 1);
    ASSERT_TRUE(menu70.IsVariableAssigned(HandleOf(vars[0])));
    EXPECT_EQ(menu70.FindHandle(HandleOf(vars[0]))->parameter, 7017);
    EXPECT_EQ(menu70.GetCount(), 1);
    // Every bad row once, all in one box.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    std::vector<std::string> texts;
    std::istringstream lines(boxes.Shown()[0].text);
    for (std::string line; std::getline(lines, line);) texts.push_back(line);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "Modbus Address 23403 can not be assigned to the Variable - \"" + second + "\"");
    EXPECT_EQ(texts[1], "Modbus Address 89001 can not be assigned to the Variable - \"" + second + "\"")
        << "no address is cut to 16 bits";
    EXPECT_EQ(texts[2], "Modbus Address 23385 is in none of the drive menus - \"" + second + "\"");
    EXPECT_EQ(texts[3], "Modbus Address 23485 can not be assigned to the Variable - \"" + second + "\"");
    EXPECT_EQ(texts[4], "Unable to find Variable - \"No,Such\"");
}

// A module of type 12 fitted in a slot takes 20.38 to 20.40: the variable
// there loses its row at the next send, and the user is told which.
TEST_F(MenuMap, AFittedModuleRemovesAnAssignmentAndSaysSo) {
    UApp3Xol4MenuSetup* node = nullptr;
    int handle = 0;
    ASSERT_NO_FATAL_FAILURE(AssignAt2038WithSlot2Taking(node, handle));
    Xol4MenuMgr& menu = node->GetMenu(UApp3Xol4MenuSetup::kMenu20Long);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    int ok = 1;
    std::string messages;
    uapp.ClearModified();
    node->SendToRegistry(ok, messages, 1);
    EXPECT_FALSE(menu.IsVariableAssigned(handle));
    EXPECT_EQ(menu.GetParameterState(2038), 2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("(20.38)"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_TRUE(node->IsModified());
    // The module gone, the block is the user's again, without a message.
    Set("Hardware.Slot2ModuleType", 1);
    node->SendToRegistry(ok, messages, 1);
    EXPECT_EQ(menu.GetParameterState(2038), 0);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// Only showing a slot's page leaves the map as it is: the assignment a
// module fitted elsewhere would take stays until the map is sent.
TEST_F(MenuMap, ShowingASlotPageLeavesTheMapAlone) {
    UApp3Xol4MenuSetup* node = nullptr;
    int handle = 0;
    ASSERT_NO_FATAL_FAILURE(AssignAt2038WithSlot2Taking(node, handle));
    Xol4MenuMgr& menu = node->GetMenu(UApp3Xol4MenuSetup::kMenu20Long);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    uapp.ClearModified();
    ASSERT_TRUE(Show(Node(UAppNodeBase::idSlot2)));
    ASSERT_TRUE(Show(Node(UAppNodeBase::idSlot1)));
    EXPECT_TRUE(menu.IsVariableAssigned(handle));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(node->IsModified());
}

// A file that cannot be written is reported, not taken for saved.
TEST_F(MenuMap, SaveToAFolderThatIsNotThere) {
    UApp3Xol4MenuSetup* node = OpenMap(36);
    ASSERT_NE(node, nullptr);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_EQ(node->SaveModbusCsv("/nonexistent/folder/map.csv"), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Unable to open file - /nonexistent/folder/map.csv");
    // A device at the name is never written through: the file is replaced whole or not at all.
    EXPECT_EQ(node->SaveModbusCsv("/dev/full"), 0);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Unable to open file - /dev/full");
}

}  // namespace
