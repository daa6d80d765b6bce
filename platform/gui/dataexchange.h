// Dialog data exchange: moving values between a dialog's controls (found by
// id) and the owner's variables, and checking them on the way in.
//
// An exchange runs in one direction: with saveAndValidate the controls are
// read into the variables and checked; without it the variables are shown
// in the controls. A failed read or check shows a message box (through
// plat::MessageBox), puts the focus back on the control at fault and throws
// CUserException, which ends the exchange: the caller keeps the dialog open.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <string>

class QWidget;

// Thrown by CDataExchange::Fail after the user has been told what is wrong.
class CUserException {};

class CDataExchange {
public:
    CDataExchange(QWidget* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    // The control with this id (null when the dialog has none); it becomes
    // the control that a later Fail puts the focus on.
    QWidget* PrepareCtrl(int id);
    QWidget* PrepareEditCtrl(int id);
    // Focuses the last prepared control (an edit also gets its text
    // selected) and throws CUserException.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    QWidget* m_pDlgWnd;

private:
    QWidget* m_last = nullptr;
};

namespace plat {

// Text of an edit-like control (line edit, spin box, combo box, label, button).
std::string GetControlText(QWidget* control);
void SetControlText(QWidget* control, const std::string& text);

// Reads a whole decimal number (blanks around it allowed, a leading sign
// when min is below 0) from the edit control id into value while saving,
// or shows value there while loading. Text that is not such a number, or a
// number outside min..max, is reported and fails the exchange.
void DDX_Integer(CDataExchange* dx, int id, int64_t& value, int64_t min, int64_t max);

// A group of radio buttons (ids in group order) and the index of the one
// checked: while saving the checked button's index (unchanged when none is
// checked), while loading the button at index gets checked.
void DDX_Radio(CDataExchange* dx, const int* ids, size_t count, int& index);
// A check box and a flag.
void DDX_Check(CDataExchange* dx, int id, BOOL& value);
// The text of an edit control.
void DDX_Text(CDataExchange* dx, int id, std::string& value);

// The standard range check of a value just read: while saving, a value
// outside min..max is reported with the range and fails the exchange; while
// loading nothing is checked.
void DDV_Range(CDataExchange* dx, int64_t value, int64_t min, int64_t max);

}  // namespace plat
