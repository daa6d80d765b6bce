#include "projmodel/programs/PrgPopUps.h"
#include "platform/trim.h"

#include "corelib/CoreInterfaceIds.h"
#include "corelib/ICalculationObject.h"
#include "corelib/IRegistry.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IUnitsObject.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "viewkit/editors/IProgSubscriber.h"
#include "viewkit/IGridButton.h"
#include "viewkit/IViewkit.h"

#include <QApplication>
#include <QMoveEvent>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>
#include <QResizeEvent>

namespace prg_popups {

// Text, normal face, hover text, hover face, pressed text, pressed face.
struct CellColours {
    COLORREF text, face, hoverText, hoverFace, pressedText, pressedFace;
};
constexpr CellColours kInput{0x000000, 0x00FF00, 0x000000, 0x008000, 0x000000, 0x008000};
constexpr CellColours kOutput{0x000000, 0x0000FF, 0x000000, 0x000080, 0x000000, 0x000080};
constexpr CellColours kGrey{0x000000, 0xC0C0C0, 0x000000, 0x808080, 0x000000, 0x808080};

void Cell(IGridButton& grid, int row, int column, const std::string& text, const std::string& drag,
          const CellColours& c) {
    grid.SetCell(static_cast<WORD>(row), static_cast<WORD>(column), text, drag, c.text, c.face, c.hoverText,
                 c.hoverFace, c.pressedText, c.pressedFace);
}

// count points "<name>.1" … from row first down one column; the point's
// name is also its drag text. A point the project's variables do not know
// (a kind without such a line) is not offered: its cell stays empty.
void Points(IGridButton& grid, int column, int firstRow, const char* name, int count, const CellColours& c,
            const std::function<bool(const std::string&)>& known) {
    for (int i = 0; i < count; ++i) {
        const std::string text = std::string(name) + "." + std::to_string(i + 1);
        if (known(text)) Cell(grid, firstRow + i, column, text, text, c);
    }
}

// "= On" and "= Off" below the outputs; the drag texts begin with a blank so
// that a drop right behind a point name leaves one between name and sign.
void OnOff(IGridButton& grid, int row) {
    Cell(grid, row, 1, "= On", " = On", kGrey);
    Cell(grid, row + 1, 1, "= Off", " = Off", kGrey);
}

}  // namespace prg_popups

PrgPopUp::PrgPopUp(UINT dialogId, UINT controlId, const char* section, const QRect& defaultRect, QWidget* parent)
    : tqlSoftViewDialog(dialogId, parent), m_controlId(controlId), m_section(section) {
    QRect r;
    GetPositionInINI(m_section, defaultRect, r);
    if (r == defaultRect) r = DefaultPlace(defaultRect, parent);
    m_left = r.left();
    m_top = r.top();
    m_right = r.left() + r.width();
    m_bottom = r.top() + r.height();
}

QRect PrgPopUp::DefaultPlace(const QRect& defaultRect, QWidget* parent) {
    // A picker with no place of its own opens inside the main window, the
    // pickers side by side in their order, the group against the window's
    // right edge (beside the program text), below its menus and toolbar.
    QWidget* main = parent ? parent->window() : nullptr;
    if (!main) return defaultRect;
    const QRect frame = main->geometry();
    constexpr int kGroupRight = 760;  // right of the rightmost picker's default, and a margin
    return defaultRect.translated(std::max(frame.left(), frame.left() + frame.width() - kGroupRight),
                                  frame.top() + kBelowMenus);
}

BOOL PrgPopUp::CreateMe(HWND owner, HINSTANCE resource) {
    tqlSoftViewDialog::CreateMe(owner, resource);
    m_pOwner = dynamic_cast<PrgWndProxy*>(WindowFromHandle(owner));
    setWindowTitle(QString::fromStdString(m_caption));
    OnInitDialog();
    setGeometry(m_left, m_top, m_right - m_left, m_bottom - m_top);
    // The picker stays above the window it was opened from while the user
    // clicks into the program beside it (the window does not own it).
    if (QWidget* from = QApplication::activeWindow(); from && from != this && !parentWidget()) {
        winId();
        if (QWindow* mine = windowHandle()) mine->setTransientParent(from->windowHandle());
    }
    show();
    raise();
    BeforeLoadingPage();
    const BOOL ok = ChangeDialog(0);
    // Binding the page's control: the pop-up window control hands it to the
    // pop-up of its kind, which is this one.
    if (IViewkit* control = FindControl(m_controlId)) {
        PrgWndCtrl* wndCtrl = m_pOwner ? m_pOwner->GetWndCtrl() : nullptr;
        if (wndCtrl)
            wndCtrl->SubRoutineFirstChangeMapping(PrgWndCtrl::KindOfControl(m_controlId), control);
        else
            SubRoutineFirstChangeMapping(control);
    }
    FitControl();
    raise();
    return ok;
}

