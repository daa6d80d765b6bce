// The chart of the editor controls, on Qt Charts: subsets of (x, y) points
// drawn as lines against a left or a right y axis (or, as a polar plot,
// against the angle), with titles, legend, zoom, a cursor at a sample and
// annotations (the cam editor's hot spots). Callers set what they want and
// then Refresh, which hands the pending changes to the chart.
//
// Long subsets are thinned for drawing to the lowest and highest value of
// each pixel column, so a table of many thousand samples redraws as fast as
// a short one; the data kept are the caller's.
#pragma once
#include "viewkit/ViewkitTypes.h"

#include <QChartView>
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRegion>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QLineSeries;
class QScatterSeries;
class SvcChartLine;
class QValueAxis;

// The union of the ranges of the quantities shown against one axis (0 to 0
// when none is), each range multiplied by its display scale.
struct SvcAxisRange {
    double lo = 0, hi = 0;
    bool any = false;
    void Widen(double minimum, double maximum, double scale) {
        const double p = minimum * scale, q = maximum * scale;
        lo = any ? std::min({lo, p, q}) : std::min(p, q);
        hi = any ? std::max({hi, p, q}) : std::max(p, q);
        any = true;
    }
};

class SvcChart : public QChartView {
    Q_OBJECT
public:
    enum Kind { LineGraph, PolarPlot };
    // What the chart tells its owner.
    enum Notification { CursorMoved = 1, ButtonDown, MouseMove, ButtonUp, KeyDown, AfterKey };
    // The value that marks a point without value.
    static constexpr double kNoValue = -9999.0;

    SvcChart(Kind kind, QWidget* parent, int childId);
    ~SvcChart() override;

    Kind ChartKind() const { return m_kind; }
    void Reset();
    void SetSubsets(int n);
    int Subsets() const { return static_cast<int>(m_data.size()); }
    void SetPointsPerSubset(int n);
    // Each subset drawn as n lines side by side along the visible x range
    // (Reset makes it 1): a change in part of a long subset lays out again
    // only the lines it reaches. Set before SetSubsets.
    void SetLinePieces(int n);
    int LinePieces() const { return m_pieces; }
    int PointsPerSubset() const { return m_points; }
    // Single precision, as the chart keeps its data.
    void SetData(int subset, int point, double x, double y);
    // The first n points of a subset at once, point j from at(j) as a
    // std::pair of x and y, each stored as SetData stores it.
    template <class At>
    void SetDataRun(int subset, int n, At at) {
        if (subset < 0 || subset >= Subsets()) return;
        QPointF* out = m_data[static_cast<size_t>(subset)].data();
        // The extent and the order are taken as the points are written (a
        // second pass would cost as much again); a run that leaves old
        // points behind it has them found again when they are wanted.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo, previous = -lo;
        bool sorted = true;
        const int end = std::min(n, m_points);
        for (int j = 0; j < end; ++j) {
            const auto [x, y] = at(j);
            const QPointF p(static_cast<float>(x), static_cast<float>(y));
            out[j] = p;
            sorted &= p.x() >= previous;
            previous = p.x();
            const bool value = p.y() != kNoValue;
            lo = value ? std::min(lo, p.x()) : lo;
            hi = value ? std::max(hi, p.x()) : hi;
        }
        DataShape& shape = m_shapes[static_cast<size_t>(subset)];
        shape.any = lo <= hi;
        shape.lo = shape.any ? lo : 0;
        shape.hi = shape.any ? hi : 0;
        shape.sorted = sorted;
        shape.known = end == m_points;
    }
    // Points first to end - 1 of a subset, point j from at(j), each stored
    // as SetData stores it; the others are kept (a dragged cam point
    // rewrites the samples of its own segments only).
    template <class At>
    void SetDataRange(int subset, int first, int end, At at) {
        if (subset < 0 || subset >= Subsets()) return;
        first = std::max(first, 0);
        end = std::min(end, m_points);
        if (first >= end) return;
        QPointF* out = m_data[static_cast<size_t>(subset)].data();
        for (int j = first; j < end; ++j) {
            const auto [x, y] = at(j);
            out[j] = QPointF(static_cast<float>(x), static_cast<float>(y));
        }
        RangeWritten(static_cast<size_t>(subset), first, end);
    }
    const std::vector<QPointF>& Data(int subset) const { return m_data[static_cast<size_t>(subset)]; }
    // The points a subset's line draws (of its piece'th piece), as handed to it after thinning.
    QList<QPointF> DrawnPoints(int subset, int piece = 0) const;

