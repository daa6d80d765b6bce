// A page against a live registry built from the shipped description data:
// the registry's changes reach the page, and the user's entries reach the
// registry through the same publisher interface.
#include "ViewkitFakes.h"
#include "platform/gui/dialogbuilder.h"
#include "registry/CoRegistry.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcIpAddressCtrl.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const RegistryIdType kDist[MAX_REGISTRY_DEPTH] = {0x5007, 0x8000, 0x2006};  // Index.0.Dist, 32-bit signed

std::string Text(CoRegistry& reg, AttributeIdEnum id) {
    TqlVariant v;
    return SUCCEEDED(reg.GetAttribute(kDist, id, v)) ? v.GetText() : std::string("?");
}

TEST(RegistryPage, ChangesReachThePageAndEntriesTheRegistry) {
    vkt::App();
    auto reg = std::make_unique<CoRegistry>();
    ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
    reg->_SetCreated();
    auto module = plat::ResModule::Load("ViewkitTest");
    ASSERT_TRUE(module);
    plat::ScopedMessageBoxAnswer boxes;

    QWidget frame;
    frame.resize(700, 500);
    vkt::RecordingContainer container;
    CSoftView view;
    view.SetModuleInstance(module.get());
    view.SetUApp(&container);
    ASSERT_TRUE(view.Create(&frame, QRect(0, 0, 660, 420)));
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    frame.show();

    TqlVariant start(1000);
    ASSERT_EQ(reg->SetAttribute(kDist, ATTR_cvxValue, start), S_OK);
    // The edit, the static and the IP control each get the node's publisher.
    for (int id : {40001, 40002, 40009}) {
        for (size_t i = 0; i < view.GetControlCount(); ++i) {
            int cid = 0;
            view.GetControl(i)->GetControlId(&cid);
            if (cid != id) continue;
            IDataPublisher* pub = nullptr;
            ASSERT_EQ(reg->GetPublisher(kDist, pub), S_OK);
            EXPECT_EQ(view.GetControl(i)->SetDataSource(pub, ATTR_cvxValue), S_OK) << id;
        }
    }
    auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(view.GetWindow(), 40001));
    auto* label = qobject_cast<QLabel*>(plat::FindControl(view.GetWindow(), 40002));
    ASSERT_TRUE(edit && label);
    EXPECT_EQ(edit->text(), "1000");
    EXPECT_EQ(label->text(), "1000");

    // A change made in the registry (by the device or another page).
    TqlVariant polled(0x0A000002);
    ASSERT_EQ(reg->SetAttribute(kDist, ATTR_cvxValue, polled), S_OK);
    ASSERT_TRUE(vkt::PumpUntil([&] { return edit->text() == "167772162" && label->text() == "167772162"; }));
    SvcSoftControl* ip = nullptr;
    for (size_t i = 0; i < view.GetControlCount(); ++i)
        if (auto* c = qobject_cast<CoSvcIpAddressCtrl*>(view.GetControlObject(i))) ip = c;
    ASSERT_TRUE(ip);
    EXPECT_EQ(static_cast<CoSvcIpAddressCtrl*>(ip)->Inner()->Address(), 0x0A000002u);

    // The user's entry reaches the registry and the other controls follow.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "250");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Text(*reg, ATTR_cvxValue), "250");
    ASSERT_TRUE(vkt::PumpUntil([&] { return label->text() == "250"; }));

    // A value the registry refuses: the range is shown and the edit shows
    // what the registry holds.
    TqlVariant maxV;
    if (SUCCEEDED(reg->GetAttribute(kDist, ATTR_Max, maxV)) && static_cast<double>(maxV) < 2147483647.0) {
        edit->setText(QString::number(static_cast<double>(maxV) + 1, 'f', 0));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(Text(*reg, ATTR_cvxValue), "250");
        EXPECT_EQ(edit->text(), "250");
        EXPECT_FALSE(boxes.Shown().empty());
    }
    view.CleanUp();  // the controls let go of the registry before it goes
}

}  // namespace
