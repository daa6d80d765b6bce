// A whole page: every control kind of page 4100 bound, drawn offscreen and
// checked against where its template places it.
#include "ViewkitFakes.h"
#include "platform/gui/dialogbuilder.h"
#include "viewkit/CSoftView.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SoftViewPage, EveryControlSitsWhereItsTemplatePlacesIt) {
    vkt::App();
    auto module = plat::ResModule::Load("ViewkitTest");
    ASSERT_TRUE(module);
    QWidget frame;
    frame.resize(700, 500);
    vkt::RecordingContainer container;
    CSoftView view;
    view.SetModuleInstance(module.get());
    view.SetUApp(&container);
    ASSERT_TRUE(view.Create(&frame, QRect(0, 0, 660, 420)));
    ASSERT_EQ(view.ChangeDialog(4100, 0, TRUE), S_OK);
    frame.show();

    vkt::FakePublisher number(2, TqlVariant(1234L), 1), text(8, TqlVariant("Axis")), flag(7, TqlVariant(1L)),
        choice(10, TqlVariant(2L)), lines(18, TqlVariant("line one\nline two")), slow(3, TqlVariant(40L)),
        lamp(7, TqlVariant(1L)), address(4, TqlVariant(0x0A000001L));
    choice.SetSelection({{1, "One"}, {2, "Two"}, {3, "Three"}});
    slow.attrs[ATTR_Min] = TqlVariant(0L);
    slow.attrs[ATTR_Max] = TqlVariant(100L);
    lamp.attrs[ATTR_korValue] = TqlVariant(1L);
    IDataPublisher* bindings[] = {&number, &number, &flag, &choice, &lines, &choice, &slow, &lamp, &address, &flag,
                                  &number, &text};
    ASSERT_EQ(view.GetControlCount(), std::size(bindings));
    for (size_t i = 0; i < view.GetControlCount(); ++i) view.GetControl(i)->SetDataSource(bindings[i], ATTR_cvxValue);

    // Where the template puts each item, in pixels of the page's font.
    plat::DialogTemplate t = *module->LoadDialog(4100);
    QSize base = plat::DialogBaseUnits(plat::TemplateFont(t));
    for (size_t i = 0; i < view.GetControlCount(); ++i) {
        int id = 0;
        view.GetControl(i)->GetControlId(&id);
        const plat::DialogItem* item = nullptr;
        for (const auto& it : t.items) item = static_cast<int>(it.id) == id ? &it : item;
        ASSERT_TRUE(item);
        QRect want = plat::DialogUnitsToPixels(QRect(item->x, item->y, item->cx, item->cy), base);
        RECT r;
        view.GetControl(i)->GetWindowRect(&r);
        QPoint at = view.GetWindow()->mapFromGlobal(QPoint(r.left, r.top));
        EXPECT_EQ(at, want.topLeft()) << "control " << id;
        EXPECT_EQ(r.right - r.left, want.width()) << "control " << id;
    }

    auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(view.GetWindow(), 40001));
    auto* label = qobject_cast<QLabel*>(plat::FindControl(view.GetWindow(), 40002));
    ASSERT_TRUE(edit && label);
    EXPECT_EQ(edit->text(), "123.4");
    EXPECT_EQ(label->text(), "123.4");

    // A change of the value reaches both controls bound to it.
    number.Change(ATTR_cvxValue, TqlVariant(999L));
    ASSERT_TRUE(vkt::PumpUntil([&] { return edit->text() == "99.9" && label->text() == "99.9"; }));
    // A user's entry reaches the publisher, and the other control follows.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "12.5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(static_cast<long>(number.attrs[ATTR_cvxValue]), 125);
    ASSERT_TRUE(vkt::PumpUntil([&] { return label->text() == "12.5"; }));

    QImage shot = view.GetWindow()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(660, 420));
    QString dir = QDir::tempPath() + "/viewkit_page_4100.png";
    EXPECT_TRUE(shot.save(dir));
    // The lamp is drawn lit (green) where the template puts it.
    QRect lampAt = plat::DialogUnitsToPixels(QRect(200, 70, 12, 12), base);
    EXPECT_EQ(shot.pixelColor(lampAt.center()), QColor(0, 255, 0));
    view.CleanUp();  // the publishers go first
}

}  // namespace
