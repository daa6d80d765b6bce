// The cam table editor on a live registry built from the shipped description
// data: loading the cam's blob, edits in the grid and on the chart, the
// writes that follow each edit, CSV export and import, and its picture.
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "registry/CoRegistry.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/editors/CamCsv.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/CamTableArray.h"
#include "viewkit/editors/CoSvcCamCtrl.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QImage>
#include <QLineSeries>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Address = std::array<RegistryIdType, 5>;
constexpr RegistryIdType kCamOne = 0x9501;
const Address kBlob = {0x508F, kCamOne, 0x22F4};
const Address kSize = {0x508F, kCamOne, 0x210B};
const Address kLimit = {0x508F, kCamOne, 0x22F7};
const Address kCalcInitial = {0x508F, kCamOne, 0x23E9};
const Address kCalcFinal = {0x508F, kCamOne, 0x23FB};

struct CamEditor : ::testing::Test {
    vkt::AppInit app;
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    QWidget page;
    QWidget* item = new QWidget(&page);
    CoSvcCamCtrl cam;
    ICam* icam = cam.GetCamInterface();

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        ASSERT_EQ(reg->CreateSpecificInstance(const_cast<RegistryIdType*>(Address{0x508F}.data()), 0x95FF, 1), S_OK);
        reg->_SetCreated();
        page.resize(960, 440);
        item->setGeometry(0, 0, 960, 440);
        item->setProperty("ctrlId", 44558);
        page.show();
    }
    void Attach() {
        ASSERT_EQ(cam.GetViewkitInterface()->AttachControl(&page, 44558), S_OK);
        ASSERT_EQ(icam->SetRegistry(reg->GetRegistryInterface()), S_OK);
        ASSERT_EQ(icam->SetCamNumber(1), S_OK);
        ASSERT_EQ(icam->SetDecimals(5, 4), S_OK);
    }
    std::vector<BYTE> RegistryBlob() {
        TqlVariant v;
        if (FAILED(reg->GetAttribute(kBlob.data(), ATTR_cvxValue, v))) return {};
        if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) return *v.pTqlBytes;
        if (v.vt == (VT_ARRAY | VT_UI1)) return v.parray;
        return {};
    }
    double Number(const Address& a) {
        TqlVariant v;
        if (FAILED(reg->GetAttribute(a.data(), ATTR_cvxValue, v))) return NAN;
        return static_cast<double>(v);
    }
    // The table the registry's blob holds.
    CamTable Stored() {
        CamTable t;
        CamTableArray::Decode(RegistryBlob(), 5, 4, t);
        return t;
    }
    void Type(int row, int column, const char* text) {
        QAbstractItemModel* model = cam.Grid()->model();
        model->setData(model->index(row, column), QString::fromLatin1(text), Qt::EditRole);
    }
    void Mouse(QEvent::Type type, SvcChart* chart, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), chart->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(chart->viewport(), &e);
    }
};

TEST_F(CamEditor, AnswersNothingBeforeItIsAttached) {
    int count = -1;
    EXPECT_EQ(icam->GetPointCount(&count), E_FAIL);
    std::vector<BYTE> blob{0, 1};
    EXPECT_EQ(icam->SetCamTableArray(&blob), E_FAIL);
    EXPECT_EQ(icam->SetRegistry(nullptr), E_FAIL);
    Attach();
    EXPECT_EQ(icam->GetPointCount(&count), S_OK);
    EXPECT_EQ(count, 4);
    // Nothing reaches the registry before a blob is given.
    EXPECT_TRUE(RegistryBlob().empty());
    void* other = nullptr;
    EXPECT_EQ(cam.QueryInterface(IID_ILed, &other), E_FAIL);
    EXPECT_EQ(cam.GetViewkitInterface()->AttachControl(&page, 44558), E_FAIL);
}

