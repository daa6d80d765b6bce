// A page against a live registry built from the shipped description data:
// every control of page 4100 is bound to a registry parameter, the registry's
// changes reach the page, the user's entries reach the registry, and the page
// is drawn offscreen with its controls where the template places them.
#include "SoftPage.h"
#include "platform/gui/dialogbuilder.h"
#include "registry/CoRegistry.h"
#include "registry/RegistryIds.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/CoSvcLedCtrl.h"
#include "viewkit/CoSvcMaskCtrl.h"
#include "viewkit/ISheet.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/CoSvcProgressCtrl.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using Addr = std::array<RegistryIdType, MAX_REGISTRY_DEPTH>;
const Addr kIndex = {0x5007};
const Addr kDist = {0x5007, 0x8000, 0x2006};            // Index.0.Dist, 32-bit signed, distance units
const Addr kDistDecimals = {0x5001, 0x2018};            // DistUnits.Decimal
const Addr kName = {0x5007, 0x8000, RID_Name};          // Index.0.Name, text
const Addr kFlag = {0x5006, 0x2035};                    // MotorAxis.TorqueLimitEnable, on/off

struct LivePage : ::testing::Test {
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    vkt::SoftPage page;
    std::shared_ptr<plat::ResModule>& module = page.module;
    plat::ScopedMessageBoxAnswer boxes;
    CSoftView& view = page.view;
    CoSvcProgressCtrl progress;  // a page attaches its progress bars itself

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        RegistryIdType instance = 0;
        ASSERT_EQ(reg->CreateInstance(kIndex.data(), RID_IndexInstance, instance), S_OK);
        ASSERT_EQ(instance, kDist[1]);
        reg->_SetCreated();
        // Whole distance units: the number shows as it is held.
        Set(kDistDecimals, ATTR_cvxValue, TqlVariant(0L));
        ASSERT_TRUE(page.Show(4100));
        ASSERT_EQ(progress.GetViewkitInterface()->AttachControl(view.GetWindow(), 40014), S_OK);
        Set(kDist, ATTR_cvxValue, TqlVariant(1000L));
        Set(kFlag, ATTR_cvxValue, TqlVariant(0L));
        Set(kFlag, ATTR_korValue, TqlVariant(0L));
        Set(kName, ATTR_cvxValue, TqlVariant("Feed"));
        // Each control gets its parameter's publisher, as a page's view manager does.
        const std::map<int, const Addr*> bindings = {
            {40001, &kDist}, {40002, &kDist}, {40003, &kFlag}, {40004, &kFlag}, {40005, &kName},
            {40006, &kFlag}, {40007, &kDist}, {40008, &kFlag}, {40009, &kDist}, {40010, &kFlag},
            {40011, &kName}, {40013, &kName}};
        for (size_t i = 0; i < view.GetControlCount(); ++i) {
            int id = 0;
            view.GetControl(i)->GetControlId(&id);
            ASSERT_TRUE(bindings.count(id)) << id;
            EXPECT_EQ(view.GetControl(i)->SetDataSource(Publisher(*bindings.at(id)), ATTR_cvxValue), S_OK) << id;
        }
        ASSERT_EQ(progress.GetViewkitInterface()->SetDataSource(Publisher(kDist), ATTR_cvxValue), S_OK);
    }
    void TearDown() override {
        progress.GetViewkitInterface()->UnattachWindow();
        view.CleanUp();  // the controls let go of the registry before it goes
    }
    IDataPublisher* Publisher(const Addr& a) {
        IDataPublisher* pub = nullptr;
        EXPECT_EQ(reg->GetPublisher(a.data(), pub), S_OK);
        return pub;
    }
    void Set(const Addr& a, AttributeIdEnum id, TqlVariant v) { ASSERT_EQ(reg->SetAttribute(a.data(), id, v), S_OK); }
    std::string Text(const Addr& a, AttributeIdEnum id = ATTR_cvxValue) {
        TqlVariant v;
        return SUCCEEDED(reg->GetAttribute(a.data(), id, v)) ? v.GetText() : std::string("?");
    }
    long Long(const Addr& a) {
        TqlVariant v;
        EXPECT_EQ(reg->GetAttribute(a.data(), ATTR_cvxValue, v), S_OK);
        return static_cast<long>(v);
    }
    template <typename W>
    W* Item(int id) {
        return qobject_cast<W*>(plat::FindControl(view.GetWindow(), id));
    }
    template <typename C>
    C* Control() {
        for (size_t i = 0; i < view.GetControlCount(); ++i)
            if (auto* c = qobject_cast<C*>(view.GetControlObject(i))) return c;
        return nullptr;
    }
};