    void SetMainTitle(const std::string& text) { m_mainTitle = text; }
    void SetSubTitle(const std::string& text) { m_subTitle = text; }
    void SetXTitle(const std::string& text) { m_xTitle = text; }
    void SetYTitle(const std::string& text) { m_yTitle = text; }
    void SetRightYTitle(const std::string& text) { m_rightTitle = text; }
    const std::string& XTitle() const { return m_xTitle; }
    const std::string& YTitle() const { return m_yTitle; }
    const std::string& RightYTitle() const { return m_rightTitle; }
    // Tab-separated labels, one per subset.
    void SetSubsetLabels(const std::string& tabbed);
    std::string SubsetLabel(int subset) const;
    void SetSubsetColor(int subset, COLORREF color);
    COLORREF SubsetColor(int subset) const;
    void SetSubsetLineStyle(int subset, int style);
    int SubsetLineStyle(int subset) const;
    // The last n subsets are drawn against the right y axis.
    void SetRightAxisSubsets(int n) { m_rightSubsets = n; }
    // The subsets drawn, in order; empty: all.
    void SetDrawnSubsets(const std::vector<int>& subsets) { m_drawn = subsets; }
    const std::vector<int>& DrawnSubsets() const { return m_drawn; }
    void SetYRange(double minimum, double maximum);
    // The range widened by a fiftieth of its span each way (a tenth of the
    // maximum when the span is 0), for the left and the right axis.
    void SetYRangeWithMargin(double minimum, double maximum);
    void SetRightYRangeWithMargin(double minimum, double maximum);
    void SetRightYRange(double minimum, double maximum);
    std::pair<double, double> YRange() const { return {m_yMin, m_yMax}; }
    std::pair<double, double> RightYRange() const { return {m_rMin, m_rMax}; }
    // Whether the right scale stands beside the plot (a drawn curve is measured against it).
    bool RightScaleShown() const;
    void SetLegend(bool on) { m_legend = on; }
    bool Legend() const { return m_legend; }
    // Legend texts of the annotation symbols, in symbol order (tab-separated).
    void SetSymbolLegend(const std::vector<int>& symbols, const std::string& tabbedTexts);
    // A horizontal and a vertical line across the plot area through the
    // mouse while it is over the plot area.
    void SetCrossHairs(bool on);
    bool CrossHairs() const { return m_crossHairs; }
    // Where the cross-hair lines cross, in widget coordinates; false when none is drawn.
    bool CrossHairAt(QPoint& at) const;
    // Zooming into a rectangle dragged over the plot: 0 none, 1 any left
    // drag that does not start on an annotation, 2 a left drag with Shift held
    // (a plain click is the owner's). Z gives back the whole plot.
    static constexpr int kZoomDrag = 1, kZoomShiftDrag = 2;
    void SetZoom(int mode);
    int Zoom() const { return m_zoom; }
    // The plot as drawn before any zoom.
    void Unzoom();
    // The cursor at a point of a subset (a vertical line at its x).
    void SetCursor(int subset, int point);
    int CursorSubset() const { return m_cursorSubset; }
    int CursorPoint() const { return m_cursorPoint; }
    // A vertical line across the plot at x, in a colour, named in the legend
    // by its text (a capture's trigger); an empty text takes it away.
    void SetMarkerLine(double x, const std::string& text, COLORREF color);
    // The marker line as it was set; false when none is.
    bool MarkerLine(double& x, std::string& text) const;
    // Annotations: one per index, at (x, y) with a symbol code and a colour.
    void SetAnnotationsShown(bool on) { m_annotationsShown = on; }
    void SetAnnotation(int index, double x, double y, int symbol, COLORREF color);
    void ClearAnnotations() {
        m_annotations.clear();
        m_annotationCount = 0;
    }
    int AnnotationCount() const { return m_annotationCount; }
    // The annotation of an index as it was set; false when none is.
    bool AnnotationOf(int index, double& x, double& y, int& symbol, COLORREF& color) const;
    // The annotation under a widget point (within a few pixels), or -1.
    int AnnotationAt(const QPoint& pos) const;
    QPoint AnnotationPosition(int index) const;

