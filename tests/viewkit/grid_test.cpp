// The button grid: layout of labels and cells, selection by mouse and keys,
// the looks of the cell states, and drags that leave the clipboard alone.
#include "PageFixture.h"
#include "SoftPage.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcGrdBtnCtrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct GridFixture : ::testing::Test {
    vkt::Page page;
    QWidget* item = page.Add<QWidget>(6001, QRect(0, 0, 200, 100));
    std::vector<std::string> dragged;
    CoSvcGrdBtnCtrl grid{[this](QWidget*, std::unique_ptr<QMimeData> data) {
        dragged.push_back(data->text().toStdString());
    }};
    IGridButton* g = grid.GetGridInterface();
    void SetUp() override {
        page.widget.show();
        ASSERT_EQ(grid.GetViewkitInterface()->AttachControl(&page.widget, 6001), S_OK);
    }
    void Click(WORD row, WORD column) {
        QTest::mouseClick(item, Qt::LeftButton, {}, grid.CellRect(row, column).center());
    }
};

TEST_F(GridFixture, CellsAndLabelsAreLaidOut) {
    // A cell far down on an empty grid: the rows reach it, only it exists.
    ASSERT_EQ(g->SetCellText(3, 1, "X"), S_OK);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_TRUE(grid.FindCell(3, 1));
    EXPECT_FALSE(grid.FindCell(0, 0));
    EXPECT_TRUE(grid.CellRect(3, 1).isNull());  // no columns yet: nothing laid out

    // Two labels without text: two columns, no label row.
    ASSERT_EQ(g->SetLabelCount(2), S_OK);
    EXPECT_FALSE(grid.LabelsPresent());
    EXPECT_EQ(grid.CellRect(3, 1), QRect(100, 75, 100, 25));

    // Labels with text put a row above the cells, counted once, also when
    // the grid is laid out again after a resize.
    ASSERT_EQ(g->SetLabel(0, "A"), S_OK);
    ASSERT_EQ(g->SetLabel(1, "B"), S_OK);
    EXPECT_TRUE(grid.LabelsPresent());
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.CellRect(3, 1), QRect(100, 80, 100, 20));
    item->resize(300, 150);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.CellRect(3, 1), QRect(150, 120, 150, 30));

    // Drawn: the grid's grey, the cell's face in its rectangle.
    QImage shot = item->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(192, 192, 192));
    QRect r = grid.CellRect(3, 1);
    EXPECT_EQ(shot.pixelColor(r.left() + 5, r.center().y()), QColor(192, 192, 192));  // a new cell's face is silver
    ASSERT_EQ(g->SetCellColors(3, 1, 0x000000, 0x0000FF), S_OK);  // red face
    shot = item->grab().toImage();
    EXPECT_EQ(shot.pixelColor(r.left() + 5, r.center().y()), QColor(255, 0, 0));
}

// The face fills a cell's inside from top to bottom unless the widest text
// needs it smaller, and then it is the largest at which every text fits
// across its cell (a picker of operators and functions stays readable).
TEST_F(GridFixture, TheFaceIsTheLargestAtWhichEveryTextFits) {
    const struct {
        QSize size;
        const char* wide;
    } cases[] = {{{210, 240}, "Modulus()"}, {{400, 100}, "X"}, {{120, 400}, "ArcTan()"}};
    ASSERT_EQ(g->SetLabelCount(4), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wide);
        item->resize(c.size);
        ASSERT_EQ(g->SetCellText(0, 0, "="), S_OK);
        ASSERT_EQ(g->SetCellText(9, 3, c.wide), S_OK);
        const QRect inner = grid.CellRect(0, 0).adjusted(4, 4, -4, -4);  // inside the border
        const QFont face = item->font();
        auto width = [&](int pixels) {
            QFont f = face;
            f.setPixelSize(pixels);
            return QFontMetrics(f).horizontalAdvance(QString::fromLatin1(c.wide));
        };
        EXPECT_LE(face.pixelSize(), inner.height());
        EXPECT_LE(width(face.pixelSize()), inner.width());
        EXPECT_TRUE(face.pixelSize() == inner.height() || width(face.pixelSize() + 1) > inner.width())
            << face.pixelSize() << " of " << inner.height();
    }
}

