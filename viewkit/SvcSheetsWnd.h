// A strip of sheet tabs along the bottom edge of its parent: trapezoid tabs,
// each with a name and a 32-bit reference chosen by the owner, and two arrows
// at the left that shift the row when it is wider than the strip. Pressing a
// tab selects it and reports its reference to the sink as LeftClick with the
// parent's control id. The strip follows its parent's size by itself.
#pragma once
#include "viewkit/INotification.h"
#include "viewkit/ViewkitTypes.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class QToolButton;

class SvcSheetsWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripId = 12562;
    static constexpr int kScrollStep = 16;

    SvcSheetsWnd(QWidget* parent, QColor background);
    ~SvcSheetsWnd() override;

    void AddSheet(const std::string& name, DWORD reference);
    // The three below act on the first sheet with the reference, and on none
    // when no sheet has it.
    void RenameSheet(DWORD reference, const std::string& name);
    void RemoveSheet(DWORD reference);
    void SelectSheetByReference(DWORD reference);  // reports nothing
    void RemoveAllSheets();
    // Index of the first sheet with the reference; -1 when none has it.
    int FindSheet(DWORD reference) const;
    // Selects the sheet and reports it; an index outside the sheets does nothing.
    void SelectSheet(int index);
    // The sheet under a point of the strip; -1 for none.
    int SheetFromPoint(const QPoint& at) const;
    // The arrows: +1 shows earlier sheets, -1 later ones.
    void Scroll(int direction);
    void SetSink(INotification* sink) { m_sink = sink; }

    int Current() const { return m_current; }
    int Count() const { return static_cast<int>(m_names.size()); }
    const std::string& Name(int index) const { return m_names.at(static_cast<size_t>(index)); }
    DWORD Reference(int index) const { return m_references.at(static_cast<size_t>(index)); }
    int ScrollOffset() const { return m_scrollOffset; }
    int TotalWidth() const;
    QRect SheetsRect() const { return m_sheetsRect; }
    // Where a sheet's tab lies in the strip (its text box, between the slants).
    QRect TabRect(int index) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reposition();
    int TextWidth(int index) const;

    std::vector<std::string> m_names;
    std::vector<DWORD> m_references;
    int m_current = 0;
    int m_scrollOffset = 0;
    QRect m_sheetsRect;
    QColor m_background;
    QFont m_font;
    QPointer<QToolButton> m_left;
    QPointer<QToolButton> m_right;
    INotification* m_sink = nullptr;
};
