// The user bits, timers and user variables pages over a registry a test
// controls: rows bound to the instances the table holds, the count change
// with its question and quiet time, the refusal while online, the masks of
// every bit register and the wiring calls after a change.
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/programs/userdata/UserDataPages.h"
#include "tests/projmodel/InstanceFakes.h"
#include "tests/viewkit/ViewkitFakes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

constexpr RegistryIdType kName = 0x2001, kUserTableSize = 0x20AE;

// A registry whose user table sizes can be written: the table then holds
// instances 0 to n-1, as the registry's own calculation makes them.
class TableRegistry : public instancetest::InstanceRegistry {
public:
    HRESULT SetAttribute(RegistryIdType* a, AttributeIdEnum attribute, TqlVariant& value) override {
        const Address at = Addr({a[0], a[1], a[2]});
        writes.push_back(at);
        if (refuseWrites) return E_FAIL;
        Add(at).attrs[attribute] = value;
        if (a[1] == kUserTableSize && attribute == ATTR_cvxValue) {
            std::set<int>& held = instances[a[0]];
            held.clear();
            for (int n = 0; n < static_cast<int>(value); ++n) held.insert(n);
            UpdateCount(a[0]);
        }
        return S_OK;
    }
    // A table holding the given instances, each column item with a variable.
    void Table(RegistryIdType object, RegistryIdType templ, std::initializer_list<int> numbers, long userCount,
               std::initializer_list<RegistryIdType> items) {
        templates[object] = templ;
        for (int n : numbers) {
            instances[object].insert(n);
            int column = 0;
            for (RegistryIdType item : items) {
                Address a = instancetest::InstanceAddress(object, templ, n);
                a[2] = item;
                variables.vars[1000 + n * 10 + column++].address = a;
            }
        }
        UpdateCount(object);
        FakeNode& count = Add(Addr({object, kUserTableSize}));
        count.attrs[ATTR_cvxValue] = TqlVariant(userCount);
        count.attrs[ATTR_Min] = TqlVariant(0L);
        count.attrs[ATTR_Max] = TqlVariant(8L);
    }
    long UserCount(RegistryIdType object) {
        TqlVariant v;
        const Address a = Addr({object, kUserTableSize});
        return GetAttribute(a.data(), ATTR_cvxValue, v) == S_OK ? static_cast<long>(v) : -1;
    }
    std::vector<Address> writes;
    bool refuseWrites = false;
};

class UserDataPages : public ::testing::Test {
protected:
    void SetUp() override {
        vkt::TestHome();
        uapp.Initialize(&reg, nullptr, nullptr, nullptr);
        uapp.SetWiring(&wiring);
    }
    void TearDown() override {
        uapp.SetWiring(nullptr);
        uapp.ShutDown();
    }
    template <typename Node, typename Page>
    Page* Make(std::unique_ptr<Node>& node) {
        node = std::make_unique<Node>(&uapp, nullptr, nullptr);
        auto* page = dynamic_cast<Page*>(node->GetViewManager());
        if (page) page->SetClock([this] { return now; });
        return page;
    }
    int Choose(userdata::vmInstanceCountPage* page, long count) {
        TqlVariant v(count);
        return page->SetAttribute(page->Layout().choiceControl, ATTR_cvxValue, v);
    }
    size_t Questions() const {
        size_t n = 0;
        for (const auto& box : boxes.Shown())
            if (box.type & MB_YESNO) ++n;
        return n;
    }

    vkt::AppInit init;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    TableRegistry reg;
    instancetest::RecordingWiring wiring;
    CUApp uapp;
    std::time_t now = 1000;
};

// Each row of both trees edits the instance it shows, also past a gap in
// the table; an instance the registry answers S_FALSE for gets no row.
TEST_F(UserDataPages, RowsBindToTheInstancesTheTableHolds) {
    reg.Table(vmBit::kBit, vmBit::kBitInstance, {0, 1, 3}, 1, {kName, vmBit::kBitValue});
    std::unique_ptr<UApp3Bit> node;
    vmBit* page = Make<UApp3Bit, vmBit>(node);
    ASSERT_NE(page, nullptr);
    page->BuildTrees();
    for (bool online : {false, true}) {
        SCOPED_TRACE(online ? "online tree" : "setup tree");
        ASSERT_EQ(page->RowInstances(online), (std::vector<unsigned short>{0, 1, 3}));
        EXPECT_EQ(page->RowText(online, 2, 0), "3");
        RegistryIdType address[5] = {};
        int readOnly = -1;
        ASSERT_TRUE(page->RowAddress(online, 2, 1, address, readOnly));
        EXPECT_EQ(address[1], 0xDC03) << "the third row edits bit 3, not bit 2";
        EXPECT_EQ(address[2], kName);
        ASSERT_TRUE(page->RowAddress(online, 2, 2, address, readOnly));
        EXPECT_EQ(address[1], 0xDC03);
        EXPECT_EQ(address[2], vmBit::kBitValue);
        EXPECT_EQ(readOnly, online ? 1 : 0);
    }
}