    // Hands the pending changes to the chart (and thins long subsets).
    void Refresh();
    // While only the lines and symbols change (a point is dragged), a line
    // graph on the screen keeps a picture of all the rest and redraws the
    // lines and symbols over it; off, every redraw draws everything.
    void SetLayered(bool on) {
        m_layered = on;
        if (!on) DropLayer();
    }
    // Whether the picture of what stays put is kept for the next redraw;
    // dropping it makes the next redraw draw everything.
    bool LayerKept() const { return m_layerValid; }
    void DropLayer() { m_layerValid = false; }
    // The last mouse position in data coordinates; false outside the plot area.
    bool LastMouseData(double& x, double& y) const;
    int LastKey() const { return m_lastKey; }
    QPoint LastMousePos() const { return m_lastMouse.toPoint(); }
    // Where a data point lands in the widget.
    QPoint ToWidget(double x, double y) const;

    void SetNotify(std::function<void(Notification)> notify) { m_notify = std::move(notify); }
    // Whether a text of the chart shows cut: a scale number, a title or a
    // legend's label.
    bool LabelsCut() const;
    // The chart's size, from `from` up to `most`, at which none of its texts
    // is cut (`most` when none is enough); the chart keeps its own size.
    QSize SizeForLabels(QSize from, QSize most);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Layered, a line graph keeps a picture of all that stays put while its
    // lines and symbols change (backgrounds, grid, scales, titles): a redraw
    // puts it back and draws the lines, symbols and legend over it. Each
    // item of the chart carries an effect that draws it in its own passes
    // and hears when it changes; what the chart set is compared at each
    // redraw too.
    class LayerEffect;
    enum class Pass { All, Still, Moving, OverLayer };
    struct LayerItem {
        QGraphicsItem* item;
        QRectF place;
        bool visible;
        qreal z, opacity;
        bool operator==(const LayerItem&) const = default;
    };
    // What the still items show that this chart sets: sizes, scales, titles.
    struct StillState {
        struct Axis {
            double lo, hi;
            bool visible;
            QString title, format;
            QFont labels, titles;
            int ticks;
            bool operator==(const Axis&) const = default;
        };
        QSize view;
        QRectF plot;
        QString title;
        std::vector<Axis> axes;
        bool legend = false;
        bool operator==(const StillState&) const = default;
    };
    StillState CurrentStillState() const;
    // Gives new items their effect; false when the chart cannot be drawn in layers now.
    bool PrepareLayer();
    // Takes the picture from what the still pass drew; false when it cannot.
    bool CaptureLayer();
    void PaintPass(Pass pass, QPaintEvent* event);
    // What a subset's points span: the extent of x over the points with a
    // value, and whether x never decreases from one point to the next (the
    // points without value included), which lets a zoomed redraw find the
    // visible points by bisection.
    struct DataShape {
        double lo = 0, hi = 0;
        bool any = false, sorted = true, known = false;
        void Take(const QPointF& p, const QPointF* previous) {
            if (previous && !(p.x() >= previous->x())) sorted = false;
            if (p.y() == kNoValue) return;
            lo = any ? std::min(lo, p.x()) : p.x();
            hi = any ? std::max(hi, p.x()) : p.x();
            any = true;
        }
    };
    struct Annotation {
        double x, y;
        int symbol;
        COLORREF color;
        bool set;
    };
    void Notify(Notification n) {
        if (m_notify) m_notify(n);
    }
    void BuildAxes();
    // The scales' numbers and titles in the legend's small type, or in the chart's own.
    void SetScaleType(bool small);
    // Gives the scales the small type when a scale number of theirs is cut.
    void FitScales();
    void ApplyAxes();
    const DataShape& Shape(size_t subset) const;
    // Keeps a subset's shape known after points first to end - 1 were written, where it can.
    void RangeWritten(size_t subset, int first, int end);
    std::vector<QPointF> Thinned(size_t subset) const;
    // Hands the thinned data of the visible x range to the drawn lines (after a zoom).
    void RethinSeries();
    // Drops the points inside each horizontal or vertical run of a line.
    static void DropRunPoints(std::vector<QPointF>& pts);
    // Hands a subset's thinned data to its lines.
    void ShowLine(int subset);
    void RefreshAnnotations();
    void RefreshCursor();
    void RefreshMarkerLine();
    QScatterSeries* SymbolSeries(int symbol);
    // The widget area the cross-hair lines cover now (empty when none is drawn).
    QRegion CrossHairRegion() const;
    // The mouse moved to a point of the widget, or (null) left it: the cross-hair follows.
    void MoveCrossHair(std::optional<QPointF> mouse);