TEST_F(CamEditor, EditsReachTheRegistryAtOnce) {
    Attach();
    const std::vector<BYTE> header{0x00, 0x03};
    ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
    // The kind word alone became the default spline table, written at once.
    std::vector<BYTE> expected;
    std::string error;
    ASSERT_TRUE(CamTableArray::Encode(cam.Table(), 5, 4, expected, error));
    EXPECT_EQ(RegistryBlob(), expected);
    EXPECT_EQ(cam.Table().GetType(), 3);
    EXPECT_EQ(Number(kSize), 4);
    EXPECT_EQ(Number(kLimit), 4);

    // A typed follower, then a cubic segment.
    Type(2, 2, "5.5");
    EXPECT_EQ(Stored().GetFollower(2), 5.5);
    // A value with more places than the table keeps is shown as the drive
    // gets it (four follower places: 5.50006 is stored as 5.5, not 5.5001).
    Type(2, 2, "5.50006");
    EXPECT_EQ(Stored().GetFollower(2), 5.5);
    EXPECT_EQ(cam.Table().GetFollower(2), 5.5);
    EXPECT_EQ(cam.Grid()->model()->data(cam.Grid()->model()->index(2, 2)).toString(), "5.5000");
    Type(2, 3, "5");
    EXPECT_EQ(Stored().GetInterpolation(2), 5);
    // A typing slip keeps the value and writes nothing.
    const std::vector<BYTE> before = RegistryBlob();
    Type(2, 2, "5,5x");
    Type(1, 1, "-");
    EXPECT_EQ(RegistryBlob(), before);
    EXPECT_EQ(cam.Table().GetFollower(2), 5.5);
    // A value the blob cannot hold is refused with a message and undone.
    Type(3, 2, "9999999");
    EXPECT_EQ(cam.Table().GetFollower(3), 4);
    EXPECT_EQ(RegistryBlob(), before);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.find("does not fit"), std::string::npos) << boxes.Shown().back().text;

    // Insert copies the current point after it; the registry follows.
    cam.Grid()->setCurrentIndex(cam.Grid()->model()->index(3, 1));
    QTest::keyClick(cam.Grid(), Qt::Key_Insert);
    EXPECT_EQ(Stored().Count(), 5);
    EXPECT_EQ(Number(kSize), 5);
    EXPECT_EQ(cam.CurrentPoint(), 4);
    QTest::keyClick(cam.Grid(), Qt::Key_Delete);
    EXPECT_EQ(Stored().Count(), 4);

    // Alt+Right moves the current point of a spline table by one master step.
    cam.Grid()->setCurrentIndex(cam.Grid()->model()->index(2, 1));
    QTest::keyClick(cam.Grid(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(Stored().GetMaster(2), 4.00001, 1e-9);

    // The computed start velocity reaches the registry with the parameter's decimals.
    ASSERT_EQ(icam->SetInitialFinalVelocity(0.5, 0), S_OK);
    Type(1, 3, "5");
    TqlVariant digits;
    const int places = SUCCEEDED(reg->GetAttribute(kCalcInitial.data(), ATTR_LSBDigits, digits)) ? int(digits) : 0;
    EXPECT_NEAR(Number(kCalcInitial), 0.5 * std::pow(10.0, places), 0.5);
    EXPECT_TRUE(std::isfinite(Number(kCalcFinal)));
}

TEST_F(CamEditor, DraggingASplinePoint) {
    Attach();
    // The editor keeps nothing of the array it was handed: it may go at once.
    auto given = std::make_unique<std::vector<BYTE>>(std::vector<BYTE>{0x00, 0x03});
    ASSERT_EQ(icam->SetCamTableArray(given.get()), S_OK);
    given.reset();
    for (int row = 1; row < 4; ++row) Type(row, 3, "5");
    QApplication::processEvents();
    SvcChart* chart = cam.MainChart();
    const QPoint from = chart->AnnotationPosition(2);
    const QPoint to = chart->ToWidget(3.5, 3);  // inside the plot area
    ASSERT_EQ(chart->AnnotationAt(from), 2);
    Mouse(QEvent::MouseButtonPress, chart, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, chart, to, Qt::LeftButton);
    // While dragging the table follows the mouse; the blob is written when the button comes up.
    EXPECT_NEAR(cam.Table().GetMaster(2), 3.5, 0.05);
    EXPECT_EQ(Stored().GetMaster(2), 4);
    Mouse(QEvent::MouseButtonRelease, chart, to, Qt::NoButton);
    EXPECT_NEAR(Stored().GetMaster(2), 3.5, 0.05);
    EXPECT_NEAR(Stored().GetFollower(2), 3, 0.1);
    EXPECT_EQ(cam.Table().PointsPerSegment(), 21);
    // A drag onto the right neighbour is refused: the point keeps its last valid place.
    const double kept = Stored().GetMaster(2);
    Mouse(QEvent::MouseButtonPress, chart, chart->AnnotationPosition(2), Qt::LeftButton);
    Mouse(QEvent::MouseMove, chart, chart->ToWidget(6.2, 4), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, chart, chart->ToWidget(6.2, 4), Qt::NoButton);
    EXPECT_EQ(Stored().GetMaster(2), kept);
}

std::string Difference(const QImage& a, const QImage& b);

// What the main chart shows, to the bit: the samples of each subset, the
// points each piece of a subset's line draws, the points of the cursor's
// line and of each symbol series, the x range, and every hot spot of both
// charts as it was set.
struct Shown {
    std::vector<std::vector<QPointF>> data;
    std::vector<QList<QPointF>> lines, series;
    std::vector<QColor> colors;
    double xMin = 0, xMax = 0;
    struct HotSpot {
        bool set;
        double x, y;
        int symbol;
        COLORREF color;
    };
    std::vector<HotSpot> hotSpots;

    explicit Shown(const CoSvcCamCtrl& cam) {
        SvcChart* chart = cam.MainChart();
        for (int s = 0; s < chart->Subsets(); ++s) {
            data.push_back(chart->Data(s));
            for (int piece = 0; piece < chart->LinePieces(); ++piece) lines.push_back(chart->DrawnPoints(s, piece));
        }
        for (QAbstractSeries* s : chart->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(s)) {
                series.push_back(xy->points());
                colors.push_back(xy->color());
            }
        auto* axis = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).front());
        xMin = axis->min();
        xMax = axis->max();
        for (SvcChart* c : {cam.MainChart(), cam.SecondChart()})
            for (int i = 0; i < cam.Table().Count() + 1; ++i) {
                HotSpot h{};
                h.set = c->AnnotationOf(i, h.x, h.y, h.symbol, h.color);
                hotSpots.push_back(h);
            }
    }
    static bool Same(const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); }
    // The first difference from another, or empty.
    std::string Against(const Shown& full) const {
        for (size_t s = 0; s < data.size(); ++s)
            if (!std::equal(data[s].begin(), data[s].end(), full.data[s].begin(), full.data[s].end(), Same))
                return "the samples of subset " + std::to_string(s);
        for (size_t s = 0; s < lines.size(); ++s)
            if (!std::equal(lines[s].begin(), lines[s].end(), full.lines[s].begin(), full.lines[s].end(), Same))
                return "the points of line " + std::to_string(s);
        if (series.size() != full.series.size()) return "the count of series";
        for (size_t s = 0; s < series.size(); ++s) {
            if (!std::equal(series[s].begin(), series[s].end(), full.series[s].begin(), full.series[s].end(), Same))
                return "the points of series " + std::to_string(s);
            if (colors[s] != full.colors[s]) return "the colour of series " + std::to_string(s);
        }
        if (xMin != full.xMin || xMax != full.xMax) return "the x range";
        for (size_t i = 0; i < hotSpots.size(); ++i) {
            const HotSpot &a = hotSpots[i], &b = full.hotSpots[i];
            if (a.set != b.set || a.x != b.x || a.y != b.y || a.symbol != b.symbol || a.color != b.color)
                return "hot spot " + std::to_string(i);
        }
        return {};
    }
};