TEST_F(LivePage, RegistryChangesReachEveryControl) {
    auto* edit = Item<QLineEdit>(40001);
    auto* label = Item<QLabel>(40002);
    auto* check = Item<QAbstractButton>(40003);
    auto* slider = Item<QSlider>(40007);
    auto* bar = Item<QProgressBar>(40014);
    auto* name = Item<QLineEdit>(40013);
    auto* ip = Control<CoSvcIpAddressCtrl>();
    auto* lamp = Control<CoSvcLedCtrl>();
    ASSERT_TRUE(edit && label && check && slider && bar && name && ip && lamp);
    EXPECT_EQ(edit->text(), "1000");
    EXPECT_EQ(label->text(), "1000");
    EXPECT_EQ(name->text(), "Feed");
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(lamp->IsLit());

    // Changes made in the registry (by the device's poll or another page).
    Set(kDist, ATTR_cvxValue, TqlVariant(0x0A000002L));
    Set(kFlag, ATTR_cvxValue, TqlVariant(1L));
    Set(kFlag, ATTR_korValue, TqlVariant(1L));
    Set(kName, ATTR_cvxValue, TqlVariant("Return"));
    ASSERT_TRUE(vkt::PumpUntil([&] {
        return edit->text() == "167772162" && label->text() == "167772162" && check->isChecked() && lamp->IsLit() &&
               name->text() == "Return" && ip->Inner()->Address() == 0x0A000002u;
    }));
    EXPECT_EQ(slider->value(), 0x0A000002);
    // The bar takes 16-bit positions: a larger value shows at the end.
    EXPECT_EQ(bar->value(), 32767);
    Set(kDist, ATTR_cvxValue, TqlVariant(40L));
    ASSERT_TRUE(vkt::PumpUntil([&] { return edit->text() == "40" && slider->value() == 40; }));
    EXPECT_EQ(bar->value(), 40);
}

TEST_F(LivePage, UserEntriesReachTheRegistry) {
    auto* edit = Item<QLineEdit>(40001);
    auto* label = Item<QLabel>(40002);
    auto* check = Item<QAbstractButton>(40003);
    auto* ip = Control<CoSvcIpAddressCtrl>();
    ASSERT_TRUE(edit && label && check && ip);

    // A typed value: the registry takes it and the other controls follow.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "250");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Text(kDist), "250");
    ASSERT_TRUE(vkt::PumpUntil([&] { return label->text() == "250" && ip->Inner()->Address() == 250u; }));

    // A value the registry's type cannot hold is refused: the range is shown
    // and the edit shows what the registry holds.
    edit->setText("99999999999");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Text(kDist), "250");
    EXPECT_EQ(edit->text(), "250");
    EXPECT_FALSE(boxes.Shown().empty());

    // The check box writes on, then off.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_NE(Long(kFlag), 0);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(Long(kFlag), 0);

    // The address typed into the IP control is written when committed; the
    // signed parameter holds 192.168.0.7 as a negative number and the
    // control shows the same address again.
    const int fields[] = {192, 168, 0, 7};
    for (int f = 0; f < 4; ++f) ip->Inner()->Field(f)->setText(QString::number(fields[f]));
    ip->Inner()->Field(3)->setFocus();
    QTest::keyClick(ip->Inner()->Field(3), Qt::Key_Return);
    EXPECT_EQ(Long(kDist), static_cast<int32_t>(0xC0A80007u));
    ASSERT_TRUE(vkt::PumpUntil([&] { return label->text() == QString::number(static_cast<int32_t>(0xC0A80007u)); }));
    ip->GetViewkitInterface()->Update();
    EXPECT_EQ(ip->Inner()->Address(), 0xC0A80007u);
}