// A reduction asks; after a Yes the next reductions within five seconds of
// the answer go unasked, later ones ask again. The quiet time starts at the
// answer: a page asked at once after it was made still asks.
TEST_F(UserDataPages, AReductionAsksThenKeepsAQuietTimeFromTheAnswer) {
    reg.Table(vmUserVariables::kVariables, vmUserVariables::kVariableInstance, {0, 1, 2, 3, 4, 5}, 6, {kName});
    std::unique_ptr<UApp3UserVariables> node;
    auto* page = Make<UApp3UserVariables, vmUserVariables>(node);
    ASSERT_NE(page, nullptr);

    ASSERT_EQ(Choose(page, 5), 1);
    ASSERT_EQ(Questions(), 1u);
    EXPECT_EQ(boxes.Shown().back().text, "You are deleting User Variables.\nDo you wish to continue?");
    EXPECT_EQ(reg.UserCount(vmUserVariables::kVariables), 5);

    struct Step {
        std::time_t at;
        long count;
        size_t questions;
    };
    const Step steps[] = {{1004, 4, 1}, {1005, 3, 1}, {1006, 2, 2}, {1007, 3, 2}, {1011, 1, 2}, {1012, 0, 3}};
    for (const Step& s : steps) {
        now = s.at;
        ASSERT_EQ(Choose(page, s.count), 1);
        EXPECT_EQ(Questions(), s.questions) << "at " << s.at;
        EXPECT_EQ(reg.UserCount(vmUserVariables::kVariables), s.count);
        EXPECT_EQ(page->Count(), s.count);
    }
    EXPECT_TRUE(wiring.calls.empty()) << "user variables have no wire points";
}

// Answering No keeps the count, the tables and the rows.
TEST_F(UserDataPages, NoKeepsTheCountAndTheRows) {
    reg.Table(vmUserVariables::kVariables, vmUserVariables::kVariableInstance, {0, 1, 2}, 3, {kName});
    std::unique_ptr<UApp3UserVariables> node;
    auto* page = Make<UApp3UserVariables, vmUserVariables>(node);
    page->BuildTrees();
    boxes.SetAnswer(IDNO);
    ASSERT_EQ(Choose(page, 1), 1);
    EXPECT_EQ(Questions(), 1u);
    EXPECT_EQ(reg.UserCount(vmUserVariables::kVariables), 3);
    EXPECT_EQ(page->RowInstances(false), (std::vector<unsigned short>{0, 1, 2}));
    // No answer starts no quiet time: the next reduction asks again.
    ASSERT_EQ(Choose(page, 1), 1);
    EXPECT_EQ(Questions(), 2u);
}

// While online the count is not changed and the page says why; a raise
// asks nothing and rebuilds the rows from the new table.
TEST_F(UserDataPages, OnlineRefusesTheChangeAndARaiseAsksNothing) {
    reg.Table(vmTimer::kTimer, vmTimer::kTimerInstance, {0, 1}, 2, {kName});
    std::unique_ptr<UApp3Timer> node;
    auto* page = Make<UApp3Timer, vmTimer>(node);
    page->BuildTrees();
    uapp.SimulateOnline(1);
    ASSERT_EQ(Choose(page, 4), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "You can not change the number of instances while online.");
    EXPECT_EQ(reg.UserCount(vmTimer::kTimer), 2);
    EXPECT_TRUE(reg.writes.empty());
    uapp.SimulateOnline(0);

    ASSERT_EQ(Choose(page, 4), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "a raise is not asked about";
    EXPECT_EQ(reg.UserCount(vmTimer::kTimer), 4);
    EXPECT_EQ(page->RowInstances(false), (std::vector<unsigned short>{0, 1, 2, 3}));
}

// Timers: a raise adds wire points, a reduction resynchronises, the same
// count touches no wiring; a refused write reports failure and keeps the count.
TEST_F(UserDataPages, TimerCountChangesReachTheWiringOnlyWhenTheCountMoves) {
    reg.Table(vmTimer::kTimer, vmTimer::kTimerInstance, {0, 1}, 2, {kName});
    std::unique_ptr<UApp3Timer> node;
    auto* page = Make<UApp3Timer, vmTimer>(node);
    ASSERT_EQ(Choose(page, 3), 1);
    EXPECT_EQ(wiring.calls, (std::vector<std::string>{"add " + std::to_string(vmTimer::kTimer)}));
    wiring.calls.clear();
    ASSERT_EQ(Choose(page, 3), 1);
    EXPECT_TRUE(wiring.calls.empty());
    reg.refuseWrites = true;
    EXPECT_EQ(Choose(page, 5), 0);
    EXPECT_EQ(page->Count(), 3);
    EXPECT_TRUE(wiring.calls.empty());
}

// Every register a family allows has its mask: the mask of register 7
// reads and writes that register's value mask.
TEST_F(UserDataPages, EveryBitRegisterMaskCanBeEdited) {
    reg.Table(vmBit::kBit, vmBit::kBitInstance, {0}, 8, {kName});
    for (int k = 0; k < vmBit::kMaxRegisters; ++k)
        reg.Add(Addr({vmBit::kBitRegister, static_cast<RegistryIdType>(0xD800 | k), vmBit::kValueMask}))
            .attrs[ATTR_cvxValue] = TqlVariant(static_cast<long>(k * 3));
    std::unique_ptr<UApp3Bit> node;
    vmBit* page = Make<UApp3Bit, vmBit>(node);
    for (int k : {0, 4, 5, 7}) {
        SCOPED_TRACE(k);
        const UINT control = vmBit::MaskControl(k);
        TqlVariant value;
        ASSERT_EQ(page->GetAttribute(control, ATTR_cvxValue, value), 1);
        EXPECT_EQ(static_cast<long>(value), k * 3);
        TqlVariant written(0x55L);
        ASSERT_EQ(page->SetAttribute(control, ATTR_cvxValue, written), 1);
        ASSERT_FALSE(reg.writes.empty());
        EXPECT_EQ(reg.writes.back(), Addr({vmBit::kBitRegister, static_cast<RegistryIdType>(0xD800 | k), vmBit::kValueMask}));
    }
    // A bits count change adds the bits' wire points.
    ASSERT_EQ(Choose(page, 8), 1);
    ASSERT_FALSE(wiring.calls.empty());
    EXPECT_EQ(wiring.calls[0], "add " + std::to_string(vmBit::kBit));
}

}  // namespace
