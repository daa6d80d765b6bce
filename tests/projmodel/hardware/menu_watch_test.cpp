// The drive menu watch: its lists built from the host drive's catalogue
// for the motor mode and from the fitted option modules, the parameter
// texts it accepts, and Read all online to the simulated device with the
// drive's values given by the parameter channel: each row selected on the
// module and read, defaults marked, the "Parameters" branch reading
// nothing, and a row that does not parse stopping before anything of it is
// written. Pictures kept.
#include "projmodel/hardware/UApp3RkMenuParameters.h"
#include "projmodel/hardware/vmRkMenuParameter.h"
#include "tests/projmodel/hardware/OptionSimFixture.h"
#include "zentar/ICmp.h"

#include <map>
#include <utility>

namespace {

using namespace optpages;

// The drive's parameter channel: values by menu.parameter, a refusal for
// any other.
class FakeCmp : public ICmp {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    BOOL IsUsingCmp() override { return TRUE; }
    HRESULT ReadParameter(BYTE menu, BYTE parameter, int* decimals, int* value) override {
        reads.emplace_back(menu, parameter);
        auto it = values.find({menu, parameter});
        if (it == values.end()) return E_FAIL;
        *decimals = it->second.first;
        *value = it->second.second;
        return S_OK;
    }
    HRESULT WriteParameter(BYTE, BYTE, int, UINT) override { return E_FAIL; }
    HRESULT GetLastErrorCode(int* code) override {
        *code = 3;
        return S_OK;
    }
    HRESULT GetLastErrorText(std::string* text) override {
        *text = "Parameter does not exist";
        return S_OK;
    }
    std::map<std::pair<int, int>, std::pair<int, int>> values;
    std::vector<std::pair<int, int>> reads;
};

int Rows(TqlNode<>* head) {
    int n = 0;
    for (; head; head = head->GetNext()) ++n;
    return n;
}

std::string Cell(TqlNode<>* row, int column) { return row ? row->ElementAt(column).GetValue() : "(none)"; }

TEST(MenuWatchTexts, ParameterTextsAndScaledValues) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    struct Case {
        const char* text;
        bool ok;
        unsigned menu, parameter;
        const char* message;
    } cases[] = {
        {"1.06", true, 1, 6, nullptr},
        {"0.50", true, 0, 50, nullptr},
        {"", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:"},
        {"1a.2", false, 0, 0, "Only numbers with a period are accepted for Menu.Parameter:1a.2"},
        {"106", false, 0, 0, "Must have a period between menu Id and parameter Id for Menu.Parameter:106"},
        {"1.2.3", false, 0, 0, "Must have a period between menu Id and parameter Id for Menu.Parameter:1.2.3"},
        {"100.1", false, 0, 0, "Range for Menu in Menu.Parameter: is 0 to 99"},
        {"1.100", false, 0, 0, "Range for Parameter in Menu.Parameter: is 0 to 99"},
        {"65537.1", false, 0, 0, "Range for Menu in Menu.Parameter: is 0 to 99"},
        {"99999999999999999999.1", false, 0, 0, "Range for Menu in Menu.Parameter: is 0 to 99"},
    };
    for (const Case& c : cases) {
        const size_t before = boxes.Shown().size();
        unsigned menu = 7, parameter = 7;
        EXPECT_EQ(vmRkMenuParameter::ParseMenuParameter(c.text, menu, parameter), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(menu, parameter), std::make_pair(c.menu, c.parameter)) << c.text;
            EXPECT_EQ(boxes.Shown().size(), before) << c.text;
        } else {
            ASSERT_EQ(boxes.Shown().size(), before + 1) << c.text;
            EXPECT_EQ(boxes.Shown().back().text, c.message);
        }
    }
    EXPECT_EQ(vmRkMenuParameter::FormatScaledValue(30000, 1), "3000.0");
    EXPECT_EQ(vmRkMenuParameter::FormatScaledValue(329, 2), "3.29");
    EXPECT_EQ(vmRkMenuParameter::FormatScaledValue(-5, 0), "-5");
    EXPECT_EQ(vmRkMenuParameter::OptionIdOfModuleType(6), 240);
    EXPECT_EQ(vmRkMenuParameter::OptionIdOfModuleType(1), 0);
    EXPECT_EQ(vmRkMenuParameter::OptionIdOfModuleType(12), 208);
    EXPECT_EQ(vmRkMenuParameter::OptionName(262), "Universal Feedback Module");
    EXPECT_EQ(vmRkMenuParameter::OptionName(410), "[Option:410]");
}