TEST_F(GridFixture, AClickSelectsAndDragsTheDragTextWithoutTheClipboard) {
    g->SetLabelCount(2);
    g->SetCellText(0, 0, "Input1");
    g->SetCellText(0, 1, "Input2");
    EXPECT_EQ(g->SetCellText2(0, 1, "DriveInput2"), S_OK);
    EXPECT_EQ(g->SetCellText2(5, 5, "x"), E_FAIL);  // no such cell
    QGuiApplication::clipboard()->setText("the user's own");

    Click(0, 0);
    EXPECT_EQ(grid.CurrentCell(), grid.FindCell(0, 0));
    Click(0, 1);
    EXPECT_EQ(grid.CurrentCell(), grid.FindCell(0, 1));
    EXPECT_EQ(dragged, (std::vector<std::string>{"Input1", "DriveInput2"}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own");
    EXPECT_FALSE(grid.IsPressed());  // released
    // A click where no cell is selects none and drags nothing.
    g->SetLabelCount(3);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(190, 50));
    EXPECT_EQ(grid.CurrentCell(), nullptr);
    EXPECT_EQ(dragged.size(), 2u);
}

TEST_F(GridFixture, ArrowKeysMoveBetweenExistingCells) {
    g->SetLabelCount(2);
    for (WORD r : {0, 1, 3}) {
        g->SetCellText(r, 0, "L" + std::to_string(r));
        g->SetCellText(r, 1, "R" + std::to_string(r));
    }
    g->SetLabel(0, "Left");  // a label row: the rows are 5, the cells reach row 3
    Click(0, 1);
    struct Step {
        Qt::Key key;
        WORD row, column;
    };
    const Step steps[] = {
        {Qt::Key_Right, 0, 1},  // no column 2
        {Qt::Key_Left, 0, 0},  {Qt::Key_Left, 0, 0}, {Qt::Key_Down, 1, 0},
        {Qt::Key_Down, 3, 0},  // row 2 is empty: on to row 3
        {Qt::Key_Down, 3, 0},  // the last row
        {Qt::Key_Up, 1, 0},    {Qt::Key_Right, 1, 1}, {Qt::Key_Up, 0, 1}, {Qt::Key_Up, 0, 1},
    };
    for (const Step& s : steps) {
        QTest::keyRelease(item, s.key);
        ASSERT_TRUE(grid.CurrentCell());
        EXPECT_EQ(grid.CurrentCell()->row, s.row) << s.key;
        EXPECT_EQ(grid.CurrentCell()->column, s.column) << s.key;
    }
}

TEST_F(GridFixture, LooksOfTheCellStates) {
    g->SetLabelCount(1);
    ASSERT_EQ(g->SetCell(0, 0, "A", "", 0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006), S_OK);
    ASSERT_EQ(g->SetCell(1, 0, "B", "", 0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006), S_OK);
    const auto* a = grid.FindCell(0, 0);
    const auto* b = grid.FindCell(1, 0);
    QTest::mousePress(item, Qt::LeftButton, {}, grid.CellRect(0, 0).center());
    struct Want {
        COLORREF text, face;
        int style;
    };
    auto look = [&](const CoSvcGrdBtnCtrl::Cell* c) {
        auto l = grid.LookOf(*c);
        return std::tuple(l.text, l.face, l.style);
    };
    EXPECT_EQ(look(a), std::tuple(0x000005u, 0x000006u, 2));  // pressed: sunken
    EXPECT_EQ(look(b), std::tuple(0x000001u, 0x000002u, 2));  // normal: sunken
    QTest::mouseRelease(item, Qt::LeftButton, {}, grid.CellRect(0, 0).center());
    EXPECT_EQ(look(a), std::tuple(0x000003u, 0x000004u, 1));  // selected: raised
    // Flat mode keeps the colours of each state.
    ASSERT_EQ(g->SetMode(0), S_OK);
    EXPECT_EQ(look(a), std::tuple(0x000003u, 0x000004u, 0));
    EXPECT_EQ(look(b), std::tuple(0x000001u, 0x000002u, 0));
    // The dark edge of a face: each channel loses half.
    EXPECT_EQ(CoSvcGrdBtnCtrl::ChangeColor(0xC0C0C0, -50), 0x606060u);
    EXPECT_EQ(CoSvcGrdBtnCtrl::ChangeColor(0x0000FF, -50), 0x000080u);
}

TEST(CoSvcGrdBtnCtrl, UnattachedAndInterfaces) {
    vkt::AppInit init;
    CoSvcGrdBtnCtrl grid;
    EXPECT_EQ(grid.GetGridInterface()->SetCellText(0, 0, "x"), E_FAIL);
    EXPECT_EQ(grid.GetGridInterface()->SetLabelCount(1), E_FAIL);
    std::string tip;
    EXPECT_EQ(grid.GetViewkitInterface()->GetToolTipText(tip), E_FAIL);
    void* p = nullptr;
    EXPECT_EQ(grid.QueryInterface(IID_IGridButton, &p), S_OK);
    EXPECT_EQ(grid.QueryInterface(IID_IControlData, &p), E_FAIL);
}

// The soft view makes a grid for its placeholder item.
TEST(CoSvcGrdBtnCtrl, MadeForItsPlaceholder) {
    vkt::SoftPage page;
    ASSERT_TRUE(page.Show(4103, QSize(400, 300)));
    CSoftView& view = page.view;
    ASSERT_EQ(view.GetControlCount(), 1u);
    EXPECT_TRUE(qobject_cast<CoSvcGrdBtnCtrl*>(view.GetControlObject(0)));
    std::string tip;
    EXPECT_EQ(view.GetControl(0)->GetToolTipText(tip), E_NOTIMPL);
    EXPECT_EQ(tip, "CGrdBtn");
}

}  // namespace