// A point dragged on the chart redraws what the move changes only; after
// each move the chart shows what it shows when everything is drawn again:
// the first, a middle and the last point, zoomed in or not, a drag onto the
// neighbour (refused: the point stays), and drags after a segment's shape
// was changed and through straight and ramp segments, whose end velocities
// carry a change on to the table's end.
TEST_F(CamEditor, ADraggedPointShowsWhatAFullRedrawShows) {
    ASSERT_EQ(cam.GetViewkitInterface()->AttachControl(&page, 44558), S_OK);
    ASSERT_EQ(icam->SetDecimals(5, 4), S_OK);
    constexpr int kPoints = 150;
    // Followers zig-zag, so that no two neighbouring hot spots share a place.
    auto table = [](bool mixed) {
        CamTable t;
        t.SetType(CamTable::kSpline);
        for (int i = 0; i < kPoints; ++i)
            t.AppendPoint(i, 30 * std::sin(i / 11.0) + (i % 2) * 4, i == 0 ? 0 : mixed && i % 9 < 4 ? i % 9 : 5);
        return t;
    };
    struct Case {
        const char* name;
        bool mixed;
        int point;
        bool zoom;
        // The moves, in master and follower from the point's place.
        std::vector<std::pair<double, double>> moves;
        int shape = -1;  // the shape the point's segment takes before the drag
    };
    const std::vector<Case> cases = {
        {"a middle point", false, 75, false, {{0.1, 2}, {0.3, 6}, {0.45, -3}}},
        {"a middle point zoomed in", false, 75, true, {{0.1, 2}, {0.3, 6}, {-0.4, -8}}},
        {"the first point", false, 0, false, {{0.2, 1}, {0.4, -5}, {0.3, 3}}},
        {"the last point", false, kPoints - 1, false, {{-0.2, 1}, {-0.5, 7}, {-0.1, -4}}},
        {"onto the right neighbour", false, 40, false, {{0.3, 1}, {1.2, 2}, {1.6, -2}}},
        {"through ramps", true, 30, false, {{0.2, 3}, {-0.3, -2}, {0.1, 5}}},
        {"after a shape change", false, 90, true, {{0.2, 3}, {0.35, -4}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CamTable given = table(c.mixed);
        std::vector<BYTE> blob;
        std::string error;
        ASSERT_TRUE(CamTableArray::Encode(given, 5, 4, blob, error)) << error;
        ASSERT_EQ(icam->SetCamTableArray(&blob), S_OK);
        if (c.shape >= 0) cam._GridCommit(c.point, 3, c.shape);
        QApplication::processEvents();
        SvcChart* chart = cam.MainChart();
        if (c.zoom) {
            const QPointF centre = chart->mapToScene(chart->AnnotationPosition(c.point));
            const QRectF area = chart->chart()->plotArea();
            chart->chart()->zoomIn(QRectF(centre.x() - 20, area.top(), 40, area.height()));
            QApplication::processEvents();
        }
        QPoint from = chart->AnnotationPosition(c.point);
        // The first and the last point lie on the plot's edge: a pixel in.
        const QRectF plot = chart->chart()->plotArea();
        if (chart->mapToScene(from).x() <= plot.left()) from.rx() += 1;
        if (chart->mapToScene(from).x() >= plot.right()) from.rx() -= 1;
        ASSERT_EQ(chart->AnnotationAt(from), c.point);
        Mouse(QEvent::MouseButtonPress, chart, from, Qt::LeftButton);
        const double master = cam.Table().GetMaster(c.point), follower = cam.Table().GetFollower(c.point);
        for (size_t m = 0; m < c.moves.size(); ++m) {
            Mouse(QEvent::MouseMove, chart, chart->ToWidget(master + c.moves[m].first, follower + c.moves[m].second),
                  Qt::LeftButton);
            // Compared after the first and the last move: the moves between
            // build on a redraw of part of the chart, not on a full one.
            if (m != 0 && m + 1 != c.moves.size()) continue;
            const Shown part(cam);
            // Drawn on the screen over the picture of what stays put.
            chart->viewport()->repaint();
            EXPECT_TRUE(chart->LayerKept());
            const QImage partPixels = chart->grab().toImage();
            cam._Chart_ForgetPlotted();
            cam.__UpdateAll(FALSE);
            const Shown full(cam);
            EXPECT_EQ(part.Against(full), "") << "after move " << m + 1;
            EXPECT_EQ(Difference(partPixels, chart->grab().toImage()), "") << "after move " << m + 1;
        }
        if (std::string(c.name) == "onto the right neighbour")
            EXPECT_LT(cam.Table().GetMaster(c.point), cam.Table().GetMaster(c.point + 1));
        else
            EXPECT_NE(cam.Table().GetFollower(c.point), follower);
        Mouse(QEvent::MouseButtonRelease, chart, chart->ToWidget(master, follower), Qt::NoButton);
        chart->chart()->zoomReset();
        QApplication::processEvents();
    }
}

// Set up again after it was taken down, the editor draws all of its new
// table, not as many samples as the new charts start with.
TEST_F(CamEditor, SetUpAgainItDrawsTheWholeTable) {
    Attach();
    const std::vector<BYTE> header{0x00, 0x03};
    ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
    ASSERT_EQ(cam.GetViewkitInterface()->UnattachWindow(), S_OK);
    ASSERT_EQ(cam.GetViewkitInterface()->AttachControl(&page, 44558), S_OK);
    ASSERT_EQ(icam->UpdateAll(), S_OK);
    const int samples = cam._Chart_GetMaxPlotPoint();
    ASSERT_GT(samples, 10);
    EXPECT_EQ(static_cast<int>(cam.MainChart()->Data(0).size()), samples);
    EXPECT_EQ(cam.MainChart()->Data(0).back().x(), static_cast<float>(cam.Table().GetMaster(cam.Table().Count() - 1)));
}

TEST_F(CamEditor, AnUnknownKindIsShownReadOnlyAndNeverWritten) {
    Attach();
    const std::vector<BYTE> good{0x00, 0x01};
    ASSERT_EQ(icam->SetCamTableArray(&good), S_OK);
    // The page hands over a blob of a kind this program does not know.
    const std::vector<BYTE> unknown{0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<BYTE> stored = RegistryBlob();
    ASSERT_EQ(icam->SetCamTableArray(&unknown), S_OK);
    EXPECT_TRUE(cam.IsReadOnly());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.find("type 9 is not known"), std::string::npos);
    EXPECT_EQ(icam->SetGridHidden(FALSE), S_OK);
    QTest::keyClick(cam.Grid(), Qt::Key_Insert);
    EXPECT_EQ(RegistryBlob(), stored);
    EXPECT_FALSE(cam.Grid()->model()->flags(cam.Grid()->model()->index(0, 1)) & Qt::ItemIsEditable);
}

// An uploaded blob of 6,553 points: the editor says it cannot write it back,
// shows it read-only and never writes it.
TEST_F(CamEditor, ATableItCannotWriteBackIsReportedAndNeverWritten) {
    Attach();
    const std::vector<BYTE> good{0x00, 0x01};
    ASSERT_EQ(icam->SetCamTableArray(&good), S_OK);
    const std::vector<BYTE> stored = RegistryBlob();
    std::vector<BYTE> big(65535, 0);
    big[1] = 1;
    for (size_t i = 0; i < 6553; ++i) big[2 + i * 10 + 3] = static_cast<BYTE>(i);  // masters rise
    ASSERT_EQ(icam->SetCamTableArray(&big), S_OK);
    EXPECT_TRUE(cam.IsReadOnly());
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_NE(boxes.Shown().back().text.find("holds 6553 points, more than the 6523 it can write back"),
              std::string::npos)
        << boxes.Shown().back().text;
    EXPECT_EQ(cam.Table().Count(), 6523);
    EXPECT_EQ(icam->SetGridHidden(FALSE), S_OK);
    QTest::keyClick(cam.Grid(), Qt::Key_Insert);
    EXPECT_EQ(RegistryBlob(), stored);
}

// A hand-edited INI: the plot width at the least integer, grid columns and
// line styles out of range; the editor opens with its plot at 100 pixels or
// more and its grid beside it.
TEST_F(CamEditor, HostileIniValuesAreKeptInRange) {
    camini::Put("Cam", "PlotWidth", INT32_MIN);
    camini::Put("Cam", "PointsPerSegment", INT32_MAX);
    camini::Put("CamMF", "PosnStyle", INT32_MIN);
    Attach();
    const std::vector<BYTE> header{0x00, 0x01};
    ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
    auto* splitter = page.findChild<QSplitter*>("camSplitter");
    ASSERT_NE(splitter, nullptr);
    QApplication::processEvents();
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_GE(sizes[0], 100);
    EXPECT_GE(sizes[1], 100);
    CoSvcCamCtrl another;  // reads its points per segment when made
    EXPECT_EQ(another.Table().PointsPerSegment(), CamTable::kMaxPointsPerSegment);
    camini::Put("Cam", "PlotWidth", INT32_MAX);
    EXPECT_EQ(camini::Get("Cam", "PlotWidth", 0, 100, 65536), 65536);
    EXPECT_EQ(cam.MainChart()->SubsetLineStyle(0), 0);
    const std::string ini = GetINIFileName();
    for (const char* key : {"PlotWidth", "PointsPerSegment"}) WritePrivateProfileString("Cam", key, nullptr, ini.c_str());
    WritePrivateProfileString("CamMF", "PosnStyle", nullptr, ini.c_str());
}

// Zero-length segments and equal masters: what reaches the registry is finite.
TEST_F(CamEditor, NoInfiniteValueReachesTheRegistry) {
    Attach();
    CamTable t;
    t.SetType(1);
    for (auto p : {std::array<double, 3>{0, 0, 0}, {2, 1, 1}, {2, 3, 2}, {2, 4, 3}}) t.AppendPoint(p[0], p[1], int(p[2]));
    std::vector<BYTE> blob;
    std::string error;
    ASSERT_TRUE(CamTableArray::Encode(t, 5, 4, blob, error));
    ASSERT_EQ(icam->SetInitialFinalVelocity(1, 0), S_OK);
    ASSERT_EQ(icam->SetCamTableArray(&blob), S_OK);
    EXPECT_EQ(icam->UpdateAll(), S_OK);
    EXPECT_TRUE(std::isfinite(Number(kCalcInitial)));
    EXPECT_TRUE(std::isfinite(Number(kCalcFinal)));
    // A table of one point has no master span: the polar plot is drawn at 0 degrees.
    const std::vector<BYTE> single{0x00, 0x01, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0};
    ASSERT_EQ(icam->SetCamTableArray(&single), S_OK);
    EXPECT_EQ(cam.Table().Count(), 1);
    for (const QPointF& p : cam.SecondChart()->Data(0)) EXPECT_TRUE(std::isfinite(p.x()));
}

TEST_F(CamEditor, ExportAndImportACsvFileAndKeepThePicture) {
    Attach();
    ASSERT_EQ(icam->SetUnits("revs", "mm", "mm/rev", "mm/rev/rev"), S_OK);
    CamTable t;
    t.SetType(1);
    const std::array<double, 3> pts[] = {{0, 0, 0}, {1, 2, 1}, {2.5, 6, 2}, {3.5, 6.5, 0}, {5, 4, 4}, {6, 2, 3}, {8, 0, 1}};
    for (const auto& p : pts) t.AppendPoint(p[0], p[1], int(p[2]));
    std::vector<BYTE> blob;
    std::string error;
    ASSERT_TRUE(CamTableArray::Encode(t, 5, 4, blob, error));
    ASSERT_EQ(icam->SetCamTableArray(&blob), S_OK);
    QTemporaryDir dir;
    const std::string path = dir.filePath("cam.csv").toStdString();
    ASSERT_EQ(icam->SaveCsv(path), S_OK);
    const std::vector<BYTE> exported = blob;  // what the registry holds for the cam
    // Changed, then the file is read back: the table and the registry are as exported.
    Type(3, 2, "9");
    EXPECT_NE(RegistryBlob(), exported);
    ASSERT_EQ(icam->LoadCsv(path), S_OK);
    EXPECT_EQ(RegistryBlob(), exported);
    // A faulty file changes nothing and says so.
    QFile bad(dir.filePath("bad.csv"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[MFI-Abs]\n0,0,0\n1.2.3,4,0\n");
    bad.close();
    EXPECT_EQ(icam->LoadCsv(bad.fileName().toStdString()), E_FAIL);
    EXPECT_EQ(RegistryBlob(), exported);
    EXPECT_NE(boxes.Shown().back().text.find("Illegal Master value"), std::string::npos);
    // Over a read-only file: refused without a question.
    QFile::setPermissions(QString::fromStdString(path), QFileDevice::ReadOwner);
    const size_t asked = boxes.Shown().size();
    EXPECT_EQ(icam->SaveCsv(path), E_FAIL);
    ASSERT_EQ(boxes.Shown().size(), asked + 1);
    EXPECT_EQ(boxes.Shown().back().text, "File is read only!");

    cam.Grid()->setCurrentIndex(cam.Grid()->model()->index(2, 1));
    QApplication::processEvents();
    const QImage shot = page.grab().toImage();
    const char* shots = std::getenv("CALDX_SHOT_DIR");
    if (shots) {
        QDir().mkpath(shots);
        EXPECT_TRUE(shot.save(QString(shots) + "/cam_editor.png"));
    }
}

// A time-based cam's computed velocities are written in the velocity units:
// per minute and scaled by the distance-velocity scale here.
TEST_F(CamEditor, ComputedVelocitiesInTheVelocityUnits) {
    Attach();
    auto set = [&](Address a, long value) {
        TqlVariant v(value);
        ASSERT_TRUE(SUCCEEDED(reg->SetAttribute(a.data(), ATTR_cvxValue, v))) << std::hex << a[0] << " " << a[1] << " " << a[2];
    };
    set({0x5002, 0x2019}, 3);  // VelocityUnits.TimeScale: per minute
    set({0x5002, 0x2064}, 1);  // VelocityUnits.ScalingEnable
    set({0x5002, 0x2095}, 2);  // VelocityUnits.DistVelScale
    set({0x508F, kCamOne, 0x2014}, 2);  // the cam's TimeBase: time-based
    const std::vector<BYTE> spline{0x00, 0x03};
    ASSERT_EQ(icam->SetInitialFinalVelocity(0.5, 0.25), S_OK);
    ASSERT_EQ(icam->SetCamTableArray(&spline), S_OK);
    for (int row = 1; row < 4; ++row) Type(row, 3, "5");
    EXPECT_NEAR(cam.Table().ComputedStartVelocity(), 0.5, 1e-9);
    EXPECT_NEAR(cam.Table().ComputedEndVelocity(), 0.25, 1e-9);
    TqlVariant digits;
    const int places = SUCCEEDED(reg->GetAttribute(kCalcInitial.data(), ATTR_LSBDigits, digits)) ? int(digits) : 0;
    EXPECT_NEAR(Number(kCalcInitial), 0.5 * 60 / 2 * std::pow(10.0, places), 0.5);
    EXPECT_NEAR(Number(kCalcFinal), 0.25 * 60 / 2 * std::pow(10.0, places), 0.5);
}

TEST_F(CamEditor, GridRulesAndTheErrorCheck) {
    Attach();
    const std::vector<BYTE> mfi{0x00, 0x01};
    ASSERT_EQ(icam->SetCamTableArray(&mfi), S_OK);
    // A number the kind does not take becomes 0 at the refresh.
    Type(2, 3, "7");
    EXPECT_EQ(Stored().GetInterpolation(2), 0);
    Type(1, 3, "4");
    EXPECT_EQ(Stored().GetInterpolation(1), 4);
    EXPECT_EQ(icam->IsInitialVelocitySetable(), S_OK);  // point 1 is not linear
    EXPECT_EQ(icam->IsFinalVelocitySetable(), E_FAIL);
    EXPECT_EQ(cam.Grid()->model()->data(cam.Grid()->model()->index(1, 3)).toString(), "4 JerkFree");
    EXPECT_EQ(cam.Grid()->model()->data(cam.Grid()->model()->index(0, 3)).toString(), "Initial");
    EXPECT_EQ(cam.Grid()->model()->data(cam.Grid()->model()->index(2, 1)).toString(), "4.00000");
    // Masters out of order: the check asks about each and reports failure.
    Type(2, 1, "1.5");
    boxes.SetAnswer(IDYES);
    const size_t before = boxes.Shown().size();
    EXPECT_EQ(icam->CheckForErrors(), E_FAIL);
    ASSERT_EQ(boxes.Shown().size(), before + 2);
    EXPECT_NE(boxes.Shown()[before].text.find("This master= 1.500000, Previous master = 2.000000"), std::string::npos);
    EXPECT_EQ(boxes.Shown().back().text, "Cam Table Error Check Complete.");
    // The last point cannot go.
    const std::vector<BYTE> one{0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(icam->SetCamTableArray(&one), S_OK);
    QTest::keyClick(cam.Grid(), Qt::Key_Delete);
    EXPECT_EQ(boxes.Shown().back().text, "Cannot remove any more datapoints");
    EXPECT_EQ(cam.Table().Count(), 1);
}

// The INI keys of the charts, set for one case and put back.
struct IniKeys {
    std::vector<const char*> keys;
    IniKeys(std::initializer_list<std::pair<const char*, int>> values) {
        for (const auto& [key, value] : values) {
            camini::Put("Cam", key, value);
            keys.push_back(key);
        }
    }
    ~IniKeys() {
        for (const char* key : keys) camini::Put("Cam", key, std::string(key) == "PlotPolar" ? 0 : 1);
    }
};

TEST_F(CamEditor, WhatTheChartsDrawFollowsTheSettings) {
    Attach();
    {
        IniKeys ini{{"PlotVel", 0}, {"PlotAccel", 1}, {"PlotJerk", 0}};
        const std::vector<BYTE> header{0x00, 0x01};
        ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
        EXPECT_EQ(cam.MainChart()->DrawnSubsets(), (std::vector<int>{0, 2}));
        EXPECT_EQ(cam.MainChart()->RightYTitle(), "Follower Acceleration (revs/sec/sec)");
        EXPECT_EQ(cam.MainChart()->XTitle(), "Master (revs)");
        EXPECT_TRUE(cam.MainChart()->RightScaleShown());
    }
    {
        // Position alone: no curve is measured against the right scale, which then stands nowhere.
        IniKeys ini{{"PlotVel", 0}, {"PlotAccel", 0}, {"PlotJerk", 0}};
        const std::vector<BYTE> header{0x00, 0x01};
        ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
        EXPECT_EQ(cam.MainChart()->DrawnSubsets(), (std::vector<int>{0}));
        EXPECT_EQ(cam.MainChart()->RightYTitle(), "");
        EXPECT_FALSE(cam.MainChart()->RightScaleShown());
    }
    {
        // A master-follower table never draws acceleration or jerk.
        const std::vector<BYTE> header{0x00, 0x00};
        ASSERT_EQ(icam->SetCamTableArray(&header), S_OK);
        EXPECT_EQ(cam.MainChart()->DrawnSubsets(), (std::vector<int>{0, 1}));
        EXPECT_EQ(cam.MainChart()->RightYTitle(), "Follower Velocity (revs/sec)");
        EXPECT_TRUE(cam.MainChart()->RightScaleShown()) << "shown again for the velocity";
    }
    {
        IniKeys ini{{"PlotPolar", 1}};
        const std::vector<BYTE> spline{0x00, 0x03};
        ASSERT_EQ(icam->SetCamTableArray(&spline), S_OK);
        EXPECT_FALSE(cam.SecondChart()->isHidden());
        EXPECT_TRUE(cam.MainChart()->isHidden());
        // Masters 0 to 6: the point at master 4 is at 240 degrees.
        EXPECT_NEAR(cam.SecondChart()->Data(0)[static_cast<size_t>(cam._Chart_GetPlotPoint(2))].x(), 240, 1e-3);
        const std::vector<BYTE> timed{0x00, 0x04};
        ASSERT_EQ(icam->SetCamTableArray(&timed), S_OK);
        EXPECT_FALSE(cam.MainChart()->isHidden());
        EXPECT_TRUE(cam.SecondChart()->isHidden());
    }
}

// How many pixels of the row (or the column) through a point of the plot
// area show the cross-hair's colour, and how many the plot area spans there.
std::pair<int, int> CrossHairPixels(SvcChart* chart, QPoint at, bool row) {
    const QImage shot = chart->grab().toImage();
    const QPoint offset = chart->viewport()->pos();
    const QRect plot = chart->mapFromScene(chart->chart()->plotArea()).boundingRect().adjusted(1, 1, -1, -1);
    int on = 0, span = 0;
    for (int i = row ? plot.left() : plot.top(); i <= (row ? plot.right() : plot.bottom()); ++i) {
        const QPoint p = (row ? QPoint(i, at.y()) : QPoint(at.x(), i)) + offset;
        on += shot.pixelColor(p) == QColor(0x40, 0x40, 0x40);
        ++span;
    }
    return {on, span};
}

TEST_F(CamEditor, TheCrossHairFollowsTheMouseOverThePlotWhenTheSettingsAskForIt) {
    Attach();
    const std::vector<BYTE> spline{0x00, 0x03};
    for (int polar : {0, 1}) {
        SCOPED_TRACE(polar ? "polar plot" : "line graph");
        IniKeys ini{{"PlotPolar", polar}};
        ASSERT_EQ(icam->SetCamTableArray(&spline), S_OK);
        SvcChart* chart = polar ? cam.SecondChart() : cam.MainChart();
        ASSERT_FALSE(chart->isHidden());
        ASSERT_TRUE(chart->CrossHairs());
        QApplication::processEvents();
        const QImage before = chart->grab().toImage();
        const QRect plot = chart->mapFromScene(chart->chart()->plotArea()).boundingRect();
        const QPoint at = plot.center() + QPoint(7, -5);
        Mouse(QEvent::MouseMove, chart, at, Qt::NoButton);
        QPoint crossed;
        ASSERT_TRUE(chart->CrossHairAt(crossed));
        EXPECT_EQ(crossed, at);
        for (bool row : {true, false}) {
            const auto [on, span] = CrossHairPixels(chart, at, row);
            EXPECT_GT(on, span * 9 / 10) << (row ? "row" : "column");
        }
        // Outside the plot area, and once the mouse has left the chart, nothing is drawn.
        Mouse(QEvent::MouseMove, chart, plot.topLeft() - QPoint(3, 3), Qt::NoButton);
        EXPECT_FALSE(chart->CrossHairAt(crossed));
        EXPECT_EQ(Difference(before, chart->grab().toImage()), "");
        Mouse(QEvent::MouseMove, chart, at, Qt::NoButton);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        EXPECT_FALSE(chart->CrossHairAt(crossed));
        EXPECT_EQ(Difference(before, chart->grab().toImage()), "");
    }
    {
        // Switched off, the mouse over the plot changes nothing of its picture.
        IniKeys ini{{"CrossHairs", 0}};
        ASSERT_EQ(icam->SetCamTableArray(&spline), S_OK);
        SvcChart* chart = cam.MainChart();
        EXPECT_FALSE(chart->CrossHairs());
        EXPECT_FALSE(cam.SecondChart()->CrossHairs());
        QApplication::processEvents();
        const QImage before = chart->grab().toImage();
        const QPoint at = chart->mapFromScene(chart->chart()->plotArea()).boundingRect().center();
        Mouse(QEvent::MouseMove, chart, at, Qt::NoButton);
        QPoint crossed;
        EXPECT_FALSE(chart->CrossHairAt(crossed));
        EXPECT_EQ(Difference(before, chart->grab().toImage()), "");
    }
    // While a point is dragged (the chart redraws over a picture of what stays
    // put) the cross-hair goes with the mouse.
    ASSERT_EQ(icam->SetCamTableArray(&spline), S_OK);
    EXPECT_TRUE(cam.MainChart()->CrossHairs());
    for (int row = 1; row < 4; ++row) Type(row, 3, "5");
    QApplication::processEvents();
    SvcChart* chart = cam.MainChart();
    const QPoint from = chart->AnnotationPosition(2);
    ASSERT_EQ(chart->AnnotationAt(from), 2);
    Mouse(QEvent::MouseButtonPress, chart, from, Qt::LeftButton);
    for (const QPoint to : {chart->ToWidget(3.5, 3), chart->ToWidget(3.2, 2.5)}) {
        Mouse(QEvent::MouseMove, chart, to, Qt::LeftButton);
        chart->viewport()->repaint();
        for (bool row : {true, false}) {
            const auto [on, span] = CrossHairPixels(chart, to, row);
            EXPECT_GT(on, span * 9 / 10) << (row ? "row" : "column");
        }
    }
    Mouse(QEvent::MouseButtonRelease, chart, chart->ToWidget(3.2, 2.5), Qt::NoButton);
}

TEST(CamChartAxes, MarginsOfARange) {
    vkt::AppInit app;
    SvcChart chart(SvcChart::LineGraph, nullptr, 1);
    struct Case {
        double lo, hi, wantLo, wantHi;
    };
    for (const Case& c : {Case{5, 5, 4.5, 5.5}, Case{0, 0, 0, 0}, Case{0, 50, -1, 51}, Case{-2, -2, -2.2, -1.8}}) {
        chart.SetYRangeWithMargin(c.lo, c.hi);
        EXPECT_DOUBLE_EQ(chart.YRange().first, c.wantLo);
        EXPECT_DOUBLE_EQ(chart.YRange().second, c.wantHi);
    }
}

// A zoomed chart draws the same points whether its samples come in x order
// (the visible ones are then found by bisection) or not (every one is
// walked): samples without value beside the zoom's edges, a zoom between
// two samples, at either end and beyond the data.
TEST(CamChartAxes, AZoomedChartDrawsTheSamePointsWhateverTheSamplesOrder) {
    vkt::AppInit app;
    constexpr int kSamples = 5000;
    auto y = [](int j) { return 40 * std::sin(j / 37.0) + (j % 7) * 0.3; };
    auto gap = [](int j) { return (j >= 996 && j <= 1000) || (j >= 1201 && j <= 1204) || j == 4990; };
    // The ordered chart is written in one run; the other point by point,
    // with one more sample without value at x 0 after the last.
    SvcChart ordered(SvcChart::LineGraph, nullptr, 1), unordered(SvcChart::LineGraph, nullptr, 2);
    for (SvcChart* chart : {&ordered, &unordered}) {
        chart->SetSubsets(1);
        chart->SetYRangeWithMargin(-45, 45);
    }
    ordered.SetPointsPerSubset(kSamples);
    ordered.SetDataRun(0, kSamples, [&](int j) {
        return std::pair<double, double>(j, gap(j) ? SvcChart::kNoValue : y(j));
    });
    unordered.SetPointsPerSubset(kSamples + 1);
    for (int j = 0; j < kSamples; ++j) unordered.SetData(0, j, j, gap(j) ? SvcChart::kNoValue : y(j));
    for (SvcChart* chart : {&ordered, &unordered}) chart->Refresh();
    auto drawn = [](SvcChart& chart) { return std::vector<QList<QPointF>>{chart.DrawnPoints(0)}; };
    const auto whole = drawn(ordered);
    EXPECT_EQ(whole, drawn(unordered));
    struct Zoom {
        double lo, hi;
    };
    for (const Zoom& z : {Zoom{1000.5, 1200.2}, Zoom{990, 1203}, Zoom{2000.2, 2000.7}, Zoom{-50, 30},
                          Zoom{4980, 5100}, Zoom{4991, 4999}, Zoom{6000, 7000}, Zoom{-300, -100}}) {
        for (SvcChart* chart : {&ordered, &unordered}) {
            auto* axis = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).front());
            axis->setRange(z.lo, z.hi);
            chart->Refresh();
        }
        const auto zoomed = drawn(ordered);
        EXPECT_NE(zoomed, whole) << z.lo << " to " << z.hi;
        EXPECT_EQ(zoomed, drawn(unordered)) << z.lo << " to " << z.hi;
    }
}

// A subset drawn in pieces side by side draws the line it draws whole: the
// pieces, each running on to the first point of the next, join into it,
// zoomed in or not, for samples out of x order, and for a dashed line (one
// piece then, the dashes running on unbroken).
TEST(CamChartAxes, ALineDrawnInPiecesIsTheLineDrawnWhole) {
    vkt::AppInit app;
    constexpr int kSamples = 6000, kPieces = 8;
    auto y = [](int j) { return 40 * std::sin(j / 37.0) + (j % 7) * 0.3; };
    SvcChart whole(SvcChart::LineGraph, nullptr, 1), pieces(SvcChart::LineGraph, nullptr, 2);
    pieces.SetLinePieces(kPieces);
    for (SvcChart* chart : {&whole, &pieces}) {
        chart->resize(700, 400);
        chart->SetSubsets(2);
        chart->SetPointsPerSubset(kSamples);
        chart->SetYRangeWithMargin(-45, 45);
    }
    // The lines of the subsets, each piece of each.
    auto lines = [](SvcChart& chart) {
        std::vector<QList<QPointF>> out;
        for (int s = 0; s < chart.Subsets(); ++s)
            for (int piece = 0; piece < chart.LinePieces(); ++piece) out.push_back(chart.DrawnPoints(s, piece));
        return out;
    };
    auto same = [](const QPointF& a, const QPointF& b) { return a.x() == b.x() && a.y() == b.y(); };
    struct Case {
        const char* name;
        bool ordered;
        int style;
        double lo, hi;  // the zoom; none when lo >= hi
    };
    for (const Case& c : {Case{"whole", true, 5, 0, 0}, Case{"zoomed in", true, 5, 2000.5, 2400.2},
                          Case{"zoomed at the end", true, 5, 5900, 6100}, Case{"out of order", false, 5, 0, 0},
                          Case{"dashed", true, 1, 0, 0}}) {
        SCOPED_TRACE(c.name);
        for (SvcChart* chart : {&whole, &pieces}) {
            for (int s = 0; s < 2; ++s) {
                chart->SetSubsetLineStyle(s, c.style);
                for (int j = 0; j < kSamples; ++j) {
                    const int x = c.ordered || j % 500 ? j : kSamples - j;
                    chart->SetData(s, j, x, (s + 1) * y(x));
                }
            }
            auto* axis = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Horizontal).front());
            chart->Refresh();
            axis->setRange(c.lo < c.hi ? c.lo : 0, c.lo < c.hi ? c.hi : kSamples);
            chart->Refresh();
        }
        const auto one = lines(whole), split = lines(pieces);
        ASSERT_EQ(split.size(), one.size() * kPieces);
        for (size_t s = 0; s < one.size(); ++s) {
            QList<QPointF> joined;
            int used = 0;
            for (int k = 0; k < kPieces; ++k) {
                const QList<QPointF>& piece = split[s * kPieces + static_cast<size_t>(k)];
                if (piece.isEmpty()) continue;
                ++used;
                // A piece starts where the one before it ends.
                ASSERT_TRUE(joined.isEmpty() || same(joined.back(), piece.front())) << "piece " << k;
                joined.append(joined.isEmpty() ? piece : piece.mid(1));
            }
            EXPECT_TRUE(std::equal(joined.begin(), joined.end(), one[s].begin(), one[s].end(), same)) << "subset " << s;
            EXPECT_EQ(used > 1, c.ordered && c.style == 5) << "subset " << s << " in " << used << " pieces";
        }
    }
}

// The chart's own series of the subsets' lines, which hold no points: what
// the chart draws its lines with instead is hidden, so that the series draw
// whatever they are given (the first line series is the cursor's).
std::vector<QLineSeries*> SeriesDrawTheLines(SvcChart& chart) {
    std::vector<QLineSeries*> lines;
    for (QAbstractSeries* s : chart.chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s)) lines.push_back(line);
    lines.erase(lines.begin());
    for (QGraphicsItem* item : chart.scene()->items()) {
        const QGraphicsObject* parent = item->parentItem() ? item->parentItem()->toGraphicsObject() : nullptr;
        if (parent && parent->inherits("LineChartItem")) item->hide();
    }
    return lines;
}

