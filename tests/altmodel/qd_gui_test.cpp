// The register-mapped families' project view offscreen: the tree the
// container shows and a node's page chosen in it as the user does, the
// DeviceNet assembly tree in a real tree list, and the index profile drawn
// into the index page's chart. Each is kept as a picture.
#include "QdFixture.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/calc/CalcQdIndexGraph.h"
#include "altmodel/views/DnQdConnectionCalcObject.h"
#include "projmodel/BaseViewManager.h"
#include "tests/projmodel/UAppFixture.h"
#include "viewkit/editors/SvcChart.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using qdtest::QdRegistry;
using qdtest::Shot;

TEST(QdProjectView, TheTreeIsShownAndANodeShowsItsPage) {
    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    QdRegistry reg(15, 30);
    reg.online = false;
    reg.Set({20649, 9017}, "Axis 7");
    CUAppQd uapp;
    ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, module.get()), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == uapp.GetUappRoot(); }));
    const std::vector<std::string> rows = pv.Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Axis 7");
    UAppNodeBase* faults = uapp.GetUappRoot()->FindNode(UAppNodeBase::idFaults);
    ASSERT_NE(faults, nullptr);
    pv.Click(faults);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == faults; }));
    ASSERT_NE(uapp.GetBvmCurrent(), nullptr);
    EXPECT_EQ(uapp.GetBvmCurrent()->GetuiDialog(), 4408u);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetBvmCurrent()->IsDialogLoaded() != 0; }));
    Shot(&pv.frame, "qd_project_faults");
    uapp.ShutDown();
}

TEST(QdProjectView, TheDeviceNetAssemblyTree) {
    uapptest::ProjectView pv;
    pv.treeHost->setGeometry(0, 0, 520, 640);
    pv.treeSlot->setGeometry(0, 0, 520, 640);
    QdRegistry reg(12, 30);
    reg.Set({0x502E, 0x235A}, 2);  // receive Index Type
    reg.Set({0x502E, 0x235C}, 3);  // send Position Control
    for (RegistryIdType id : {0x2048, 0x202C, 0x216E, 0x218D, 0x218E}) reg.Set({0x502E, id}, 0);
    TqlVariant block;
    block = CByteArray{0x00, 0x81, 0x1E, 0x07, 0x00, 0x10, 0x00, 0x00};
    reg.Set({0x502E, 0x2356}, block);
    reg.Set({0x502E, 0x2357}, block);
    reg.Set({0x509E, 0x23AB}, 0);
    reg.Set({0x50A3, 0x23AB}, 0);
    DnQdConnectionCalcObject dn;
    dn.SetRegistry(&reg);
    dn.Invoke();
    dn.SetOnline(0);
    dn.SetTreeControl(pv.List());
    dn.SetOnline(1);
    dn.ApplyChange(4);
    dn.ApplyChange(5);
    // Only the rows shown are painted: the user opens every branch.
    pv.tree.List()->expandAll();
    dn.OnTreeExpand();
    ASSERT_TRUE(vkt::PumpUntil([&] {
        for (const std::string& r : pv.Rows())
            if (r == "[30 - Fault Status Bitmap] Bit 8:12 - Response Assembly Code") return true;
        return false;
    }));
    const std::vector<std::string> rows = pv.Rows();
    EXPECT_EQ(rows.front(), "Master Receive Assembly Block - Index Type");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Master Send Assembly Block - Position Control"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "[30 - Fault Status Bitmap] Bit 8:12 - Input Word Select Data Pointer"),
              rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "[16] Word 2 - Data Low Word"), rows.end());
    pv.frame.resize(530, 640);
    Shot(&pv.frame, "qd_devicenet_tree");
    dn.SetOnline(0);
}