class MenuWatch : public OptionSimProject {
protected:
    vmRkMenuParameter* OpenPage() {
        // The node is in the tree while the advanced views are shown.
        if (!Node(UAppNodeBase::idRkMenuParameters)) uapp.ShowAdvanceTab(1);
        UAppNodeBase* node = Node(UAppNodeBase::idRkMenuParameters);
        if (!node || !Show(node)) return nullptr;
        EXPECT_EQ(node->GetCaption(), "Drive Menu Watch");
        return dynamic_cast<vmRkMenuParameter*>(node->GetViewManager());
    }
    void Set(const char* name, long value) {
        TqlVariant v(value);
        ASSERT_EQ(ir->SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    FakeCmp cmp;
};

TEST_F(MenuWatch, ListsFollowTheMotorModeAndTheFittedModules) {
    Set("RkDrive.DriveMode", 3);  // servo
    Set("Hardware.Slot1ModuleType", 6);  // the CAN interface
    Set("Hardware.Slot2ModuleType", 1);  // no known option
    vmRkMenuParameter* page = OpenPage();
    ASSERT_NE(page, nullptr) << "the drive menu watch hangs from the hardware branch";
    EXPECT_FALSE(page->IsBuiltForVector());
    EXPECT_EQ(Rows(page->GetMenuList(0)), 48) << "servo: no 0.33 and no 0.47";
    EXPECT_EQ(page->FindRow(0, 33), nullptr);
    EXPECT_EQ(page->FindRow(0, 47), nullptr);
    // The option module's menu: its rows and its name; the unknown module's menu is empty.
    EXPECT_EQ(page->GetOptionId(1), 240);
    EXPECT_EQ(Rows(page->GetMenuList(15)), 6);
    TqlNode<>* baud = page->FindRow(15, 4);
    EXPECT_EQ(Cell(baud, vmRkMenuParameter::kDescription), "Fieldbus baud rate");
    EXPECT_EQ(Cell(baud, vmRkMenuParameter::kDefault), "127");
    EXPECT_EQ(Cell(baud, vmRkMenuParameter::kAttributes), "RW[Size:8]");
    EXPECT_EQ(Cell(baud, vmRkMenuParameter::kOptions), "CAN Interface");
    EXPECT_EQ(Cell(page->FindRow(15, 2), vmRkMenuParameter::kAttributes), "RO[Size:16]");
    EXPECT_EQ(Rows(page->GetMenuList(16)), 0);
    EXPECT_EQ(page->GetSelectedMenu(), 1) << "Read all reads the list shown first";
    // The drive programs are kept aside: the initialise program under the
    // hardware branch while the advanced views show, the drive-mode program never.
    UAppNodeBase* hardware = Node(UAppNodeBase::idHardware);
    ASSERT_NE(hardware, nullptr);
    ASSERT_NE(hardware->FindNode(UAppNodeBase::idRkInitialize), nullptr);
    EXPECT_EQ(Node(UAppNodeBase::idRkDriveMode), nullptr);
    Shot("menu_watch_menu1");

    // The module is changed: the page's next load rebuilds its menu.
    Set("Hardware.Slot1ModuleType", 4);
    Set("RkDrive.DriveMode", 2);
    pv.Click(uapp.GetUappRoot());
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); }));
    ASSERT_EQ(OpenPage(), page);
    EXPECT_EQ(page->GetOptionId(1), 262);
    EXPECT_EQ(Cell(page->FindRow(15, 1), vmRkMenuParameter::kOptions), "Universal Feedback Module");
    EXPECT_EQ(page->FindRow(15, 4), nullptr);
    EXPECT_TRUE(page->IsBuiltForVector()) << "a change of the motor mode rebuilds every list";
    EXPECT_EQ(Rows(page->GetMenuList(0)), 50);
}