// Where two pictures differ, or empty.
std::string Difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "the sizes";
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    QRect where;
    int pixels = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            if (x.pixel(column, row) != y.pixel(column, row)) {
                ++pixels;
                where |= QRect(column, row, 1, 1);
            }
    if (pixels == 0) return {};
    return std::to_string(pixels) + " pixels within " + std::to_string(where.x()) + "," + std::to_string(where.y()) +
           " " + std::to_string(where.width()) + "x" + std::to_string(where.height());
}

// A line drawn without the points inside its horizontal and vertical runs
// (a thick solid line drops them) shows the pixels it shows with every
// point: steps as a jerk curve draws them (flat runs, vertical jumps), runs
// that turn back, zoomed in (points beyond the visible range), at fractional
// pixel places, in pieces; a dashed or a thin line keeps every point.
TEST(CamChartAxes, ALineWithoutThePointsInsideItsRunsShowsTheSamePixels) {
    vkt::AppInit app;
    constexpr int kSamples = 630;
    // Steps of 21 samples, the last of a step and the first of the next at one master place.
    auto steps = [](int j) {
        const int step = j / 21, k = j % 21;
        return QPointF(step + k / 20.0, 3.3 * std::sin(step * 0.7) + 0.37 * (step % 3));
    };
    // Flat runs that turn back on themselves, and vertical runs up and down.
    auto turning = [](int j) {
        const int k = j % 10;
        if (j % 20 < 10) return QPointF(j / 10 + (k < 6 ? k : 10 - k) / 10.0, j / 20 % 5 - 2.1);
        return QPointF(j / 10 + 0.5, k < 6 ? k * 0.45 - 2 : (10 - k) * 0.3 - 1.7);
    };
    struct Case {
        const char* name;
        QPointF (*at)(int);
        int style, pieces;
        double lo, hi;  // the zoom; none when lo >= hi
        bool dropped;   // whether points are dropped
    };
    const Case cases[] = {
        {"steps", steps, 5, 1, 0, 0, true},
        {"steps zoomed in", steps, 5, 1, 7.31, 12.77, true},
        {"steps in pieces", steps, 5, 8, 0, 0, true},
        {"turning back", turning, 5, 1, 0, 0, true},
        {"turning back zoomed in", turning, 5, 1, 20.13, 27.9, true},
        {"dashed steps", steps, 1, 1, 0, 0, false},
        {"thin steps", steps, 0, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvcChart chart(SvcChart::LineGraph, nullptr, 1);
        chart.resize(700, 400);
        chart.SetLinePieces(c.pieces);
        chart.SetSubsets(1);
        chart.SetSubsetLineStyle(0, c.style);
        chart.SetSubsetColor(0, 0xD30094);
        chart.SetLegend(false);
        chart.SetPointsPerSubset(kSamples);
        std::vector<QPointF> all;
        for (int j = 0; j < kSamples; ++j) {
            const QPointF p = c.at(j);
            chart.SetData(0, j, p.x(), p.y());
            all.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()));
        }
        chart.SetYRangeWithMargin(-4.5, 4.5);
        chart.Refresh();
        if (c.lo < c.hi) {
            qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).front())->setRange(c.lo, c.hi);
            chart.Refresh();
        }
        qsizetype drawn = 0;
        for (int piece = 0; piece < c.pieces; ++piece) drawn += chart.DrawnPoints(0, piece).size();
        EXPECT_EQ(drawn < kSamples, c.dropped) << drawn << " points drawn";
        const QImage without = chart.grab().toImage();
        // Every point, drawn by the chart's own first line.
        const std::vector<QLineSeries*> lines = SeriesDrawTheLines(chart);
        lines.front()->replace(QList<QPointF>(all.begin(), all.end()));
        const QImage with = chart.grab().toImage();
        EXPECT_EQ(Difference(without, with), "");
    }
}

