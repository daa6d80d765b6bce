// A grid of button cells under an optional row of column labels. A click on
// a cell selects it and drags its drag text (its shown text when it has
// none) as plain text, so that a page offers a palette of names to drop into
// another control. The drag never touches the clipboard. The grid binds no
// value: a data source may be given, its notices are ignored.
#pragma once
#include "viewkit/IGridButton.h"
#include "viewkit/SvcValuelessControl.h"

#include <QFont>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMimeData;

class CoSvcGrdBtnCtrl : public SvcValuelessControl {
    Q_OBJECT
public:
    enum Style { kFlat = 0, kRaised = 1, kSunken = 2 };
    struct Cell {
        WORD row = 0;
        WORD column = 0;
        std::string text = "?";
        std::string dragText;
        COLORREF textColor = 0x000000;
        COLORREF face = 0xC0C0C0;
        COLORREF selectedText = 0x000000;
        COLORREF selectedFace = 0x808080;
        COLORREF pressedText = 0xFFFFFF;
        COLORREF pressedFace = 0x808080;
    };
    // Starts a drag of the data; the default runs the toolkit's drag.
    using DragStarter = std::function<void(QWidget* source, std::unique_ptr<QMimeData> data)>;

    explicit CoSvcGrdBtnCtrl(DragStarter startDrag = {});
    ~CoSvcGrdBtnCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    IGridButton* GetGridInterface();

    // IGridButton.
    HRESULT SetMode(int borderMode);
    HRESULT SetShadowStyles(int normal, int selected, int pressed);
    HRESULT SetLabelCount(WORD count);
    HRESULT SetLabel(WORD index, const std::string& text);
    HRESULT SetCellText(WORD row, WORD column, const std::string& text);
    HRESULT SetCellText2(WORD row, WORD column, const std::string& dragText);
    HRESULT SetCellColors(WORD row, WORD column, COLORREF text, COLORREF face);
    HRESULT SetCellSelectedColors(WORD row, WORD column, COLORREF text, COLORREF face);
    HRESULT SetCellFocusColors(WORD row, WORD column, COLORREF text, COLORREF face);
    HRESULT SetCellAllColors(WORD row, WORD column, COLORREF text, COLORREF face, COLORREF selectedText,
                             COLORREF selectedFace, COLORREF pressedText, COLORREF pressedFace);
    HRESULT SetCell(WORD row, WORD column, const std::string& text, const std::string& dragText, COLORREF textColor,
                    COLORREF face, COLORREF selectedText, COLORREF selectedFace, COLORREF pressedText,
                    COLORREF pressedFace);

    // What the grid holds and shows.
    WORD RowCount() const { return m_rowCount; }
    bool LabelsPresent() const { return m_labelsPresent; }
    const Cell* FindCell(WORD row, WORD column) const;
    const Cell* CurrentCell() const { return m_current; }
    bool IsPressed() const { return m_pressed; }
    // The laid-out rectangle of a cell (empty when it has none).
    QRect CellRect(WORD row, WORD column) const;
    // The colours and border style a cell is drawn with now.
    struct Look {
        COLORREF text;
        COLORREF face;
        int style;
    };
    Look LookOf(const Cell& cell) const;
    // A colour made lighter (positive percent) or darker (negative).
    static COLORREF ChangeColor(COLORREF color, int percent);

    // IViewkit where the grid differs.
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

protected:
    void OnAttached() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override { return E_NOTIMPL; }
    LRESULT OnDataSourceClose(WPARAM, LPARAM) override;

private:
    class XGridCls;
    static DWORD Key(WORD row, WORD column) { return static_cast<DWORD>(column) << 16 | row; }
    Cell& CreateNewCell(WORD row, WORD column);
    Cell* Find(WORD row, WORD column);
    // Changes an existing cell (E_FAIL when there is none), then lays out and repaints when asked.
    HRESULT EditCell(WORD row, WORD column, bool update, const std::function<void(Cell&)>& edit);
    void UpdateGrid();
    void CalcBoundingRects();
    void Paint();
    void DrawCell(class QPainter& p, const Cell& cell, bool selected) const;
    void ProcessPoint(const QPoint& at);
    void Select(Cell* cell);
    void OnLButtonDown(const QPoint& at);
    void OnKeyUp(int key);

    std::unique_ptr<XGridCls> m_xGrid;
    DragStarter m_startDrag;
    std::function<void(const std::string&)> m_onClick;
    std::vector<std::string> m_labels;
    std::map<DWORD, std::unique_ptr<Cell>> m_cells;
    std::map<DWORD, QRect> m_rects;
    WORD m_rowCount = 0;
    bool m_pressed = false;
    bool m_active = false;
    int m_borderMode = 1;
    int m_normalStyle = kSunken;
    int m_selectedStyle = kRaised;
    int m_pressedStyle = kSunken;
    Cell* m_current = nullptr;
    bool m_labelsPresent = false;
    bool m_labelRowCounted = false;
    QFont m_font;
};
