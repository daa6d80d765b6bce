#include "projmodel/diag/GraphWindow.h"

#include "platform/eventloop.h"
#include "platform/gui/msgbox.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "platform/profile.h"
#include "viewkit/editors/SvcChart.h"

#include <QCloseEvent>
#include <QPointF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char kRectSection[] = "GraphWindow";
constexpr const char kGraphSection[] = "GRAPH";
constexpr COLORREF kDefaultColors[4] = {0x8000, 0x800000, 128, 0x800080};
constexpr int kDefaultStyle = 5;

GraphWindow::PrinterAnswerer& PrinterChoice() {
    static GraphWindow::PrinterAnswerer answerer;
    return answerer;
}

std::string Key(int channel, const char* what) { return "Channel" + std::to_string(channel + 1) + what; }

}  // namespace

GraphWindow::GraphWindow(QWidget* parent, std::function<void()> closed)
    : QWidget(parent, Qt::Window), m_closed(std::move(closed)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Graph Window");
    const QRect outer = _GetPositionInINI();
    // The stored rectangle is the outer one: the frame is taken off so that
    // the window opens exactly where it was.
    resize(outer.size());
    move(outer.topLeft());
    m_chart = new SvcChart(SvcChart::LineGraph, this, kChartId);
    m_chart->setGeometry(rect());
    m_chart->SetPointsPerSubset(kPoints);
    // As the plot's subtitle tells: Shift and the mouse zoom, Z unzooms, a click names the point.
    m_chart->SetZoom(SvcChart::kZoomShiftDrag);
    m_chart->SetNotify([this](SvcChart::Notification n) {
        if (n == SvcChart::CursorMoved) ShowClickedPoint();
    });
    _SetLineColorAndStyle();
}

GraphWindow::~GraphWindow() = default;

QRect GraphWindow::_GetPositionInINI() {
    const std::string ini = GetINIFileName();
    const int32_t left = GetPrivateProfileLong(kRectSection, "left", 50, ini.c_str());
    const int32_t top = GetPrivateProfileLong(kRectSection, "top", 50, ini.c_str());
    const int32_t right = GetPrivateProfileLong(kRectSection, "right", 300, ini.c_str());
    const int32_t bottom = GetPrivateProfileLong(kRectSection, "bottom", 350, ini.c_str());
    if (right - left < 100 || bottom - top < 100) return QRect(50, 50, 250, 300);
    return QRect(left, top, right - left, bottom - top);
}

void GraphWindow::_SavePositionInINI(const QRect& outer) {
    const std::string ini = GetINIFileName();
    WritePrivateProfileLong(kRectSection, "left", outer.left(), ini.c_str());
    WritePrivateProfileLong(kRectSection, "top", outer.top(), ini.c_str());
    WritePrivateProfileLong(kRectSection, "right", outer.left() + outer.width(), ini.c_str());
    WritePrivateProfileLong(kRectSection, "bottom", outer.top() + outer.height(), ini.c_str());
}

void GraphWindow::FitLabels() {
    if (!m_chart) return;
    // What the window's frame and the chart's own frame take beside the plot.
    const QSize beside = size() - m_chart->viewport()->size();
    QSize most(4096, 4096);
    if (QScreen* s = screen()) most = s->availableGeometry().size() - (frameGeometry().size() - size());
    const QSize need = m_chart->SizeForLabels(m_chart->viewport()->size(), most - beside) + beside;
    if (need.width() > width() || need.height() > height()) resize(need.expandedTo(size()));
    // A window that grew past the screen's edge is moved back onto it, so
    // that the whole chart, its time axis at the bottom too, can be seen.
    if (QScreen* s = screen()) {
        const QRect room = s->availableGeometry();
        const QRect frame = frameGeometry();
        QPoint to = frame.topLeft();
        if (frame.right() > room.right()) to.setX(std::max(room.left(), room.right() + 1 - frame.width()));
        if (frame.bottom() > room.bottom()) to.setY(std::max(room.top(), room.bottom() + 1 - frame.height()));
        if (to != frame.topLeft()) move(to);
    }
}