BOOL PrgPopUp::Display() {
    raise();
    update();
    FitControl();
    return TRUE;
}

UAppNodeBase* PrgPopUp::GetOwnerNode() const {
    PrgWndCtrl* wndCtrl = m_pOwner ? m_pOwner->GetWndCtrl() : nullptr;
    return wndCtrl ? wndCtrl->GetOwnerNode() : nullptr;
}

void PrgPopUp::FitControl() {
    if (IViewkit* control = FindControl(m_controlId)) control->SetWindowPos(0, 0, width(), height());
}

IViewkit* PrgPopUp::FindControl(UINT controlId) const {
    CSoftView* view = View();
    if (!view) return nullptr;
    for (size_t i = 0; i < view->GetControlCount(); ++i) {
        IViewkit* control = view->GetControl(i);
        int id = 0;
        if (control && SUCCEEDED(control->GetControlId(&id)) && static_cast<UINT>(id) == controlId) return control;
    }
    return nullptr;
}

void PrgPopUp::SavePosition() {
    if (!View() || !isVisible()) return;
    const QRect r = geometry();
    m_left = r.left();
    m_top = r.top();
    m_right = r.left() + r.width();
    m_bottom = r.top() + r.height();
    SavePositionInINI(m_section, r);
}

void PrgPopUp::moveEvent(QMoveEvent* event) {
    tqlSoftViewDialog::moveEvent(event);
    SavePosition();
}

void PrgPopUp::resizeEvent(QResizeEvent* event) {
    tqlSoftViewDialog::resizeEvent(event);
    FitControl();
    SavePosition();
}

int PrgPopUpGrid::SubRoutineFirstChangeMapping(IViewkit* control) {
    m_pGrid = nullptr;
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IGridButton, &found)) || !found) return FALSE;
    m_pGrid = static_cast<IGridButton*>(found);
    FillGrid(*m_pGrid);
    // A click on a cell writes its text at the program's caret, as a drop
    // there would.
    m_pGrid->SetClickHandler([this](const std::string& text) {
        auto* program = dynamic_cast<UApp3ProgramBase*>(GetOwnerNode());
        if (IProgSubscriber* editor = program ? program->GetEditor() : nullptr) editor->InsertText(text);
    });
    return TRUE;
}

PrgPopUpIO::PrgPopUpIO(const QRect& defaultRect, QWidget* parent)
    : PrgPopUpGrid(kDialog, kGridControl, "PrgPopUpIO", defaultRect, parent) {}

std::function<bool(const std::string&)> PrgPopUpIO::KnownWords() const {
    UAppNodeBase* node = GetOwnerNode();
    CUApp* uapp = node ? node->GetUApp() : nullptr;
    IRegistry* registry = uapp ? uapp->GetIRegistry() : nullptr;
    IKor3Variables* vars = nullptr;
    // Without the project's variables every point is offered.
    if (!registry || FAILED(registry->GetZentarVariables(&vars)) || !vars) return [](const std::string&) { return true; };
    std::shared_ptr<IKor3Variables> held(vars, [](IKor3Variables* v) { v->Release(); });
    // The word must name a line the project has, not only the kind of line
    // (the placeholder that a kind without such lines still describes).
    return [held](const std::string& word) {
        int handle = 0;
        if (held->GetVarHandle(word.c_str(), static_cast<int>(word.size()), handle) != S_OK || handle == 0) return false;
        RegistryIdType address[5] = {};
        if (held->GetVarHandleRegAddr(handle, address, 5) != S_OK) return false;
        for (RegistryIdType id : address)
            if ((id & 0x8000) && (id & 0xFF) == 0xFF) return false;
        return true;
    };
}

