// The Modbus master page of a Vyx-P project (interface revision 33) as the
// program shows it: the node after the Modbus variables node of the
// Network branch, the page from the project tree, the number of slaves
// changed by more than one at a time (every instance between created or
// deleted), the question before fewer slaves and its quiet time, and the
// refusal while online. The page is kept as a PNG.
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/UApp3MbSlaves.h"
#include "projmodel/fieldbus/vmMbSlaves.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/fieldbus/FieldbusPrint.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTabBar>

namespace {

using namespace uapptest;

// The first node of a class, depth first (the user variables share the node type id).
template <typename Node>
Node* FindIn(TqlNode<>* node) {
    for (; node; node = node->GetNext()) {
        if (auto* found = dynamic_cast<Node*>(node)) return found;
        if (TqlNode<>* child = node->GetChild())
            if (Node* found = FindIn<Node>(child->FindHead())) return found;
    }
    return nullptr;
}

class MbSlavesPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_VYXP, 33);
        uapp.SetModuleName("Axis 1");
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override { uapp.ShutDown(); }
    bool Exists(unsigned short n) {
        const RegistryIdType templ[5] = {vmMbSlaves::kObject, vmMbSlaves::kSlave, 0, 0, 0};
        RegistryIdType out[5] = {};
        return reg->GetRegistryInterface()->ConvertInstance(templ, out, n) == S_OK;
    }

    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    std::time_t now = 1000;
};

TEST_F(MbSlavesPage, SlaveCountCreatesAndDeletesEveryInstanceBetween) {
    auto* node = FindIn<UApp3MbSlaves>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr) << "the Modbus master node hangs from the Network branch";
    auto* before = dynamic_cast<UAppNodeBase*>(node->GetPrev());
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetNodeID(), UAppNodeBase::idVariables);
    EXPECT_EQ(node->GetCaption(), "Modbus Master");
    auto* page = dynamic_cast<vmMbSlaves*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    page->SetClock([this] { return now; });
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    pv.Click(node);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == node && page->IsDialogLoaded(); }));
    EXPECT_EQ(pv.view.GetDialogId(), 4265u);
    for (const auto& b : boxes.Shown()) ADD_FAILURE() << b.text;
    const long start = page->StoredCount();
    ASSERT_EQ(page->ChangeSlaveCount(start + 3), 1);
    EXPECT_EQ(page->StoredCount(), start + 3);
    for (long n = 0; n < start + 3; ++n) EXPECT_TRUE(Exists(static_cast<unsigned short>(n))) << n;
    EXPECT_EQ(page->RowInstances().size(), static_cast<size_t>(start + 3));
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_TRUE(uapp.IsModified());
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/modbus_master_page.png").arg(dir)));
        if (auto* tabs = pv.frame.findChild<QTabBar*>()) {
            tabs->setCurrentIndex(1);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/modbus_master_slaves.png").arg(dir)));
            tabs->setCurrentIndex(0);
        }
    }

    // The report prints the slaves, one line each.
    const std::string report = PrintedText(*node, "slaves_report");
    for (const char* expected : {"Modbus Master", "Name", "Modbus Addr", "IP Address"})
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    EXPECT_EQ(report.find("Decimal"), std::string::npos) << "not the user variables' table\n" << report;

    // Two fewer: asked once, both instances go.
    ASSERT_EQ(page->ChangeSlaveCount(start + 1), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "You are deleting Modbus Slaves.\nDo you wish to continue?");
    EXPECT_EQ(page->StoredCount(), start + 1);
    EXPECT_FALSE(Exists(static_cast<unsigned short>(start + 1)));
    EXPECT_FALSE(Exists(static_cast<unsigned short>(start + 2)));
    // Within the quiet time no question; after it, No keeps the slaves.
    now += 2;
    ASSERT_EQ(page->ChangeSlaveCount(start), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(page->StoredCount(), start);
    ASSERT_EQ(page->ChangeSlaveCount(start + 2), 1);
    now += 10;
    boxes.SetAnswer(IDNO);
    ASSERT_EQ(page->ChangeSlaveCount(start), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(page->StoredCount(), start + 2);
    EXPECT_EQ(page->RowInstances().size(), static_cast<size_t>(start + 2));

    // Online nothing changes.
    page->ChangeOnlineStatus(1);
    ASSERT_EQ(page->ChangeSlaveCount(start + 4), 1);
    EXPECT_EQ(boxes.Shown().back().text, "You can not change the number of instances while online");
    EXPECT_EQ(page->StoredCount(), start + 2);
    page->ChangeOnlineStatus(0);
}

}  // namespace
