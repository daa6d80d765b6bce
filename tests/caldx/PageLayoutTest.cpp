// Pages whose controls the user could not reach or that showed an empty
// frame, at the project window's normal size (as the program opens on a
// 1280x900 screen) and at a small one: the option module's Parameter Access
// page, Menu 70 tab, shows its word-order switch above the menu's list,
// where a click ticks it, and File > Save As and Open keep it ticked; the
// Capture and Queue pages of a project offline start their list of
// instances just below the count, with no empty tab frame between, and the
// count chosen there lists its instances and is kept by Save As and Open;
// the Selector page offers its select lines, which come to its lists. Labels
// and fields that misled: a register-mapped drive's Digital Inputs page names
// its debounce time once, its Setup page names the two positive directions
// (and the one chosen is kept), the motor data the drive reports back take no
// typing, and the Gearing page shows no spare parameter titled by its type;
// an option-module project's two analog input nodes are named apart; the
// tree's top row keeps its caption when the Setup page's blank Name is left;
// a value's label greys with its field, and a register-mapped Home page shows
// the offset type once, as its radio buttons; an option-module Motor tab
// notes a motor defined within the application only beside an unticked
// motor-file switch.
#include "appframe/MainFrame.h"

#include <QRegularExpression>
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "platform/gui/msgbox.h"
#include "platform/trim.h"
#include "projmodel/hardware/vmXol4MenuSetup.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "viewkit/CSoftView.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/VyxDoc.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace aft;

