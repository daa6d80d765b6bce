/*
 * Shows the devices on a comms channel and lets the user pick several of them. The constructor
 * prepares the list and a timer, OnInitDialog starts the timer and fills the list, and each tick
 * asks the channel again through LocateDevices and UpdateList. A lost connection ends the dialog
 * with a warning. OnOK copies the chosen addresses, which the caller reads with GetSelections.
 */
#include "appframe/FindDlg.h"

#include "commhub/CommChannel.h"
#include "commhub/CommText.h"
#include "drivelink/DriveScanFindDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "trace/MessageBoxes.h"

#include <QDialog>
#include <QListWidget>
#include <QTimer>

namespace {

QListWidget* ListOf(QDialog* dlg) { return dlg ? qobject_cast<QListWidget*>(plat::FindControl(dlg, FindDlg::IDC_LIST)) : nullptr; }

}  // namespace

// Both the channel and the supported list are held by reference, so they must outlive the dialog.
FindDlg::FindDlg(CommChannel& channel, const std::vector<DevInfo>& supported, QWidget* parent)
    : QdCommonDlgWithKorBaseHelp(IDD, parent, "Drivelink"), m_channel(channel), m_supported(supported), m_list(ListOf(Window())) {
    if (QListWidget* list = m_list.Widget()) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        QObject::connect(list, &QListWidget::itemDoubleClicked, Window(), [this] { OnOK(); });
    }
    // Without a window there is no timer, and OnInitDialog takes the missing timer as its sign to
    // warn and cancel.
    if (Window()) {
        m_timer = new QTimer(Window());
        m_timer->setInterval(1000);
        QObject::connect(m_timer, &QTimer::timeout, Window(), [this] { OnTimer(); });
    }
}

FindDlg::~FindDlg() = default;

BOOL FindDlg::Initialize() {
    m_bInitialized = TRUE;
    return TRUE;
}

void FindDlg::GetSelections(std::vector<DWORD>* out) const {
    if (out) *out = m_selection;
}

void FindDlg::OnInitDialog() {
    if (!m_timer) {
        WarningBox(14144, 14153);
        EndDialog(IDCANCEL);
        return;
    }
    m_timer->start();
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
    static const int kStops[] = {15, 72, 181, 224};
    m_list.SetTabs(4, kStops);
    LocateDevices();
    UpdateList();
}

void FindDlg::LocateDevices() {
    // The list is rebuilt from nothing each time, so a device that has gone disappears with the
    // next refresh.
    m_found.clear();
    AddressArray attached;
    m_channel.QueryForAttachedDevs(attached);
    for (DWORD a : attached) {
        DevInfo d;
        if (!m_channel.GetDeviceInfo(a, d)) continue;
        d.m_nAddress = a;
        m_found.push_back(d);
    }
}

BOOL FindDlg::IsSupported(const DevInfo& device) const {
    return DriveScanFindDlg::IsAccepted(m_supported, device) ? TRUE : FALSE;
}

std::string FindDlg::RowText(const DevInfo& d) const {
    std::string s = IsSupported(d) ? "" : "!";
    s += DriveScanFindDlg::DescriptionColumns(d);
    d.GetFirmwareRevBase(&s);
    if (d.IsKorModule()) {
        s += "\t";
        d.GetFirmwareRevOption(&s);
    }
    return s;
}

void FindDlg::UpdateList() {
    std::vector<std::pair<DWORD, std::string>> rows;
    // Each row carries its device's address as key, so rows can be told apart by device, not by
    // position.
    for (const DevInfo& d : m_found) rows.emplace_back(d.m_nAddress, RowText(d));
    m_list.Update(rows);
}

void FindDlg::OnTimer() {
    if (m_channel.IsConnected2()) {
        LocateDevices();
        UpdateList();
        return;
    }
    // Stopped before the warning, since a tick while the box is open could raise another one.
    if (m_timer) m_timer->stop();
    WarningBox(FormatMessageId(14160, "", m_channel.GetReasonForDisconnect()).c_str(), 14160, 14159);
    EndDialog(IDCANCEL);
}

void FindDlg::OnOK() {
    // When the dialog's data is refused, it stays open and the refresh goes on.
    if (!UpdateData(TRUE)) return;
    if (m_timer) m_timer->stop();
    m_selection = m_list.Selections();
    EndDialog(IDOK);
}

void FindDlg::OnCancel() {
    if (m_timer) m_timer->stop();
    QdCommonDlgWithKorBaseHelp::OnCancel();
}
