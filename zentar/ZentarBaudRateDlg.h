// "Change Baud Rate": the serial baud rate of the connected device, chosen
// from the selections of its baud-rate parameter and written straight to
// the device. The program's own serial setting follows only a write the
// device confirmed.
#pragma once
#include "corelib/RegistryEnums.h"
#include "platform/wintypes.h"

#include <QPointer>
#include <string>
#include <vector>

class QComboBox;
class QDialog;
class QWidget;
class ZentarBaseDoc;

class ZentarBaudRateDlg {
public:
    ZentarBaudRateDlg(ZentarBaseDoc* doc, QWidget* parent);
    ~ZentarBaudRateDlg();
    ZentarBaudRateDlg(const ZentarBaudRateDlg&) = delete;
    ZentarBaudRateDlg& operator=(const ZentarBaudRateDlg&) = delete;

    // IDOK when the device took the chosen rate, else IDCANCEL.
    int DoModal();
    // Writes the selection at index; TRUE when the device confirmed it, and
    // only then is the program's serial baud rate changed.
    BOOL Apply(int index);
    // The baud rate of a selection value (the registry-protocol families
    // number their rates).
    static int BaudOf(int value);

    QDialog* Window() const { return m_dlg; }
    QComboBox* List() const { return m_list; }
    const std::vector<int>& Values() const { return m_values; }

private:
    ZentarBaseDoc* m_doc;
    RegistryIdType m_address[3];
    std::vector<int> m_values;
    QPointer<QDialog> m_dlg;
    QComboBox* m_list = nullptr;
};