// The parameters go (their instance is deleted) while the page shows them:
// every control lets go of its publisher, and using the controls afterwards
// touches nothing of the registry.
TEST_F(LivePage, ControlsLetGoOfParametersThatAreDeleted) {
    for (size_t i = 0; i < view.GetControlCount(); ++i) {
        HRESULT bound = view.GetControl(i)->SetDataSource(Publisher(kDist), ATTR_cvxValue);
        // The lamp shows only on/off parameters: it refuses the number and
        // keeps nothing of it.
        bool lamp = qobject_cast<CoSvcLedCtrl*>(view.GetControlObject(i)) != nullptr;
        EXPECT_EQ(bound, lamp ? E_FAIL : S_OK) << i;
        EXPECT_EQ(view.GetControlObject(i)->GetPublisher() != nullptr, !lamp) << i;
    }
    const Addr instance0 = {0x5007, 0x8000};
    ASSERT_EQ(reg->DeleteInstance(instance0.data()), S_OK);  // Index.0 and its parameters
    vkt::Pump();
    for (size_t i = 0; i < view.GetControlCount(); ++i) {
        EXPECT_EQ(view.GetControlObject(i)->GetPublisher(), nullptr)
            << view.GetControlObject(i)->metaObject()->className();
    }
    EXPECT_EQ(progress.GetPublisher(), nullptr);

    auto* edit = Item<QLineEdit>(40001);
    auto* check = Item<QAbstractButton>(40003);
    auto* slider = Item<QSlider>(40007);
    ASSERT_TRUE(edit && check && slider);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::mouseClick(check, Qt::LeftButton);
    slider->setValue(slider->value() + 1);
    for (size_t i = 0; i < view.GetControlCount(); ++i) view.GetControl(i)->Update();
    RegistryIdType instance = 0;
    ASSERT_EQ(reg->CreateInstance(kIndex.data(), RID_IndexInstance, instance), S_OK);
    EXPECT_EQ(Long(kDist), 0);  // a new instance, untouched by the page
}

TEST_F(LivePage, DrawnWithEveryControlWhereTheTemplatePlacesIt) {
    Set(kFlag, ATTR_korValue, TqlVariant(1L));
    auto* lamp = Control<CoSvcLedCtrl>();
    ASSERT_TRUE(lamp);
    ASSERT_TRUE(vkt::PumpUntil([&] { return lamp->IsLit(); }));

    plat::DialogTemplate t = *module->LoadDialog(4100);
    QSize base = plat::DialogBaseUnits(plat::TemplateFont(t));
    for (const auto& item : t.items) {
        if (item.id >= 0xFFFF) continue;  // texts without id
        QWidget* w = plat::FindControl(view.GetWindow(), static_cast<int>(item.id));
        ASSERT_TRUE(w) << item.id;
        QRect want = plat::DialogUnitsToPixels(QRect(item.x, item.y, item.cx, item.cy), base);
        EXPECT_EQ(w->geometry().topLeft(), want.topLeft()) << item.id;
        EXPECT_EQ(w->width(), want.width()) << item.id;
        EXPECT_TRUE(w->isVisible()) << item.id;
    }

    QImage shot = view.GetWindow()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(660, 420));
    EXPECT_TRUE(shot.save(QDir::tempPath() + "/viewkit_live_page_4100.png"));
    // The lit lamp is green where the template puts it; the page around the
    // controls keeps the window colour.
    QRect lampAt = plat::DialogUnitsToPixels(QRect(200, 70, 12, 12), base);
    EXPECT_EQ(shot.pixelColor(lampAt.center()), QColor(0, 255, 0));
    EXPECT_NE(shot.pixelColor(lampAt.center()), shot.pixelColor(650, 410));
}

}  // namespace

