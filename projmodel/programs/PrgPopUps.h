// The program editor's pickers: tool windows with a grid of coloured buttons
// that offer ready-made pieces of program text. The user drags a button into
// the editor, which inserts its drag text at the drop point.
//
// PrgPopUpIO shows the device's input and output points (one variant for the
// programmable drive, one for the motion modules) plus "= On" and "= Off";
// PrgPopUpOpr the operators, the functions and the device's Boolean texts.
#pragma once
#include <functional>
#include <string>
#include "viewkit/tqlSoftViewDialog.h"

#include <string>

class IGridButton;
class IViewkit;
class PrgWndProxy;
class UAppNodeBase;

// What the pop-ups of a program share: the caption, the remembered rectangle
// in the INI file, creating the window in place and handing the control of
// its page to the pop-up window control that owns the pop-up.
class PrgPopUp : public tqlSoftViewDialog {
public:
    void SetCaption(const std::string& caption) { m_caption = caption; }
    const std::string& GetCaption() const { return m_caption; }

    BOOL CreateMe(HWND owner, HINSTANCE resource) override;
    BOOL Display() override;

    IViewkit* FindControl(UINT controlId) const;
    UINT GetControlId() const { return m_controlId; }
    const std::string& GetIniSection() const { return m_section; }
    // The proxy that holds this pop-up; null outside a pop-up window control.
    PrgWndProxy* GetOwnerProxy() const { return m_pOwner; }
    // The node whose pop-up window control holds this pop-up.
    UAppNodeBase* GetOwnerNode() const;

protected:
    PrgPopUp(UINT dialogId, UINT controlId, const char* section, const QRect& defaultRect, QWidget* parent);
    // Called when the window exists, before its page is loaded.
    virtual void BeforeLoadingPage() {}
    // The control fills the window.
    void FitControl();
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SavePosition();
    // Where a picker that has no remembered place opens: its default
    // rectangle moved into the main window (parent's window), beside the
    // program text.
    static QRect DefaultPlace(const QRect& defaultRect, QWidget* parent);
    static constexpr int kBelowMenus = 100;

    std::string m_caption;
    UINT m_controlId;
    std::string m_section;
    PrgWndProxy* m_pOwner = nullptr;
};

// A picker: its page is one button grid.
class PrgPopUpGrid : public PrgPopUp {
public:
    // Takes the grid interface of control and fills the grid; FALSE when the
    // control is no button grid.
    int SubRoutineFirstChangeMapping(IViewkit* control) override;
    // The grid while the window shows it; null before binding and after close.
    IGridButton* GetGrid() const { return View() ? m_pGrid : nullptr; }

protected:
    using PrgPopUp::PrgPopUp;
    void BeforeLoadingPage() override { m_pGrid = nullptr; }  // a new window gets a new grid
    // Fills a grid that has just been bound.
    virtual void FillGrid(IGridButton& grid) = 0;

private:
    IGridButton* m_pGrid = nullptr;  // the grid control's own interface, not counted
};

class PrgPopUpIO : public PrgPopUpGrid {
public:
    static constexpr UINT kDialog = 4074;
    static constexpr UINT kGridControl = 44142;

protected:
    PrgPopUpIO(const QRect& defaultRect, QWidget* parent);
    // Whether the project's variables know a point's word.
    std::function<bool(const std::string&)> KnownWords() const;
};

// The programmable drive: 15 drive inputs, 8 drive outputs.
class PrgPopUpIO_VyxP : public PrgPopUpIO {
public:
    explicit PrgPopUpIO_VyxP(QWidget* parent = nullptr);

protected:
    void FillGrid(IGridButton& grid) override;
};

// The motion modules: 8 module inputs, 4 module outputs, 4 drive inputs and
// 3 drive outputs.
class PrgPopUpIO_Kor : public PrgPopUpIO {
public:
    explicit PrgPopUpIO_Kor(QWidget* parent = nullptr);

protected:
    void FillGrid(IGridButton& grid) override;
};

class PrgPopUpOpr : public PrgPopUpGrid {
public:
    static constexpr UINT kDialog = 4075;
    static constexpr UINT kGridControl = 44143;
    // The units object whose selection texts are the device's Boolean words.
    static constexpr int kBoolUnits = 0x510B;

    explicit PrgPopUpOpr(QWidget* parent = nullptr);

protected:
    void FillGrid(IGridButton& grid) override;
};
