// "Drive Menu Watch Window": reads and writes one parameter of the drive
// that hosts an option module, addressed as the drive's keypad does (menu,
// period, parameter: 1.21). The dialog selects the parameter through the
// module's RkMenu items (MenuID, ParamID), then reads or writes RkMenu.Value
// scaled by the decimal places the drive reports; RkMenu.ErrorStatus says
// whether the drive took the access. All device traffic is synchronous on
// the GUI thread through the registry's direct access.
//
// A text that is not menu.parameter within range, a value that is not a
// number, or a selection the module refused stops the access before
// anything else goes to the drive: nothing is read from or written to a
// parameter the user did not name.
//
// Modeless; one per document. Closing stores the menu.parameter text in the
// settings, tells the document (its unhook command) and deletes the object.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"

#include <QPointer>
#include <string>

class IRegistry;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;
class ZentarBaseDoc;

class CMenuWatchDlg {
public:
    enum : int {
        kTemplate = 3304,
        IDC_DATA = 39060,
        IDC_MENU_PARAMETER = 39061,
        IDC_READ = 39062,
        IDC_WRITE = 39063,
    };
    // The module's items that reach the drive's menus.
    enum : RegistryIdType {
        RID_RkMenu = 0x5062,
        RID_MenuID = 0x2224,
        RID_ParamID = 0x2225,
        RID_DriveDecimal = 0x2226,
        RID_ErrorStatus = 0x223A,
        RID_Decimal = 0x2018,
        RID_Value = 0x219B,
    };

    // Shows the dialog; owner (may be null) is told when it closes.
    CMenuWatchDlg(IRegistry* registry, QWidget* parent, ZentarBaseDoc* owner);
    CMenuWatchDlg(const CMenuWatchDlg&) = delete;
    CMenuWatchDlg& operator=(const CMenuWatchDlg&) = delete;

    // Checks a menu.parameter text. FALSE, with what is wrong in warnings
    // (one line each), when it is not digits with one period, menu and
    // parameter each 0 to 99.
    static BOOL Parse(const std::string& text, short& menu, short& parameter, std::string& warnings);
    // The text of a drive error status; empty for 0.
    static std::string ErrorText(int status);
    // The value text of a raw value with the decimal places ("%.*f").
    static std::string Scaled(long raw, int decimals);
    // The raw value of a data text with the decimal places, rounded half
    // away from zero. FALSE when the text is not a number or the result does
    // not fit a 32-bit value.
    static BOOL Raw(const std::string& text, int decimals, long& raw);

    // The buttons.
    void OnRead();
    void OnWrite();
    // Closes as WM_CLOSE and "Exit" do; the object is deleted afterwards,
    // once no handler of the window is running any more (a read or write
    // keeps delivering the window's events while it waits for the drive).
    void Close();

    QDialog* Window() const { return m_dlg; }
    std::string GetMenuParameter() const;
    std::string GetData() const;

private:
    ~CMenuWatchDlg();
    // Runs a handler of the window's own signals; a Close() meanwhile deletes
    // the object only once the outermost handler has returned.
    template <class F>
    void Handle(F&& handler) {
        ++m_handlers;
        handler();
        if (--m_handlers == 0 && m_deleteWhenIdle) delete this;
    }
    void Take();
    void Put();
    void Buttons(bool enabled);
    // Menu and parameter to the module; FALSE (the user told) when the text
    // is wrong or the module refused.
    bool Select();
    // Reads one item; the user is told when it fails.
    bool ReadItem(RegistryIdType item, const char* name, long& value);
    bool WriteItem(RegistryIdType item, const char* name, const TqlVariant& value);
    // The drive's decimal places, passed on to the module for the value.
    bool TakeDriveDecimals();
    void ShowStatus();

    IRegistry* m_registry;
    ZentarBaseDoc* m_owner;
    std::string m_menuParameter = "0.0";
    std::string m_data = "0.0";
    short m_menu = 0;
    short m_parameter = 0;
    long m_raw = 0;
    WORD m_decimals = 0;
    WORD m_driveDecimals = 0;
    WORD m_status = 0;
    double m_value = 0;
    bool m_closing = false;
    int m_handlers = 0;
    bool m_deleteWhenIdle = false;
    QPointer<QDialog> m_dlg;
    QLineEdit* m_menuEdit = nullptr;
    QLineEdit* m_dataEdit = nullptr;
    QPushButton* m_read = nullptr;
    QPushButton* m_write = nullptr;
};