namespace {

// The container controls on pages of real templates, their pages' controls
// and the mask bound to the same live registry.
struct LiveContainers : ::testing::Test {
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    vkt::SoftPage page;
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        reg->_SetCreated();  // built: changes are told to subscribers
    }
    void TearDown() override { page.view.CleanUp(); }
    IDataPublisher* Publisher(const Addr& a) {
        IDataPublisher* pub = nullptr;
        EXPECT_EQ(reg->GetPublisher(a.data(), pub), S_OK);
        return pub;
    }
    template <typename I>
    I* Interface(IViewkit* vk, const GUID& iid) {
        void* p = nullptr;
        return SUCCEEDED(vk->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
    }
};

const Addr kOutputs = {0x5009, 0x250C};  // Output.OutputsBitMap, unsigned 32-bit
const Addr kMotorFlag = {0x5006, 0x2035};

TEST_F(LiveContainers, TabPagesShowAndEditRegistryValues) {
    // Every tab page's controls are announced; the page's owner binds them.
    page.container.onSupport = [&](IViewkit* vk) {
        int id = 0;
        vk->GetControlId(&id);
        if (id == 40021 || id == 40022 || id == 40023) vk->SetDataSource(Publisher(kOutputs), ATTR_cvxValue);
    };
    ASSERT_TRUE(page.Show(4102, QSize(460, 360)));
    auto* tab = Interface<ITab>(page.view.GetControl(0), IID_ITab);
    ASSERT_TRUE(tab);
    // The page gave the tab its own container: the tab loads its pages at once.
    ASSERT_EQ(tab->LoadDialog(4110, "First", 0), S_OK);
    ASSERT_EQ(tab->LoadDialog(4111, "Second", 0), S_OK);
    auto* first = qobject_cast<QLineEdit*>(plat::FindControl(page.view.GetWindow(), 40021));
    auto* second = qobject_cast<QLineEdit*>(plat::FindControl(page.view.GetWindow(), 40022));
    ASSERT_TRUE(first && second);
    TqlVariant v(1234UL);
    ASSERT_EQ(reg->SetAttribute(kOutputs.data(), ATTR_cvxValue, v), S_OK);
    ASSERT_TRUE(vkt::PumpUntil([&] { return first->text() == "1234" && second->text() == "1234"; }))
        << first->text().toStdString() << " " << second->text().toStdString() << " " << page.container.supported.size();
    ASSERT_EQ(tab->SelectLogicalPage(1), S_OK);
    second->setFocus();
    second->selectAll();
    QTest::keyClicks(second, "77");
    QTest::keyClick(second, Qt::Key_Return);
    TqlVariant back;
    ASSERT_EQ(reg->GetAttribute(kOutputs.data(), ATTR_cvxValue, back), S_OK);
    EXPECT_EQ(static_cast<unsigned long>(back), 77UL);
    EXPECT_TRUE(vkt::PumpUntil([&] { return first->text() == "77"; }));
}

TEST_F(LiveContainers, MaskWritesItsBitsToTheRegistry) {
    ASSERT_TRUE(page.Show(4107, QSize(560, 120)));
    auto* mask = qobject_cast<CoSvcMaskCtrl*>(page.view.GetControlObject(0));
    ASSERT_TRUE(mask);
    TqlVariant v(0x80000001UL);
    ASSERT_EQ(reg->SetAttribute(kOutputs.data(), ATTR_cvxValue, v), S_OK);
    ASSERT_EQ(page.view.GetControl(0)->SetDataSource(Publisher(kOutputs), ATTR_cvxValue), S_OK);
    ASSERT_EQ(page.view.GetControl(0)->Update(), S_OK);
    EXPECT_EQ(mask->Value(), 0x80000001u);
    QTest::mouseClick(mask->GetWindow(), Qt::LeftButton, {}, mask->CellRect(30).center());
    TqlVariant back;
    ASSERT_EQ(reg->GetAttribute(kOutputs.data(), ATTR_cvxValue, back), S_OK);
    EXPECT_EQ(static_cast<unsigned long>(back), 0x80000003UL);
    // An on/off parameter is not a mask: toggled on screen, not written.
    ASSERT_EQ(page.view.GetControl(0)->SetDataSource(Publisher(kMotorFlag), ATTR_cvxValue), S_OK);
    QTest::mouseClick(mask->GetWindow(), Qt::LeftButton, {}, mask->CellRect(31).center());
    TqlVariant flag;
    ASSERT_EQ(reg->GetAttribute(kMotorFlag.data(), ATTR_cvxValue, flag), S_OK);
    EXPECT_FALSE(static_cast<bool>(flag));
}

TEST_F(LiveContainers, SheetsAndSplitterPanesOnTheirPages) {
    {
        vkt::SoftPage sheets;
        ASSERT_TRUE(sheets.Show(4106, QSize(460, 300)));
        auto* sheet = Interface<ISheet>(sheets.view.GetControl(0), IID_ISheet);
        ASSERT_TRUE(sheet);
        for (UINT i = 0; i < 3; ++i) sheet->LoadPage("Index " + std::to_string(i), i);
        int count = 0;
        sheet->GetPageCount(&count);
        EXPECT_EQ(count, 3);
    }
    page.container.onSupport = [&](IViewkit* vk) { vk->SetDataSource(Publisher(kOutputs), ATTR_cvxValue); };
    ASSERT_TRUE(page.Show(4104, QSize(460, 300)));
    auto* split = Interface<ISplitter>(page.view.GetControl(0), IID_ISplitter);
    ASSERT_TRUE(split);
    split->SetContainer(&page.container);
    ASSERT_EQ(split->CreateLeftPane(4110), S_OK);
    ASSERT_EQ(split->CreateRightPane(4111), S_OK);
    auto* left = qobject_cast<QLineEdit*>(plat::FindControl(page.view.GetWindow(), 40021));
    auto* label = qobject_cast<QLabel*>(plat::FindControl(page.view.GetWindow(), 40023));
    ASSERT_TRUE(left && label);
    TqlVariant v(99UL);
    ASSERT_EQ(reg->SetAttribute(kOutputs.data(), ATTR_cvxValue, v), S_OK);
    EXPECT_TRUE(vkt::PumpUntil([&] { return left->text() == "99" && label->text() == "99"; }));
}

}  // namespace
