// The button grid's own interface: column labels and cells (row first, then
// column) with a shown text, a drag text and colours for the normal,
// selected and pressed look.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <functional>
#include <string>

class IGridButton : public IUnknown {
public:
    virtual HRESULT SetMode(int borderMode) = 0;  // 0: cells are drawn flat
    virtual HRESULT SetShadowStyles(int normal, int selected, int pressed) = 0;
    virtual HRESULT SetLabelCount(WORD count) = 0;  // the number of columns
    virtual HRESULT SetLabel(WORD index, const std::string& text) = 0;
    virtual HRESULT Reserved(int, int) = 0;
    virtual HRESULT SetCellText(WORD row, WORD column, const std::string& text) = 0;
    virtual HRESULT SetCellText2(WORD row, WORD column, const std::string& dragText) = 0;
    virtual HRESULT SetCellColors(WORD row, WORD column, COLORREF text, COLORREF face) = 0;
    virtual HRESULT SetCellSelectedColors(WORD row, WORD column, COLORREF text, COLORREF face) = 0;
    virtual HRESULT SetCellFocusColors(WORD row, WORD column, COLORREF text, COLORREF face) = 0;
    virtual HRESULT SetCellAllColors(WORD row, WORD column, COLORREF text, COLORREF face, COLORREF selectedText,
                                     COLORREF selectedFace, COLORREF pressedText, COLORREF pressedFace) = 0;
    virtual HRESULT SetCell(WORD row, WORD column, const std::string& text, const std::string& dragText,
                            COLORREF textColor, COLORREF face, COLORREF selectedText, COLORREF selectedFace,
                            COLORREF pressedText, COLORREF pressedFace) = 0;
    // Called with a cell's drag text when the cell is clicked (pressed and
    // let go on it without a drop elsewhere).
    virtual HRESULT SetClickHandler(std::function<void(const std::string& text)> handler) {
        (void)handler;
        return E_NOTIMPL;
    }

protected:
    ~IGridButton() = default;
};