TEST(QdIndexGraph, TheProfileOfOneIndex) {
    vkt::AppInit init;
    QdRegistry reg(14, 30);
    auto set = [&](RegistryIdType id, TqlVariant v) { reg.Set({0x5007, 0x8003, id}, v); };
    set(0x2124, 0.5);
    set(0x2125, 1.0);
    set(0x2126, 0.25);
    set(0x2122, 100.0);
    set(0x2006, -10.0);
    reg.Add(Addr({0x5007, 0x8003, 0x2005})).attrs[ATTR_UnitString] = "Revs/s";
    reg.Set({0x50AD, 0x206E}, 1);
    reg.Set({0x507E, 0x211B}, 3000.0);
    SvcChart chart(SvcChart::LineGraph, nullptr, 44241);
    chart.resize(480, 320);
    CalcQdIndexGraph graph;
    graph.SetRegistry(&reg);
    graph.SetInstance(3);
    EXPECT_EQ(graph.Invoke(), 0);  // no chart yet
    graph.SetGraph(&chart);
    ASSERT_EQ(chart.Subsets(), 1);
    const std::vector<QPointF> expected = {{0, 0}, {0.5, -100}, {1.5, -100}, {1.75, 0}};
    ASSERT_EQ(chart.Data(0).size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(chart.Data(0)[i].x(), expected[i].x()) << i;
        EXPECT_DOUBLE_EQ(chart.Data(0)[i].y(), expected[i].y()) << i;
    }
    // The velocity axis reaches the motor's top speed (300.0 at one decimal) and a little above.
    EXPECT_NEAR(chart.YRange().first, -315.0, 1e-9);
    EXPECT_NEAR(chart.YRange().second, 0.0, 1e-9);
    chart.show();
    Shot(&chart, "qd_index_profile");
    graph.ReleaseRegistry();
}

// The velocity axis of a project without a motor top speed (its motor defined
// within the application) or whose profile runs faster than the motor fits
// the profile; it is not left at a height of 1.
TEST(QdIndexGraph, TheVelocityAxisFitsTheProfileWithoutAMotorTopSpeed) {
    vkt::AppInit init;
    struct Case { double maxSpeed, peak, dist, low, high; } cases[] = {
        {0.0, 100.0, 10.0, -2.0, 102.0},      // no top speed: the peak and a fiftieth of it each way
        {0.0, 100.0, -10.0, -102.0, 2.0},     // backwards
        {500.0, 100.0, 10.0, -2.0, 102.0},    // top speed 50.0: below the profile's peak
        {3000.0, 100.0, 10.0, 0.0, 315.0},    // top speed 300.0 and a little room
    };
    for (const Case& c : cases) {
        QdRegistry reg(14, 30);
        auto set = [&](RegistryIdType id, TqlVariant v) { reg.Set({0x5007, 0x8002, id}, v); };
        set(0x2124, 0.1);
        set(0x2125, 0.2);
        set(0x2126, 0.1);
        set(0x2122, c.peak);
        set(0x2006, c.dist);
        reg.Set({0x50AD, 0x206E}, 1);
        reg.Set({0x507E, 0x211B}, c.maxSpeed);
        SvcChart chart(SvcChart::LineGraph, nullptr, 44241);
        CalcQdIndexGraph graph;
        graph.SetRegistry(&reg);
        graph.SetInstance(2);
        graph.SetGraph(&chart);
        EXPECT_NEAR(chart.YRange().first, c.low, 1e-9) << c.maxSpeed << " " << c.dist;
        EXPECT_NEAR(chart.YRange().second, c.high, 1e-9) << c.maxSpeed << " " << c.dist;
        graph.ReleaseRegistry();
    }
}

// The velocity axis names the units the profile's velocities are in: the
// index velocity's own, else the user velocity units, which the index
// calculation works them out in; with neither it names none (never "?").
TEST(QdIndexGraph, TheVelocityAxisNamesTheUnitsOfTheProfile) {
    vkt::AppInit init;
    struct Case { const char* own; const char* user; const char* title; } cases[] = {
        {"Revs/s", "in/m", "Velocity [Revs/s]"},
        {nullptr, "in/m", "Velocity [in/m]"},
        {nullptr, "", "Velocity"},
        {nullptr, nullptr, "Velocity"},
    };
    for (const Case& c : cases) {
        QdRegistry reg(14, 30);
        reg.Set({0x5007, 0x8001, 0x2122}, 100.0);
        if (c.own) reg.Add(Addr({0x5007, 0x8001, 0x2005})).attrs[ATTR_UnitString] = c.own;
        if (c.user) reg.Add(Addr({0x5100, 0x51C4})).attrs[ATTR_UnitString] = c.user;
        SvcChart chart(SvcChart::LineGraph, nullptr, 44241);
        CalcQdIndexGraph graph;
        graph.SetRegistry(&reg);
        graph.SetInstance(1);
        graph.SetGraph(&chart);
        EXPECT_EQ(chart.YTitle(), c.title) << (c.own ? c.own : "-") << " " << (c.user ? c.user : "-");
        EXPECT_EQ(chart.XTitle(), "Time [Seconds]");
        graph.ReleaseRegistry();
    }
}

}  // namespace