TEST_F(MenuWatch, ReadAllOnlineSelectsReadsAndMarks) {
    uapp.SetICmp(&cmp);
    for (RegistryIdType item : {8740u, 8741u}) {
        const RegistryIdType at[5] = {20578, item, 0, 0, 0};
        DeviceValue(at, 0);
    }
    vmRkMenuParameter* page = OpenPage();
    ASSERT_NE(page, nullptr);
    uapp.ChangeOnlineStatus(0);
    EXPECT_FALSE(Enabled(page, vmRkMenuParameter::kReadAll)) << "Read all is off offline";
    EXPECT_FALSE(Enabled(page, vmRkMenuParameter::kClear)) << "the buttons without a function are off";
    uapp.ChangeOnlineStatus(1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return Enabled(page, vmRkMenuParameter::kReadAll) == TRUE; }));

    // The "Parameters" branch is no menu: the list shown stays, and Read
    // all reads that list.
    page->SelectMenu(vmRkMenuParameter::kParametersItem);
    EXPECT_EQ(page->GetSelectedMenu(), 1);
    page->ReadAll();
    EXPECT_EQ(static_cast<int>(cmp.reads.size()), Rows(page->GetMenuList(1)));
    cmp.reads.clear();

    page->SelectMenu(3);
    TqlNode<>* head = page->GetMenuList(3);
    ASSERT_NE(head, nullptr);
    const int rows = Rows(head);
    ASSERT_GE(rows, 3);
    // The first row holds its default, the second another value, the third
    // is refused by the drive.
    unsigned m = 0, p0 = 0, p1 = 0, p2 = 0;
    ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(Cell(head, 0), m, p0));
    ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(Cell(head->GetNext(), 0), m, p1));
    ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(Cell(head->GetNext()->GetNext(), 0), m, p2));
    cmp.values[{3, static_cast<int>(p0)}] = {0, 0};
    cmp.values[{3, static_cast<int>(p1)}] = {1, 1234};
    Writes();
    page->ReadAll();
    ASSERT_EQ(static_cast<int>(cmp.reads.size()), rows);
    EXPECT_EQ(Cell(head, vmRkMenuParameter::kMemory), "0");
    EXPECT_FALSE(head->ElementAt(vmRkMenuParameter::kDefault).GetAttribute(vmRkMenuParameter::kAttrColour));
    TqlNode<>* second = head->GetNext();
    EXPECT_EQ(Cell(second, vmRkMenuParameter::kMemory), "123.4");
    EXPECT_EQ(second->ElementAt(vmRkMenuParameter::kDefault).GetAttribute(vmRkMenuParameter::kAttrColour), 0x00FFFFu);
    EXPECT_EQ(Cell(second->GetNext(), vmRkMenuParameter::kMemory), "Parameter does not exist");
    // Each row was selected on the module first: its menu and its parameter.
    const std::string writes = Writes();
    char menuWrite[64], paramWrite[64];
    std::snprintf(menuWrite, sizeof menuWrite, "\"5062.2224\", \"%08x\"", 3u);
    std::snprintf(paramWrite, sizeof paramWrite, "\"5062.2225\", \"%08x\"", p1);
    EXPECT_NE(writes.find("5062.2224"), std::string::npos) << writes;
    EXPECT_NE(writes.find("5062.2225"), std::string::npos) << writes;
    Shot("menu_watch_read");

    // A row whose parameter text does not parse stops Read all: nothing of
    // it goes to the device.
    second->ElementAt(vmRkMenuParameter::kParameter).SetValue("3.x");
    cmp.reads.clear();
    {
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        page->ReadAll();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Only numbers with a period are accepted for Menu.Parameter:3.x");
    }
    EXPECT_EQ(cmp.reads.size(), 1u) << "only the row before it was read";
    const std::string after = Writes();
    size_t count = 0;
    for (size_t at = after.find("5062.2224"); at != std::string::npos; at = after.find("5062.2224", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << after;
    uapp.ChangeOnlineStatus(0);
}

}  // namespace
