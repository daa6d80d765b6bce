/*
 * Asks for a new device address, checks it and writes it to the device. The constructor builds the
 * dialog and fills in the registry's present value. OK runs Validate, which keeps the dialog open
 * until an entry passes. DoModal then compares the accepted number with the present one and hands
 * a changed one to Apply. Apply's outcome is kept for IsWritten, since DoModal returns IDOK
 * whether or not the write succeeded.
 */
#include "zentar/ZentarAddressDlg.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "trace/MessageBoxes.h"
#include "zentar/DeviceSettingDlg.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>

#include <cstdio>

ZentarAddressDlg::ZentarAddressDlg(ZentarBaseDoc* doc, WORD minimum, WORD maximum, QWidget* parent)
    : m_doc(doc), m_minimum(minimum), m_maximum(maximum) {
    // Fills m_address, which the read below and both registry calls in Apply use as the item's
    // key.
    devsetting::SettingId(doc->GetRegistry(), 0x20DF, m_address);
    m_dlg = new QDialog(parent);
    m_edit = new QLineEdit(m_dlg);
    m_edit->setObjectName("39041");
    QDialogButtonBox* buttons = devsetting::LayOut(m_dlg, "Change Device Address",
                                                   "Please enter the address you wish to change the device to..", m_edit,
                                                   "address");
    // The dialog closes only through a passed check. A refused entry leaves it open with the focus
    // back in the field.
    QObject::connect(buttons, &QDialogButtonBox::accepted, m_dlg, [this] {
        if (Validate(m_edit->text().toStdString(), m_accepted)) m_dlg->accept();
        else m_edit->setFocus();
    });
    TqlVariant v;
    // Without a readable value m_current stays 0. Validate refuses 0, so DoModal then cannot
    // mistake an entry for the present address.
    if (doc->GetRegistry() && doc->GetRegistry()->GetAttribute(m_address, ATTR_cvxValue, v) == S_OK) {
        m_current = static_cast<WORD>(IntOr(v, 0));
        m_edit->setText(QString::number(m_current));
        m_edit->selectAll();
    }
    m_edit->setFocus();
}

// The QPointer turns null if the parent has already destroyed the dialog, and deleting null does
// nothing. The edit field is the dialog's child and goes with it.
ZentarAddressDlg::~ZentarAddressDlg() { delete m_dlg.data(); }

BOOL ZentarAddressDlg::Validate(const std::string& text, WORD& address) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        WarningBox(LoadMessageString(14448).c_str(), 14128, 14223);
        return FALSE;
    }
    // A number too long for any address is none, never a smaller one.
    const unsigned long value = text.size() > 6 ? 0xFFFFFFul : std::stoul(text);
    if (value == 0) {
        WarningBox(LoadMessageString(14449).c_str(), 14449, 14223);
        return FALSE;
    }
    // The range is checked before the narrowing to WORD below, so 65537 is refused here instead of
    // wrapping to 1.
    if (value < kLowest || value > kHighest) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "Invalid entry.  %lu is not a valid modbus address for a device (%u to %u).", value,
                      kLowest, kHighest);
        WarningBox(buf, 14449, 14223);
        return FALSE;
    }
    const auto a = static_cast<WORD>(value);
    // The limits themselves pass without a question: with 1 to 10, address 10 is taken and 11
    // asks. Only Yes goes on.
    if (a < m_minimum || a > m_maximum) {
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      a < m_minimum
                          ? "The new Address %u is less than the minimum Options/Preferences/Communications (%u).\nDo you wish to continue and change the Drive's address?\nIf you continue, you will need to change Options/Preferences/Communications to scan the new Drive Address."
                          : "The new Address %u is greater than the maximum Options/Preferences/Communications (%u).\nDo you wish to continue and change the Drive's address?\nIf you continue, you will need to change Options/Preferences/Communications to scan the new Drive Address.",
                      a, a < m_minimum ? m_minimum : m_maximum);
        if (plat::MessageBox(buf, {}, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    }
    address = a;
    return TRUE;
}

BOOL ZentarAddressDlg::Apply(WORD address) {
    IRegistry* r = m_doc->GetRegistry();
    TqlVariant v(static_cast<unsigned short>(address));
    // A failed write puts m_current back as the registry's value, so that the project does not
    // show an address the device never took.
    if (FAILED(r->WriteDirect(m_address, v, 1))) {
        TqlVariant back(static_cast<unsigned short>(m_current));
        r->SetAttribute(m_address, ATTR_cvxValue, back);
        m_written = FALSE;
        return FALSE;
    }
    m_written = TRUE;
    return TRUE;
}

int ZentarAddressDlg::DoModal() {
    plat::EnteringEventLoop("a dialog");
    if (m_dlg->exec() != QDialog::Accepted) return IDCANCEL;
    const WORD address = m_accepted;
    // An unchanged address is reported and returned as a cancel, so nothing is written.
    if (address == m_current) {
        std::string text = LoadMessageString(14450);
        if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, "Modbus Address");
        InfoBox(text.c_str(), 14450);
        return IDCANCEL;
    }
    Apply(address);
    return IDOK;
}
