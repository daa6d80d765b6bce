// "Change Device Address": the new Modbus id of the connected device. The
// entry is checked (digits only, a Modbus device address 1 to 247, a
// question outside the scanned range), then written straight to the device.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <QPointer>
#include <string>

class QDialog;
class QLineEdit;
class QWidget;
class ZentarBaseDoc;

class ZentarAddressDlg {
public:
    // The addresses a Modbus device may have.
    static constexpr WORD kLowest = 1;
    static constexpr WORD kHighest = 247;

    ZentarAddressDlg(ZentarBaseDoc* doc, WORD minimum, WORD maximum, QWidget* parent);
    ~ZentarAddressDlg();
    ZentarAddressDlg(const ZentarAddressDlg&) = delete;
    ZentarAddressDlg& operator=(const ZentarAddressDlg&) = delete;

    // IDOK when a new address was accepted (and the write tried), else IDCANCEL.
    int DoModal();
    // Checks an entry as OK does; TRUE with the address when it is taken.
    // The user has been told why when it is not.
    BOOL Validate(const std::string& text, WORD& address);
    // Writes the accepted address; FALSE (the project's value put back)
    // when the device refused it.
    BOOL Apply(WORD address);

    BOOL IsWritten() const { return m_written; }
    WORD GetCurrent() const { return m_current; }
    QDialog* Window() const { return m_dlg; }
    QLineEdit* Edit() const { return m_edit; }

private:
    ZentarBaseDoc* m_doc;
    WORD m_current = 0;
    WORD m_accepted = 0;
    WORD m_minimum, m_maximum;
    BOOL m_written = FALSE;
    RegistryIdType m_address[3];
    QPointer<QDialog> m_dlg;
    QLineEdit* m_edit = nullptr;
};
