// The top-level window that holds the chart of a data-capture graph page. It
// opens where it was last closed (its outer rectangle is stored, so it does
// not creep), keeps the four curve colours and line styles, and lets the
// chart fill it. It deletes itself when closed.
#pragma once
#include "platform/wintypes.h"

#include <QRect>
#include <QWidget>

#include <functional>

class QPrinter;
class SvcChart;

class GraphWindow : public QWidget {
public:
    static constexpr int kChartId = 1001;
    static constexpr int kPoints = 512;

    // closed: told once when the window closes.
    explicit GraphWindow(QWidget* parent, std::function<void()> closed = {});
    ~GraphWindow() override;

    SvcChart* GetHwndGraph() const { return m_chart; }
    // The stored rectangle (outer, screen coordinates), or the default.
    static QRect _GetPositionInINI();
    static void _SavePositionInINI(const QRect& outer);
    void _SetLineColorAndStyle();

    // Prints the chart on a printer the user picks; false when nothing was
    // printed (cancelled, or the printer could not be opened: reported).
    bool PrintChart();
    // How many of the last curves are drawn against the right axis.
    void SetRightSubsets(int n) { m_rightSubsets = n; }
    // Grows the window, once its chart shows what it plots, to a size at
    // which none of the chart's texts is cut, within the screen; it never
    // shrinks.
    void FitLabels();
    // A click in the plot tells the curve nearest to it and that curve's
    // sample there, in a message box.
    void ShowClickedPoint();

    // Picks the printer in place of the print dialog (tests); empty: the dialog.
    using PrinterAnswerer = std::function<bool(QPrinter&)>;
    static void SetPrinterAnswerer(PrinterAnswerer answerer);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SaveRect();
    SvcChart* m_chart = nullptr;
    std::function<void()> m_closed;
    int m_rightSubsets = 0;
};