namespace {

// The sizes of the program's window the pages are looked at in: as it opens
// on a 1280x900 screen, and a small one.
const QSize kSizes[] = {QSize(1024, 745), QSize(800, 600)};

QWidget* PageOf(ZentarView* view) { return view && view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr; }

// The page a click on the node of the project's tree with this caption
// brings; null (and a test failure) when there is no such node or no page came.
QWidget* ClickedPage(ZentarView* view, const QString& caption) {
    const bool shown = hands::ClickNode(view, caption);
    EXPECT_TRUE(shown) << "no page of " << caption.toStdString();
    return shown ? PageOf(view) : nullptr;
}

// Whether a user's click at the point of w reaches w itself (or a part of
// it), with no other control lying over it there.
bool ReachedByClick(QWidget* w, QPoint at) {
    QWidget* top = w->window();
    QWidget* hit = top->childAt(w->mapTo(top, at));
    return hit && (hit == w || w->isAncestorOf(hit));
}
bool ReachedByClick(QWidget* w) { return ReachedByClick(w, w->rect().center()); }

QRect InPage(QWidget* w, QWidget* page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

class PageLayout : public ::testing::TestWithParam<QSize> {
protected:
    void SetUp() override { App(); }
    void TearDown() override {
        app.reset();
        std::filesystem::remove(path);
    }

    // The program started at the size of the case, its File > Open answering
    // with the test's file (of that name, none left from before): its main
    // window, null when it did not start.
    MainFrame* Start(const char* file = "layout.project") {
        path = home.File(file);
        std::filesystem::remove(path);
        app.emplace(OpeningChosen("CaldxPageLayout-", path));
        return Started(*app, GetParam());
    }

    // The tab of that caption clicked.
    static void ChooseTab(QWidget* page, const QString& caption) {
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    ASSERT_TRUE(ProcessUntil([&] { return bar->currentIndex() == i; })) << caption.toStdString();
                    return;
                }
        FAIL() << "no tab " << caption.toStdString();
    }

    // A project of the template made through File > New, the kind picked by
    // its row; the view of its window, null when none was made.
    ZentarView* NewProjectShown(UINT templateId, const QString& row) {
        kind = FindTemplate(*app, templateId);
        EXPECT_NE(kind, nullptr) << templateId;
        ZentarBaseDoc* made = NewProjectThroughMenu(*app, kind, row);
        EXPECT_NE(made, nullptr) << row.toStdString();
        return made ? dynamic_cast<ZentarView*>(made->GetFirstView()) : nullptr;
    }

    // File > Save As to the test's path, every project closed and the file
    // opened again: the reopened project's view, null when it did not come.
    ZentarView* SavedClosedAndOpened(MainFrame* frame) {
        {
            SaveDialogAnswers saveAs(path);
            if (!menus::Choose(frame, "&File", "Save &As...")) return nullptr;
        }
        EXPECT_TRUE(std::filesystem::exists(path));
        app->CloseAllDocuments(TRUE);
        ZentarBaseDoc* reopened = OpenedAgain(frame, kind);
        EXPECT_NE(reopened, nullptr);
        return reopened ? dynamic_cast<ZentarView*>(reopened->GetFirstView()) : nullptr;
    }

    TempHome home;
    std::string path;
    QdMultiDocTemplate* kind = nullptr;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    std::optional<AServerApp> app;
};

TEST_P(PageLayout, Menu70WordOrderSwitchStandsAboveItsListAndIsKept) {
    MainFrame* frame = Start("menu70.VRO");
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3303, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(view, nullptr);
    QWidget* page = ClickedPage(view, QStringLiteral("Parameter Access"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, QStringLiteral("Menu 70")));
    QApplication::processEvents();
    auto* swap = pageedits::ControlIn<QAbstractButton>(page, static_cast<int>(vmXol4MenuSetup::kWordSwap));
    auto* list = pageedits::ControlIn<SvcTreeListCtrl>(page, 44133);
    ASSERT_NE(swap, nullptr) << "Menu 70 shows no word-order switch";
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(InPage(swap, page).intersects(InPage(list, page)))
        << "the switch at " << InPage(swap, page).y() << " lies under the list at " << InPage(list, page).y();
    EXPECT_LT(InPage(swap, page).bottom(), InPage(list, page).top()) << "the switch stands above the list";
    // Its box, at its left end, as a user clicks it.
    const QPoint box(swap->height() / 2, swap->height() / 2);
    ASSERT_TRUE(ReachedByClick(swap, box)) << "another control covers the switch";
    EXPECT_FALSE(swap->isChecked());
    QTest::mouseClick(swap, Qt::LeftButton, {}, box);
    ASSERT_TRUE(ProcessUntil([&] { return swap->isChecked(); }));

    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    page = ClickedPage(view, QStringLiteral("Parameter Access"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, QStringLiteral("Menu 70")));
    swap = pageedits::ControlIn<QAbstractButton>(page, static_cast<int>(vmXol4MenuSetup::kWordSwap));
    ASSERT_NE(swap, nullptr);
    EXPECT_TRUE(swap->isChecked()) << "the word order ticked was not kept";
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    }

TEST_P(PageLayout, CountPagesListTheirInstancesJustBelowTheCountOffline) {
    MainFrame* frame = Start("counts.kor3");
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3290, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(view, nullptr);
    // Each page: its caption in the tree, its count list's id and whether
    // a project file keeps its instances (the captures are the drive's live
    // state and stay out of it).
    const struct {
        const char* caption;
        int count;
        bool kept;
    } pages[] = {{"Capture", 44218, false}, {"Queue", 44219, true}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.caption);
        ASSERT_TRUE(hands::ClickNode(view, QString::fromLatin1(p.caption)));
        QApplication::processEvents();
        QWidget* page = PageOf(view);
        ASSERT_NE(page, nullptr);
        auto* count = pageedits::ControlIn<QComboBox>(page, p.count);
        auto* list = pageedits::ControlIn<SvcTreeListCtrl>(page, 44009);
        ASSERT_NE(count, nullptr);
        ASSERT_NE(list, nullptr);
        // No empty frame of a tab control that shows no tab offline.
        for (QTabWidget* tabs : page->findChildren<QTabWidget*>())
            if (tabs->isVisibleTo(page)) EXPECT_GT(tabs->count(), 0) << "an empty tab frame";
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            if (bar->isVisibleTo(page)) EXPECT_GT(bar->count(), 0) << "an empty row of tabs";
        const QRect c = InPage(count, page), l = InPage(list, page);
        EXPECT_GE(l.top(), c.bottom()) << "the list lies over the count";
        EXPECT_LE(l.top() - c.bottom(), 2 * count->height())
            << "the list starts " << l.top() - c.bottom() << " pixels below the count";
        EXPECT_GT(l.height(), 4 * count->height()) << "the list has no room for its rows";
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Table Size"), QStringLiteral("2")));
        ASSERT_TRUE(ProcessUntil([&] { return list->Model().rowCount(QModelIndex()) == 2; }))
            << "the two instances chosen are not listed";
        EXPECT_TRUE(ReachedByClick(list->viewport()));
    }
    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    for (const auto& p : pages) {
        if (!p.kept) continue;
        SCOPED_TRACE(p.caption);
        QWidget* page = ClickedPage(view, QString::fromLatin1(p.caption));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(hands::Shown(view, QStringLiteral("Table Size")), "2");
        auto* list = pageedits::ControlIn<SvcTreeListCtrl>(page, 44009);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Model().rowCount(QModelIndex()), 2);
    }
    }

