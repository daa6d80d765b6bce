/*
 * Lets the user pick one of the device's baud rates, writes it to the device and then mirrors it
 * in the INI file. The constructor fills the combo box and m_values together, so a row number in
 * one is the index in the other. DoModal passes the chosen row to Apply, which writes the INI
 * setting only after the device write has succeeded.
 */
#include "zentar/ZentarBaudRateDlg.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"
#include "platform/gui/msgbox.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/DeviceSettingDlg.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>

ZentarBaudRateDlg::ZentarBaudRateDlg(ZentarBaseDoc* doc, QWidget* parent) : m_doc(doc) {
    IRegistry* r = doc->GetRegistry();
    devsetting::SettingId(r, 0x202C, m_address);
    m_dlg = new QDialog(parent);
    m_list = new QComboBox(m_dlg);
    m_list->setObjectName("39042");
    QDialogButtonBox* buttons = devsetting::LayOut(m_dlg, "Change Baud Rate",
                                                   "Please select the baud rate you wish to change the device to..", m_list,
                                                   "baud rate");
    QObject::connect(buttons, &QDialogButtonBox::accepted, m_dlg, &QDialog::accept);
    // Without a registry both lists stay empty, so Apply's range check refuses any index before it
    // reaches the registry.
    if (!r) return;
    TqlVariant units;
    IUnitsObject* list = nullptr;
    if (r->GetAttribute(m_address, ATTR_cvxUnitsObject, units) == S_OK && units.vt == VT_UNKNOWN && units.punkVal) {
        void* p = nullptr;
        // QueryInterface hands out a reference of its own, which the Release after the loop gives
        // back.
        if (SUCCEEDED(units.punkVal->QueryInterface(IID_IUnitsObject, &p))) list = static_cast<IUnitsObject*>(p);
    }
    if (list) {
        POSITION pos = nullptr;
        if (SUCCEEDED(list->GetHeadPosition(pos)))
            while (pos) {
                int value = 0;
                std::string name;
                // A failure part-way keeps the entries read so far; the fallback below runs only
                // if there are none.
                if (FAILED(list->GetNext(pos, value, name, 1))) break;
                m_values.push_back(value);
                m_list->addItem(QString::fromStdString(name), value);
            }
        list->Release();
    }
    if (m_values.empty()) {
        // The selections the device families have, where the description
        // data lists none.
        const bool mapped = devsetting::IsRegisterMapped(r);
        for (int rate : {9600, 19200}) {
            // Register-mapped devices take the rate itself, the others a number: 19200 goes out as
            // 19200 or as 7.
            const int value = mapped ? rate : (rate == 9600 ? 6 : 7);
            m_values.push_back(value);
            m_list->addItem(QString::number(rate), value);
        }
    }
    TqlVariant now;
    if (r->ReadDirect(m_address, now, static_cast<OnlineValueStorageEnum>(0), 0) == S_OK) {
        const int value = static_cast<int>(IntOr(now, -1));
        for (size_t i = 0; i < m_values.size(); ++i)
            if (m_values[i] == value) m_list->setCurrentIndex(static_cast<int>(i));
    } else {
        // QComboBox selects its first row by itself. Clearing that keeps an unread rate from
        // looking like the device's, and OK then changes nothing because Apply refuses -1.
        m_list->setCurrentIndex(-1);
    }
}

// The QPointer is null if the parent widget has already deleted the dialog, so it is not deleted
// twice.
ZentarBaudRateDlg::~ZentarBaudRateDlg() { delete m_dlg.data(); }

// Gives the INI file a real rate: 7 becomes 19200, while 19200 passes through unchanged.
int ZentarBaudRateDlg::BaudOf(int value) { return value == 6 ? 9600 : value == 7 ? 19200 : value; }

BOOL ZentarBaudRateDlg::Apply(int index) {
    if (index < 0 || index >= static_cast<int>(m_values.size())) return FALSE;
    TqlVariant v(static_cast<unsigned short>(m_values[static_cast<size_t>(index)]));
    if (FAILED(m_doc->GetRegistry()->WriteDirect(m_address, v, 1))) {
        // The device keeps its rate: so does the program.
        tqlTraceDlg::PostMsg("[ZentarBaudRateDlg::OnOK] the device refused the baud rate; nothing changed");
        return FALSE;
    }
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileInt("Serial", "Baud Rate", BaudOf(m_values[static_cast<size_t>(index)]), ini.c_str());
    return TRUE;
}

int ZentarBaudRateDlg::DoModal() {
    plat::EnteringEventLoop("a dialog");
    if (m_dlg->exec() != QDialog::Accepted) return IDCANCEL;
    const bool gui = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui) QApplication::setOverrideCursor(Qt::WaitCursor);
    const BOOL ok = Apply(m_list->currentIndex());
    if (gui) QApplication::restoreOverrideCursor();
    return ok ? IDOK : IDCANCEL;
}