    Kind m_kind;
    QChart* m_chart;
    QValueAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QValueAxis* m_axisRight = nullptr;
    // Each subset's lines, its pieces one after the other, and (a line
    // graph's) what draws the points of each: the series then holds none.
    std::vector<QLineSeries*> m_series;
    std::vector<SvcChartLine*> m_lines;
    // Adds a line to the chart, with what draws its points.
    void AddLine();
    void RemoveLines();
    int m_pieces = 1;
    std::map<int, QScatterSeries*> m_symbolSeries;
    QLineSeries* m_cursorLine = nullptr;
    QLineSeries* m_markerLine = nullptr;
    double m_markerX = 0;
    std::string m_markerText;
    COLORREF m_markerColor = 0;
    std::vector<std::vector<QPointF>> m_data;
    // One per subset, found again when not known.
    mutable std::vector<DataShape> m_shapes;
    std::vector<std::string> m_labels;
    std::vector<COLORREF> m_colors;
    std::vector<int> m_styles;
    std::map<int, std::string> m_symbolLegend;
    int m_points = 0;
    int m_rightSubsets = 0;
    std::vector<int> m_drawn;
    std::string m_mainTitle, m_subTitle, m_xTitle, m_yTitle, m_rightTitle;
    double m_yMin = 0, m_yMax = 1, m_rMin = 0, m_rMax = 1;
    bool m_legend = true, m_crossHairs = false, m_annotationsShown = true;
    int m_zoom = 0;
    int m_cursorSubset = 0, m_cursorPoint = -1;
    // By index (indices are a cam's point numbers: dense from 0); an
    // index never set is not shown. A redraw while a point is dragged sets
    // every one again, so they are kept in place rather than in a tree.
    std::vector<Annotation> m_annotations;
    int m_annotationCount = 0;
    QPointF m_lastMouse{-1, -1};
    // The mouse is over the widget.
    bool m_mouseOver = false;
    int m_lastKey = 0;
    std::function<void(Notification)> m_notify;
    // The ranges last handed to the axes: a range is set again only when it
    // changes, so that the user's zoom outlives redraws of the same data.
    std::pair<double, double> m_appliedX{1, 0}, m_appliedY{1, 0}, m_appliedRight{1, 0};
    bool m_rethinPending = false;
    // The width up to which the scales keep the small type; 0 while they have the usual one.
    int m_smallScalesUpTo = 0;
    QFont m_scaleLabelType, m_scaleTitleType;
    Pass m_pass = Pass::All;
    bool m_layered = false;
    QImage m_layer;
    bool m_layerValid = false;
    // The still items, where and how they were when the picture was taken, and what they showed.
    std::vector<LayerItem> m_layerItems;
    StillState m_layerState;
};