// The Selector page's Select Lines Used offers the lines a selector can use,
// and the lines chosen come to its Assignments lists to be wired: the select
// lines as destinations, their selections (two to the power of the lines)
// as sources; Save As and Open keep them.
TEST_P(PageLayout, SelectorLinesChosenComeToItsListsAndAreKept) {
    MainFrame* frame = Start("selector.kor3");
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3290, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(view, nullptr);
    // The rows under the selector's branch of one of the page's lists.
    auto rows = [&](int id) {
        QWidget* page = PageOf(view);
        auto* list = page ? pageedits::ControlIn<SvcTreeListCtrl>(page, id) : nullptr;
        if (!list) return -1;
        int n = 0;
        for (int r = 0; r < list->Model().rowCount(QModelIndex()); ++r)
            n += 1 + list->Model().rowCount(list->Model().index(r, 0, QModelIndex()));
        return n;
    };
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Selector")));
    QComboBox* lines = hands::LabelledList(view, QStringLiteral("Select Lines Used"));
    ASSERT_NE(lines, nullptr);
    QStringList offered;
    for (int i = 0; i < lines->count(); ++i) offered << lines->itemText(i);
    EXPECT_EQ(offered.join(' ').toStdString(), "0 1 2 3");
    EXPECT_EQ(rows(44062), 0) << "a new project's selector has lines";
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Select Lines Used"), QStringLiteral("2")));
    // Two select lines to wire to, four selections to wire from.
    ASSERT_TRUE(ProcessUntil([&] { return rows(44062) >= 2 && rows(44063) >= 4; }))
        << "destinations " << rows(44062) << ", sources " << rows(44063);
    const int destinations = rows(44062), sources = rows(44063);
    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Selector")));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Select Lines Used")), "2");
    EXPECT_EQ(rows(44062), destinations);
    EXPECT_EQ(rows(44063), sources);
    }

// The texts of the labels and buttons the page shows.
QStringList ShownTexts(QWidget* page) {
    QStringList texts;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) texts << l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) texts << b->text();
    }
    return texts;
}

