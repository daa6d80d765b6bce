// The model of the DeviceNet assembly map: layout, colours, selection, hit
// testing, the moves inside the map, the delete prompt and the drop of a
// parameter from outside. The control owns one and paints what it holds.
//
// The block is the page's: the helper changes it in place and tells the page
// through its INotification after every change. A rectangle that needs
// painting again is handed to the invalidate function.
#pragma once
#include "viewkit/ViewkitTypes.h"
#include "viewkit/editors/DnAssemblyBlock.h"

#include <QPoint>
#include <QRect>
#include <Qt>

#include <functional>
#include <string>

class IKor3Variables;
class INotification;
class QMimeData;

class DnAssemblyCtrlHelper {
public:
    static constexpr int kNone = 255;
    static constexpr COLORREF kWhite = RGB(255, 255, 255);
    static constexpr COLORREF kGrey = RGB(128, 128, 128);
    static constexpr COLORREF kSelection = RGB(0, 0, 192);
    // The item colours, in the order they are handed out.
    static constexpr COLORREF kPalette[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                             RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};

    DnAssemblyCtrlHelper();

    void SetInvalidate(std::function<void(const QRect&)> invalidate) { m_invalidate = std::move(invalidate); }
    // Whether the control has its window (without one nothing is hit).
    void SetHasWindow(bool has) { m_hasWindow = has; }
    void SetVariables(IKor3Variables* variables) { m_variables = variables; }
    void SetNotification(INotification* notification, UINT controlId) {
        m_notification = notification;
        m_controlId = controlId;
    }

    // Lays the map out for a client rectangle and the size of "Word 0 " in
    // the control's font; resets colours, selection, hover and drag.
    void Layout(const QRect& client, int textWidth, int textHeight);
    // Keeps the block (null: none) and colours its items.
    void SetBlockData(DnAssemblyBlock* block);
    DnAssemblyBlock* Block() const { return m_block; }

    // The word and cell under a point; false when none.
    bool HitTest(QPoint point, int& word, int& cell) const;
    QRect GetHighlightRect(int word, int cell) const;

    // Mouse handling; the move answers the cursor to show.
    Qt::CursorShape OnMouseMove(QPoint point);
    void OnLButtonDown(QPoint point);
    void OnLButtonUp(QPoint point);
    // Asks whether to remove the pressed item and removes it on Yes.
    void ConfirmDelete();

    // The name of the item at a word and cell: its user address.
    std::string GetItemName(int word, int cell) const;
    // The tip of a cell tool, id 65536 + 256 * word + cell; empty: no tip.
    std::string ToolTipText(UINT toolId) const;
    static UINT ToolId(int word, int cell) { return 65536u + 256u * static_cast<UINT>(word) + static_cast<UINT>(cell); }

    // A parameter dragged over the map: accepted when it fits at the point.
    BOOL TestDrag(int handle, QPoint point);
    // The drop after an accepting test: the item is placed when it still
    // fits, and the page is told; TRUE when the page took the drop.
    BOOL DropDrag(const QMimeData* data, int handle, QPoint point);

    // The view state, for painting.
    COLORREF WordColor(int word) const;
    COLORREF CellColor(int word, int cell) const;
    QRect WordRect(int word) const;
    QRect LabelRect(int word) const;
    QRect CellRect(int word, int cell) const;
    QRect FrameRect() const { return m_frame; }
    QRect HeaderRect() const { return m_header; }
    QRect SelectionRect() const { return m_selRect; }
    QRect HoverRect() const { return m_hoverRect; }
    int HoverWord() const { return m_hovWord; }
    int HoverCell() const { return m_hovCell; }
    int SelectedWord() const { return m_selWord; }
    int SelectedCell() const { return m_selCell; }
    bool Dragging() const { return m_dragging; }

private:
    struct WordView {
        COLORREF color = kWhite;
        QRect word, label;
        COLORREF cellColor[16];
        QRect cell[16];
    };
    static bool ValidWord(int w) { return w >= 0 && w < 4; }
    static bool ValidCell(int c) { return c >= 0 && c < 16; }
    int KindOf(int word) const { return m_block && ValidWord(word) ? m_block->words[word].kind : kDnWordEmpty; }
    QRect PairRect(int word) const;  // this word and the next
    void Invalidate(const QRect& r, int grow = 3);
    void InvalidateWord(int word);
    void SwapWords(int a, int b);
    // Carries out a move of the table; the notification code, or 0 for none.
    ULONG PerformMove(int sourceWord, int sourceCell, int targetWord, int targetCell);
    // The size in bits of a handle's item: 1, 8, 16 or 32; 0 refused.
    int ItemBits(int handle) const;
    bool TestFit(QPoint point, int bits, int& word, int& cell) const;
    void DropItem(int handle, int bits, int word, int cell);
    void Notify(ULONG code);

    DnAssemblyBlock* m_block = nullptr;
    IKor3Variables* m_variables = nullptr;
    INotification* m_notification = nullptr;
    UINT m_controlId = 0;
    bool m_hasWindow = false;
    std::function<void(const QRect&)> m_invalidate;

    WordView m_view[4];
    QRect m_client, m_frame, m_header, m_selRect, m_hoverRect;
    int m_srcWord = kNone, m_srcCell = kNone;
    int m_hovWord = kNone, m_hovCell = kNone;
    int m_selWord = kNone, m_selCell = kNone;
    bool m_dragging = false;
    bool m_dropAccepted = false;
};
