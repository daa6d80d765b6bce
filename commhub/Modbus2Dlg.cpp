/*
 * Shows the Modbus setup dialog and stores the highest device address. RunModbusSetup loads the
 * stored value into the dialog, the data exchange moves it between field and member, and OnOK
 * saves it before the dialog closes. The serial port has its own setup, reached through a button.
 */
#include "commhub/Modbus2Dlg.h"

#include "commhub/CDefaults.h"
#include "commhub/SerialDevice.h"
#include "commhub/SetupDialogs.h"
#include "platform/gui/dialogbuilder.h"
#include "trace/DataExchange.h"
#include "trace/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

Modbus2Dlg::Modbus2Dlg(QWidget* parent) : QdCommonDlgWithKorBaseHelp(IDD, parent, "Commhub") {
    if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(Window(), IDC_CONFIGURE_SERIAL)))
        QObject::connect(b, &QAbstractButton::clicked, Window(), [this] { OnConfigureSerial(); });
}

void Modbus2Dlg::DoDataExchange(CDataExchange* dx) {
    // Text, an empty field and any number outside 1 to 99 are refused with
    // one message naming the range the dialog keeps.
    int64_t value = m_nMaxNode;
    plat::DDX_Integer(dx, IDC_MAX_NODE, value, 1, 99);
    m_nMaxNode = static_cast<int32_t>(value);
    DDV_MinMaxInt16(dx, static_cast<short>(m_nMaxNode), 1, 99);
}

void Modbus2Dlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Closes only once the value is stored; after a failure the user can try again or cancel.
    if (!CDefaults().SetMaxNode(static_cast<int16_t>(m_nMaxNode))) {
        WarningBox(14163, 14164);
        return;
    }
    EndDialog(IDOK);
}

void Modbus2Dlg::OnConfigureSerial() {
    SerialDevice temporary;
    temporary.Configure();
}

int RunModbusSetup() {
    // Without a GUI application no dialog can be shown, so the call counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 2;
    Modbus2Dlg dlg(QApplication::activeWindow());
    dlg.m_nMaxNode = CDefaults().GetMaxNode();
    int result = dlg.DoModal();
    return result == IDOK ? 1 : 2;
}