// A register-mapped drive's Digital Inputs page names the debounce time of
// the line once, and its Setup page's direction buttons name the direction
// each gives; the one clicked is kept by Save As and Open.
TEST_P(PageLayout, RegisterMappedInputsAndDirectionSayWhatTheyAreAndTheDirectionIsKept) {
    MainFrame* frame = Start("direction.Vyx");
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(VyxDoc::kTemplateVyxB, QStringLiteral("Vyx-B Setup"));
    ASSERT_NE(view, nullptr);
    QWidget* page = ClickedPage(view, QStringLiteral("Digital Inputs"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownTexts(page).count(QStringLiteral("Debounce Time")), 1) << ShownTexts(page).join(", ").toStdString();
    EXPECT_NE(hands::Field(view, QStringLiteral("Debounce Time")), nullptr);

    // A radio button of the direction, by its text.
    auto direction = [&](const char* text) -> QRadioButton* {
        QWidget* shown = PageOf(view);
        for (QRadioButton* b : shown ? shown->findChildren<QRadioButton*>() : QList<QRadioButton*>())
            if (b->isVisibleTo(shown) && b->text() == QLatin1String(text)) return b;
        return nullptr;
    };
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    QRadioButton* ccw = direction("Positive Direction = CCW");
    QRadioButton* cw = direction("Positive Direction = CW");
    ASSERT_NE(ccw, nullptr) << ShownTexts(PageOf(view)).join(", ").toStdString();
    ASSERT_NE(cw, nullptr);
    EXPECT_TRUE(cw->isChecked()) << "a new project's positive direction is CW (0)";
    QTest::mouseClick(ccw, Qt::LeftButton, {}, QPoint(ccw->height() / 2, ccw->height() / 2));
    ASSERT_TRUE(ProcessUntil([&] { return ccw->isChecked() && !cw->isChecked(); }));

    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    ccw = direction("Positive Direction = CCW");
    ASSERT_NE(ccw, nullptr);
    EXPECT_TRUE(ccw->isChecked()) << "the direction clicked was not kept";
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Modbus Id")), "0");
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    }

// The motor data the drive measured and reports back are shown in fields
// that take no typing, on the Kor-3 and Vyx-B Motor pages and on the option
// module's Motor tab; the Gearing page shows none of the gear's spare parameters,
// whose only words would be their data type.
TEST_P(PageLayout, ReadBacksTakeNoTypingAndGearingShowsNoSpareParameters) {
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const struct {
        UINT templateId;
        const char* row;
        const char* node;
        const char* tab;
        std::vector<int> readBacks;
        bool gearing;
    } projects[] = {
        {3290, "Kor-3 Setup", "Motor", nullptr, {42870, 42846, 42864, 42858, 42823, 42837, 42829}, true},
        {3303, "Ostrel Rk Setup", "Drive Encoder", "Motor", {42917, 42959, 42926, 42950, 42906, 42938, 42944}, true},
        {VyxDoc::kTemplateVyxB, "Vyx-B Setup", "Motor", nullptr, {47662, 47626, 47647, 47641, 47596, 47611, 47602}, false},
    };
    for (const auto& p : projects) {
        SCOPED_TRACE(p.row);
        ZentarView* view = NewProjectShown(p.templateId, QString::fromLatin1(p.row));
        ASSERT_NE(view, nullptr);
        QWidget* page = ClickedPage(view, QString::fromLatin1(p.node));
        ASSERT_NE(page, nullptr);
        if (p.tab) ASSERT_NO_FATAL_FAILURE(ChooseTab(page, QString::fromLatin1(p.tab)));
        for (int id : p.readBacks) {
            SCOPED_TRACE(id);
            auto* field = pageedits::ControlIn<QLineEdit>(page, id);
            ASSERT_NE(field, nullptr) << "the read-back is not shown";
            EXPECT_TRUE(field->isReadOnly());
            const QString before = field->text();
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, QStringLiteral("12"));
            QTest::keyClick(field, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(field->text(), before) << "typing changed a value the drive reports";
        }
        if (!p.gearing) {
            app->CloseAllDocuments(TRUE);
            continue;
        }
        page = ClickedPage(view, QStringLiteral("Gearing"));
        ASSERT_NE(page, nullptr);
        for (const QString& text : ShownTexts(page)) EXPECT_FALSE(text.startsWith(QLatin1String("Extra"))) << text.toStdString();
        EXPECT_NE(hands::Field(view, QStringLiteral("Ratio")), nullptr) << "the gear's settings are not shown";
        app->CloseAllDocuments(TRUE);
    }
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    }

// An option-module project's I/O Setup holds the drive's analog input, which
// has no page in this family, and the option module's analog inputs with
// their page: two nodes, named apart by whose inputs they are, each name once
// in the tree; the module's brings the module's page, the drive's says by its
// name that it has no page of its own.
TEST_P(PageLayout, OptionModuleAnalogInputsAreNamedApart) {
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3303, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(view, nullptr);
    QTreeView* tree = view->GetTreeCtrl()->List();
    auto count = [&](const QString& caption) {
        return tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, caption, -1, Qt::MatchExactly | Qt::MatchRecursive).size();
    };
    EXPECT_EQ(count(QStringLiteral("Analog Input")), 0) << "a caption that does not tell the two apart";
    EXPECT_EQ(count(QStringLiteral("Drive Analog Input")), 1);
    EXPECT_EQ(count(QStringLiteral("Module Analog Input")), 1);

    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Module Analog Input")));
    BaseViewManager* bvm = view->GetDocument()->GetUApp()->GetBvmCurrent();
    ASSERT_NE(bvm, nullptr);
    EXPECT_EQ(bvm->GetuiDialog(), 4199u) << "not the option module's analog inputs page";

    const QModelIndex drive = hands::NodeRow(view, QStringLiteral("Drive Analog Input"));
    ASSERT_TRUE(drive.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(drive).center());
    EXPECT_TRUE(ProcessUntil([&] {
        QWidget* page = PageOf(view);
        return page && ShownTexts(page).join('\n').contains(QStringLiteral("Drive Analog Input has no setup page"));
    })) << (PageOf(view) ? ShownTexts(PageOf(view)).join(", ").toStdString() : std::string("no page"));
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    }