PrgPopUpIO_VyxP::PrgPopUpIO_VyxP(QWidget* parent) : PrgPopUpIO(QRect(QPoint(50, 50), QPoint(299, 399)), parent) {}

void PrgPopUpIO_VyxP::FillGrid(IGridButton& grid) {
    namespace pp = prg_popups;
    grid.SetLabelCount(2);
    const auto known = KnownWords();
    pp::Points(grid, 0, 0, "DriveInput", 15, pp::kInput, known);
    pp::Points(grid, 1, 0, "DriveOutput", 8, pp::kOutput, known);
    pp::OnOff(grid, 15);
}

PrgPopUpIO_Kor::PrgPopUpIO_Kor(QWidget* parent) : PrgPopUpIO(QRect(QPoint(50, 50), QPoint(299, 349)), parent) {}

void PrgPopUpIO_Kor::FillGrid(IGridButton& grid) {
    namespace pp = prg_popups;
    grid.SetLabelCount(2);
    const auto known = KnownWords();
    pp::Points(grid, 0, 0, "ModuleInput", 8, pp::kInput, known);
    pp::Points(grid, 0, 8, "DriveInput", 4, pp::kInput, known);
    pp::Points(grid, 1, 0, "ModuleOutput", 4, pp::kOutput, known);
    pp::Points(grid, 1, 8, "DriveOutput", 3, pp::kOutput, known);
    pp::OnOff(grid, 12);
}

PrgPopUpOpr::PrgPopUpOpr(QWidget* parent)
    : PrgPopUpGrid(kDialog, kGridControl, "PrgPopUpOpr", QRect(QPoint(310, 50), QPoint(519, 289)), parent) {}

void PrgPopUpOpr::FillGrid(IGridButton& grid) {
    namespace pp = prg_popups;
    grid.SetLabelCount(4);
    static const char* const kColumn0[] = {"=", "+", "-", "*", "/", "AND", "OR", "NOT", "BitAND", "BitOR"};
    static const char* const kColumn1[] = {"<", ">", "<>", ">=", "<=", "^"};
    struct Function {
        int row, column;
        const char *text, *drag;
    };
    static const Function kFunctions[] = {
        {6, 2, "Sin()", "Sin(#)"},         {6, 3, "ArcSin()", "ArcSin(#)"}, {7, 2, "Cos()", "Cos(#)"},
        {7, 3, "ArcCos()", "ArcCos(#)"},   {8, 2, "Tan()", "Tan(#)"},       {8, 3, "ArcTan()", "ArcTan(#)"},
        {9, 2, "Modulus()", "Modulus(#,#)"}, {9, 3, "Abs()", "Abs(#)"},
    };
    int row = 0;
    for (const char* text : kColumn0) pp::Cell(grid, row++, 0, text, text, pp::kGrey);
    for (const Function& f : kFunctions)
        if (f.column == 2) pp::Cell(grid, f.row, 2, f.text, f.drag, pp::kGrey);
    for (const Function& f : kFunctions)
        if (f.column == 3) pp::Cell(grid, f.row, 3, f.text, f.drag, pp::kGrey);
    row = 0;
    for (const char* text : kColumn1) pp::Cell(grid, row++, 1, text, text, pp::kGrey);

    // The device's Boolean words, two to a row from the right: the i-th at
    // row i / 2, column 3 - i % 2.
    UAppNodeBase* node = GetOwnerNode();
    CUApp* uapp = node ? node->GetUApp() : nullptr;
    IRegistry* registry = uapp ? uapp->GetIRegistry() : nullptr;
    ICalculationObject* object = nullptr;
    if (!registry || FAILED(registry->GetCalculationObject(kBoolUnits, &object)) || !object) return;
    void* found = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnitsObject, &found)) || !found) return;
    auto* units = static_cast<IUnitsObject*>(found);
    POSITION pos = nullptr;
    if (SUCCEEDED(units->GetHeadPosition(pos))) {
        for (int i = 0; pos; ++i) {
            int value = 0;
            std::string text;
            const bool read = SUCCEEDED(units->GetNext(pos, value, text, 1));
            text = plat::TrimRight(text, plat::kBlanksAndLineEnds);
            pp::Cell(grid, i / 2, 3 - i % 2, text, text, pp::kGrey);
            if (!read) break;
        }
    }
    units->Release();
}
