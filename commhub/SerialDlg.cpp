/*
 * Shows the port and baud choice as two radio groups and returns it as indexes. RunSerialSetup
 * copies the indexes into the dialog, DoDataExchange moves them to and from the buttons, and they
 * are copied back only on IDOK.
 */
#include "commhub/SerialDlg.h"

#include "commhub/SerialDevice.h"
#include "commhub/SetupDialogs.h"
#include "platform/gui/dialogbuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>

#include <iterator>

namespace {

// Each radio group of the template is one exclusive button group.
template <size_t N>
void MakeGroup(QWidget* dlg, const int (&ids)[N]) {
    if (!dlg) return;
    auto* group = new QButtonGroup(dlg);
    group->setExclusive(true);
    for (int id : ids)
        if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id))) group->addButton(b);
}

}  // namespace

SerialDlg::SerialDlg(QWidget* parent) : QdCommonDlgWithKorBaseHelp(IDD, parent, "Commhub") {
    MakeGroup(Window(), kPortIds);
    MakeGroup(Window(), kBaudIds);
}

void SerialDlg::DoDataExchange(CDataExchange* dx) {
    // The position in the id array is the index, whatever the id's number: 33014 stands fifth, so
    // it gives index 4, which SerialDevice::Configure turns into COM5.
    plat::DDX_Radio(dx, kPortIds, std::size(kPortIds), m_nPort);
    plat::DDX_Radio(dx, kBaudIds, std::size(kBaudIds), m_nBaud);
}

int RunSerialSetup(int& portIndex, int& baudIndex) {
    // Widgets need a QApplication; without one the setup counts as cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 2;
    SerialDlg dlg;
    dlg.m_nPort = portIndex;
    dlg.m_nBaud = baudIndex;
    if (dlg.DoModal() != IDOK) return 2;
    portIndex = dlg.m_nPort;
    baudIndex = dlg.m_nBaud;
    return 1;
}

SerialDevice::SetupRunner SerialDevice::DefaultSetupRunner() { return RunSerialSetup; }