void GraphWindow::_SetLineColorAndStyle() {
    const std::string ini = GetINIFileName();
    m_chart->SetSubsets(4);
    for (int ch = 0; ch < 4; ++ch) {
        m_chart->SetSubsetColor(ch, static_cast<COLORREF>(plat::ProfileIntIn(kGraphSection, Key(ch, "Color").c_str(),
                                                                              static_cast<int>(kDefaultColors[ch]), 0,
                                                                              0xFFFFFF, ini.c_str())));
        m_chart->SetSubsetLineStyle(ch, plat::ProfileIntIn(kGraphSection, Key(ch, "Style").c_str(), kDefaultStyle, 0, 9,
                                                           ini.c_str()));
    }
}

void GraphWindow::SaveRect() {
    // A minimised or not yet shown window keeps the stored rectangle.
    if (isMinimized() || !isVisible()) return;
    // The window's own size with the frame's position: what the next window is made with.
    _SavePositionInINI(QRect(pos(), size()));
}

void GraphWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    SaveRect();
}

void GraphWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_chart) m_chart->setGeometry(rect());
    SaveRect();
}

void GraphWindow::closeEvent(QCloseEvent* event) {
    const std::string ini = GetINIFileName();
    const int n = m_chart ? std::min(4, m_chart->Subsets()) : 0;
    for (int ch = 0; ch < n; ++ch) {
        WritePrivateProfileInt(kGraphSection, Key(ch, "Color").c_str(), static_cast<int>(m_chart->SubsetColor(ch)),
                               ini.c_str());
        WritePrivateProfileInt(kGraphSection, Key(ch, "Style").c_str(), m_chart->SubsetLineStyle(ch), ini.c_str());
    }
    if (m_closed) {
        auto closed = std::move(m_closed);
        m_closed = {};
        closed();
    }
    QWidget::closeEvent(event);
}

void GraphWindow::SetPrinterAnswerer(PrinterAnswerer answerer) { PrinterChoice() = std::move(answerer); }

bool GraphWindow::PrintChart() {
    if (!m_chart) return false;
    // The chart draws its texts in points and its lines in its own pixels:
    // at the screen's resolution both grow alike when the drawing is scaled
    // to the page (at the printer's own, the texts would grow once more and
    // fill the page).
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (PrinterChoice()) {
        if (!PrinterChoice()(printer)) return false;
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        plat::EnteringEventLoop("a dialog");
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        const std::string text = "The plot could not be printed: the printer or file \"" +
                                 printer.outputFileName().toStdString() + "\" cannot be opened.";
        WarningBox(text.c_str(), 0, "");
        return false;
    }
    // The chart's scene as drawn, fitted into the printable area with its
    // proportions kept, so that no edge of it (the time axis, the right axis
    // and the legend) falls off the sheet.
    const QRectF page(0, 0, printer.width(), printer.height());
    const QRect source = m_chart->viewport()->rect();
    const double scale = std::min(page.width() / std::max(1, source.width()), page.height() / std::max(1, source.height()));
    const QRectF target(0, 0, source.width() * scale, source.height() * scale);
    m_chart->render(&painter, target, source, Qt::KeepAspectRatio);
    painter.end();
    return true;
}

void GraphWindow::ShowClickedPoint() {
    double x = 0, y = 0;
    const int point = m_chart->CursorPoint();
    if (!m_chart->LastMouseData(x, y) || point < 0) return;
    // The clicked height in each curve's own axis; the nearest curve there wins.
    const auto [lo, hi] = m_chart->YRange();
    const auto [rlo, rhi] = m_chart->RightYRange();
    const int n = m_chart->Subsets();
    int best = -1;
    double bestDistance = 0;
    for (int s = 0; s < n; ++s) {
        const auto& data = m_chart->Data(s);
        if (static_cast<size_t>(point) >= data.size()) continue;
        double clicked = y;
        if (s >= n - m_rightSubsets && hi != lo) clicked = rlo + (y - lo) / (hi - lo) * (rhi - rlo);
        const double span = s >= n - m_rightSubsets ? rhi - rlo : hi - lo;
        const double distance = std::abs(data[static_cast<size_t>(point)].y() - clicked) / (span != 0 ? std::abs(span) : 1.0);
        if (best < 0 || distance < bestDistance) {
            best = s;
            bestDistance = distance;
        }
    }
    if (best < 0) return;
    const QPointF p = m_chart->Data(best)[static_cast<size_t>(point)];
    char text[160];
    std::snprintf(text, sizeof text, "Graph: %d,  x: %f seconds, y: %f", best + 1, p.x(), p.y());
    plat::MessageBox(text, "Graph Coordinate", MB_OK | MB_ICONINFORMATION);
}