// The chart draws its lines itself, pixel for pixel as the chart's own
// series draw the same points: thick, thin, dashed and dotted lines, against
// the left and the right scale, whole and zoomed in (lines leaving the plot
// on every side), running along the plot's edges, at sizes that put the
// plot at fractional pixel places, whole and in pieces.
TEST(CamChartAxes, ALineShowsWhatTheChartsOwnSeriesShows) {
    vkt::AppInit app;
    constexpr int kSamples = 900;
    struct Case {
        const char* name;
        int style, pieces;
        QSize size;
        double lo, hi;  // the zoom; none when lo >= hi
    };
    const Case cases[] = {
        {"thick", 5, 1, {700, 400}, 0, 0},
        {"thick zoomed in", 5, 1, {700, 400}, 203.4, 251.9},
        {"thick in pieces zoomed in", 5, 8, {613, 377}, 100.25, 700.5},
        {"thin", 0, 1, {613, 377}, 0, 0},
        {"thin zoomed in", 0, 1, {701, 399}, 317.7, 340.1},
        {"dashed", 1, 1, {700, 400}, 0, 0},
        {"dotted zoomed in", 2, 1, {655, 421}, 40.5, 90.25},
        {"dash dot dot zoomed in", 4, 1, {613, 377}, 500.3, 520.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SvcChart chart(SvcChart::LineGraph, nullptr, 1);
        chart.resize(c.size);
        chart.SetLinePieces(c.pieces);
        chart.SetSubsets(3);
        chart.SetRightAxisSubsets(1);
        chart.SetSubsetLabels("Position\tEdges\tVelocity\t");
        chart.SetPointsPerSubset(kSamples);
        for (int s = 0; s < 3; ++s) {
            chart.SetSubsetLineStyle(s, c.style);
            chart.SetSubsetColor(s, std::vector<COLORREF>{0xCD0000, 0x006400, 0x0000FF}[static_cast<size_t>(s)]);
        }
        for (int j = 0; j < kSamples; ++j) {
            // Above and below the scale; along its bottom and top edges; against the right scale.
            chart.SetData(0, j, j, 5.5 * std::sin(j / 23.0) + 0.01 * (j % 5));
            chart.SetData(1, j, j, j / 100 % 2 ? -4 : 4);
            chart.SetData(2, j, j, 30 * std::cos(j / 41.0));
        }
        chart.SetYRange(-4, 4);
        chart.SetRightYRangeWithMargin(-30, 30);
        chart.Refresh();
        if (c.lo < c.hi) {
            qobject_cast<QValueAxis*>(chart.chart()->axes(Qt::Horizontal).front())->setRange(c.lo, c.hi);
            chart.Refresh();
        }
        QApplication::processEvents();
        const QImage own = chart.grab().toImage();
        const std::vector<QLineSeries*> lines = SeriesDrawTheLines(chart);
        ASSERT_EQ(lines.size(), static_cast<size_t>(3 * c.pieces));
        for (int s = 0; s < 3; ++s)
            for (int piece = 0; piece < c.pieces; ++piece)
                lines[static_cast<size_t>(s * c.pieces + piece)]->replace(chart.DrawnPoints(s, piece));
        QApplication::processEvents();
        EXPECT_EQ(Difference(own, chart.grab().toImage()), "");
    }
}

// A layered line graph on the screen draws its lines and symbols over a
// picture of all that stays put; it shows what it shows drawn whole,
// whether the picture was kept or taken again: after its lines and symbols
// move, and after each change the chart makes to what the picture holds (a
// scale's range, a zoom, a title, a label, a line's colour in the legend,
// the legend, the size); and once no longer layered.
TEST(CamChartAxes, OverThePictureOfWhatStaysPutAChartShowsWhatItShowsDrawnWhole) {
    vkt::AppInit app;
    constexpr int kSamples = 400;
    SvcChart shown(SvcChart::LineGraph, nullptr, 1), whole(SvcChart::LineGraph, nullptr, 2);
    double phase = 0;
    auto draw = [&](SvcChart& chart) {
        for (int j = 0; j < kSamples; ++j) {
            chart.SetData(0, j, j, 3 * std::sin(j / 40.0 + phase));
            chart.SetData(1, j, j, 20 * std::cos(j / 25.0 - phase));
        }
        for (int i = 0; i < 8; ++i) chart.SetAnnotation(i, i * 50 + phase * 10, 3 * std::sin(i * 1.25 + phase), i % 2 ? 16 : 18, 0x4D4D4D);
        chart.Refresh();
    };
    for (SvcChart* chart : {&shown, &whole}) {
        chart->resize(640, 360);
        chart->SetSubsets(2);
        chart->SetRightAxisSubsets(1);
        chart->SetSubsetLabels("Position\tVelocity\t");
        chart->SetSubsetColor(0, 0xCD0000);
        chart->SetSubsetColor(1, 0x006400);
        chart->SetXTitle("Master (revs)");
        chart->SetYTitle("Follower Position (revs)");
        chart->SetRightYTitle("Follower Velocity (revs/sec)");
        chart->SetSymbolLegend({16, 18}, "0-Linear\t1-Square\t");
        chart->SetPointsPerSubset(kSamples);
        chart->SetYRangeWithMargin(-3, 3);
        chart->SetRightYRangeWithMargin(-20, 20);
        draw(*chart);
    }
    shown.SetLayered(true);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    struct Step {
        const char* name;
        std::function<void(SvcChart&)> change;
        bool turn = true;  // whether the event loop turns before the redraw
    };
    const Step steps[] = {
        {"drawn first", [](SvcChart&) {}},
        {"the lines and symbols move", [&](SvcChart&) { phase = 0.4; }},
        {"they move again", [&](SvcChart&) { phase = 0.9; }, false},
        {"a scale's range", [](SvcChart& c) { c.SetYRangeWithMargin(-5, 4); }, false},
        {"zoomed in",
         [](SvcChart& c) { qobject_cast<QValueAxis*>(c.chart()->axes(Qt::Horizontal).front())->setRange(80.5, 230.25); },
         false},
        {"a title", [](SvcChart& c) { c.SetXTitle("Master (deg)"); }, false},
        {"a label", [](SvcChart& c) { c.SetSubsetLabels("Position\tSpeed\t"); }, false},
        {"a line's colour", [](SvcChart& c) { c.SetSubsetColor(1, 0x0000FF); }, false},
        {"the legend off", [](SvcChart& c) { c.SetLegend(false); }, false},
        {"resized", [](SvcChart& c) { c.resize(600, 380); }},
        {"the lines and symbols move after all that", [&](SvcChart&) { phase = 1.3; }},
        {"no longer layered", [&](SvcChart& c) {
             c.SetLayered(false);
             phase = 1.7;
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (SvcChart* chart : {&shown, &whole}) {
            step.change(*chart);
            draw(*chart);
        }
        if (step.turn) QApplication::processEvents();
        shown.viewport()->repaint();
        EXPECT_EQ(shown.LayerKept(), std::string(step.name) != "no longer layered");
        whole.DropLayer();  // drawn whole
        EXPECT_EQ(Difference(shown.grab().toImage(), whole.grab().toImage()), "");
    }
}

// A chart too narrow for its scale numbers beside its legend gives them a
// smaller type rather than cut them, and takes the usual type back once it
// is wide enough again.
TEST(CamChartAxes, ANarrowChartGivesItsScaleNumbersASmallerType) {
    vkt::AppInit app;
    SvcChart chart(SvcChart::LineGraph, nullptr, 1);
    chart.SetSubsets(2);
    chart.SetRightAxisSubsets(1);
    chart.SetPointsPerSubset(3);
    for (int i = 0; i < 3; ++i) {
        chart.SetData(0, i, 3 * i, 1.5 * i);
        chart.SetData(1, i, 3 * i, 0.25 * i);
    }
    chart.SetSubsetLabels("Position\tVelocity\t");
    chart.SetXTitle("Master (revs)");
    chart.SetYTitle("Follower Position (revs)");
    chart.SetRightYTitle("Follower Velocity (revs/revs)");
    chart.SetYRangeWithMargin(0, 3);
    chart.SetRightYRangeWithMargin(0, 0.5);
    chart.SetSymbolLegend({0, 1, 2, 3, 4, 5}, "0-Linear\t1-Square\t2-SCurve\t3-Cosine\t4-JerkFree\t5-Cubic\t");
    for (int symbol = 0; symbol < 6; ++symbol) chart.SetAnnotation(symbol, symbol, 0.5 * symbol, symbol, 0);
    chart.Refresh();
    const QList<QAbstractAxis*> axes = chart.chart()->axes();
    ASSERT_EQ(axes.size(), 3);
    const qreal usual = axes.front()->labelsFont().pointSizeF();
    auto whole = [&] {
        return std::none_of(axes.begin(), axes.end(), [](const QAbstractAxis* a) { return a->labelsTruncated(); });
    };
    auto type = [&](auto compare) {
        return std::all_of(axes.begin(), axes.end(), [&](const QAbstractAxis* a) {
            return compare(a->labelsFont().pointSizeF()) && compare(a->titleFont().pointSizeF());
        });
    };
    auto inUsualType = [&] { return type([usual](qreal points) { return points == usual; }); };
    auto inSmallerType = [&] { return type([usual](qreal points) { return points < usual; }); };
    // The chart has taken a width once its plot lies inside it.
    auto laidOutWithin = [&](qreal width) {
        const QRectF plot = chart.chart()->plotArea();
        return plot.width() > 0 && plot.right() < width;
    };
    // Narrow: the numbers fit in the usual type, or the scales have taken
    // the smaller one; which of the two depends on the type's widths.
    chart.resize(330, 390);
    chart.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return laidOutWithin(330); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return whole() || inSmallerType(); }, 60000))
        << "a scale number is cut in the usual type at 330 pixels";
    // Wide: the usual type, every number whole.
    chart.resize(900, 390);
    EXPECT_TRUE(QTest::qWaitFor([&] { return laidOutWithin(900) && whole() && inUsualType(); }, 60000));
}

}  // namespace