// The project tree's top row keeps the axis's caption while the axis has no
// name: the Setup page's Name field left by the user (the drive keeps the
// name padded with blanks) leaves it as it was, and a name typed there shows
// on it and is kept by Save As and Open.
TEST_P(PageLayout, TheTreesTopRowShowsTheAxisNameOrItsCaption) {
    MainFrame* frame = Start("named.VRO");
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3303, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(view, nullptr);
    auto top = [&] {
        QTreeView* tree = view->GetTreeCtrl()->List();
        return tree->model()->index(0, 0).data(Qt::DisplayRole).toString().toStdString();
    };
    const std::string caption = top();
    ASSERT_FALSE(caption.empty());
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    QLineEdit* name = hands::Field(view, QStringLiteral("Name"));
    QLineEdit* id = hands::Field(view, QStringLiteral("Modbus Id"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(id, nullptr);
    // Into the name and out of it again, to the next field.
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::mouseClick(id, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(top(), caption) << "the axis without a name lost its caption";
    hands::Type(name, QStringLiteral("Feeder"));
    ASSERT_TRUE(ProcessUntil([&] { return top() == "Feeder"; })) << top();

    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(top(), "Feeder");
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    EXPECT_EQ(plat::TrimRight(hands::Shown(view, QStringLiteral("Name"))), "Feeder");
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
    }

// A value's label greys with its field: on the Kor-3 Position page the
// following error limit and the rotary rollover position, whose labels no
// rule of the page names, grey and come back with their fields as their
// enables are clicked. A home's offset type and action on the sensor show as
// their radio buttons only, with no bare number beside them, and so does a
// register-mapped drive's Home page its offset type: the button clicked
// enables the specified offset with its label and is kept by Save As and
// Open.
TEST_P(PageLayout, LabelsGreyWithTheirFieldsAndTheHomeOffsetTypeShowsOnce) {
    MainFrame* frame = Start("offset.Vyx");
    ASSERT_NE(frame, nullptr);
    // The label of that text the page shows and the check box or radio button of that text.
    auto label = [](QWidget* page, const char* text) -> QLabel* {
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisibleTo(page) && l->text() == QLatin1String(text)) return l;
        return nullptr;
    };
    auto button = [](QWidget* page, const char* text) -> QAbstractButton* {
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(page) && b->text() == QLatin1String(text)) return b;
        return nullptr;
    };
    auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(b->height() / 2, b->height() / 2)); };

    ZentarView* view = NewProjectShown(3290, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(view, nullptr);
    QWidget* page = ClickedPage(view, QStringLiteral("Position"));
    ASSERT_NE(page, nullptr);
    const struct { const char* enable; const char* value; } pairs[] = {
        {"Following Error Enable", "Following Error Limit"},
        {"Rotary Rollover Enable", "Rotary Rollover Posn"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.value);
        QAbstractButton* enable = button(page, p.enable);
        QLabel* text = label(page, p.value);
        QLineEdit* field = hands::Field(view, QString::fromLatin1(p.value));
        ASSERT_NE(enable, nullptr) << ShownTexts(page).join(", ").toStdString();
        ASSERT_NE(text, nullptr) << ShownTexts(page).join(", ").toStdString();
        ASSERT_NE(field, nullptr);
        for (int n = 0; n < 2; ++n) {
            const bool was = field->isEnabled();
            click(enable);
            ASSERT_TRUE(ProcessUntil([&] { return field->isEnabled() != was; })) << "the enable did not change the field";
            EXPECT_EQ(text->isEnabled(), field->isEnabled());
        }
    }
    // A home's offset type and action on the sensor show as their radio buttons only.
    page = ClickedPage(view, QStringLiteral("Home #0"));
    ASSERT_NE(page, nullptr);
    for (const char* once : {"Offset Type", "On Sensor Action"})
        EXPECT_EQ(ShownTexts(page).count(QLatin1String(once)), 0) << once << ": " << ShownTexts(page).join(", ").toStdString();
    // Each radio names what it does, never a bare value ("Offset Type = 1").
    for (const char* choice : {"Use the Specified Offset", "Use the Calculated Offset",
                               "Home from the Sensor when it is Active", "Back off the Sensor before Homing"})
        EXPECT_NE(button(page, choice), nullptr) << choice << ": " << ShownTexts(page).join(", ").toStdString();
    for (const QString& shown : ShownTexts(page))
        EXPECT_FALSE(shown.contains(QRegularExpression(QStringLiteral(" = \\d+$")))) << shown.toStdString();
    app->CloseAllDocuments(TRUE);

    view = NewProjectShown(VyxDoc::kTemplateVyxI, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(view, nullptr);
    page = ClickedPage(view, QStringLiteral("Home"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ShownTexts(page).count(QStringLiteral("Offset Type")), 0) << ShownTexts(page).join(", ").toStdString();
    QAbstractButton* specified = button(page, "Use the Specified Offset");
    QAbstractButton* calculated = button(page, "Use the Calculated Offset");
    ASSERT_NE(specified, nullptr) << ShownTexts(page).join(", ").toStdString();
    ASSERT_NE(calculated, nullptr);
    QLineEdit* offset = hands::Field(view, QStringLiteral("Specified Offset"));
    QLabel* offsetText = label(page, "Specified Offset");
    ASSERT_NE(offset, nullptr);
    ASSERT_NE(offsetText, nullptr);
    EXPECT_TRUE(calculated->isChecked()) << "a new project's offset type is 0, the calculated offset";
    EXPECT_FALSE(offset->isEnabled());
    EXPECT_FALSE(offsetText->isEnabled());
    click(specified);
    ASSERT_TRUE(ProcessUntil([&] { return specified->isChecked() && offset->isEnabled(); }));
    EXPECT_TRUE(offsetText->isEnabled());

    view = SavedClosedAndOpened(frame);
    ASSERT_NE(view, nullptr);
    page = ClickedPage(view, QStringLiteral("Home"));
    ASSERT_NE(page, nullptr);
    specified = button(page, "Use the Specified Offset");
    ASSERT_NE(specified, nullptr);
    EXPECT_TRUE(specified->isChecked()) << "the offset type clicked was not kept";
    EXPECT_TRUE(hands::Field(view, QStringLiteral("Specified Offset"))->isEnabled());
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
}

// A home's page of a module project says which of its settings are one for
// all eight homes (the data hold them once, on the home object): the
// acceleration, the limit distance and its switch and the end position are
// titled "(all homes)" beside their fields, and a caption stands over the
// radio buttons of the offset type and the action on the sensor. Each text
// is shown whole, on every home's page: its label is as wide and as high as
// its text needs and lies within the page.
TEST_P(PageLayout, AHomesPageSaysWhichSettingsAreOneForAllHomesInFull) {
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3290, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(view, nullptr);
    const struct {
        const char* text;
        bool titlesField;
    } shared[] = {{"Accel (all homes)", true},
                  {"Limit Dist (all homes)", true},
                  {"Limit Dist Enable (all homes)", false},
                  {"End Posn (all homes)", true},
                  {"Offset and sensor action (all homes):", false}};
    for (const char* home : {"Home #0", "Home #6"}) {
        SCOPED_TRACE(home);
        QWidget* page = ClickedPage(view, QString::fromLatin1(home));
        ASSERT_NE(page, nullptr);
        for (const auto& s : shared) {
            SCOPED_TRACE(s.text);
            QLabel* shown = nullptr;
            for (QLabel* l : page->findChildren<QLabel*>())
                if (l->isVisibleTo(page) && l->text() == QLatin1String(s.text)) shown = l;
            ASSERT_NE(shown, nullptr) << ShownTexts(page).join(", ").toStdString();
            const QFontMetrics metrics = shown->fontMetrics();
            EXPECT_GE(shown->contentsRect().width(), metrics.horizontalAdvance(shown->text()));
            EXPECT_GE(shown->contentsRect().height(), metrics.height());
            const QRect at = InPage(shown, page);
            EXPECT_TRUE(page->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            if (s.titlesField) EXPECT_NE(hands::Field(view, QString::fromLatin1(s.text)), nullptr);
        }
    }
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        std::filesystem::create_directories(dir);
        frame->grab().save(QString::fromStdString(std::string(dir) + "/home-page-" + std::to_string(GetParam().width()) +
                                                  ".png"));
    }
}

// An option-module project's Motor tab says the motor is defined within the
// application only when the motor-file switch of its drive mode's motor is
// off: a new project, whose drive mode is neither servo nor vector, shows the
// switch ticked and no such note; in vector mode (2, typed as Drive Mode) the
// note comes when the switch is clicked off.
TEST_P(PageLayout, OptionModuleMotorNoteStandsOnlyBesideAnUntickedMotorFileSwitch) {
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ZentarView* view = NewProjectShown(3303, QStringLiteral("Ostrel Rk Setup"));
    ASSERT_NE(view, nullptr);
    QWidget* page = ClickedPage(view, QStringLiteral("Drive Encoder"));
    ASSERT_NE(page, nullptr);
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, QStringLiteral("Motor")));
    const QString note = QStringLiteral("Motor is defined within the application");
    auto useDdf = [&]() -> QAbstractButton* {
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(page) && b->text() == QLatin1String("Use DDF")) return b;
        return nullptr;
    };
    ASSERT_NE(useDdf(), nullptr) << ShownTexts(page).join(", ").toStdString();
    EXPECT_TRUE(useDdf()->isChecked());
    EXPECT_FALSE(ShownTexts(page).contains(note)) << "the note stands beside a ticked switch";

    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Drive Mode"), QStringLiteral("2")));
    ASSERT_NO_FATAL_FAILURE(ChooseTab(page, QStringLiteral("Motor")));
    QAbstractButton* box = useDdf();
    ASSERT_NE(box, nullptr) << ShownTexts(page).join(", ").toStdString();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(ShownTexts(page).contains(note));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    ASSERT_TRUE(ProcessUntil([&] { return !box->isChecked() && ShownTexts(page).contains(note); }))
        << ShownTexts(page).join(", ").toStdString();
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PageLayout, ::testing::ValuesIn(kSizes), [](const auto& info) {
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
});

}  // namespace
