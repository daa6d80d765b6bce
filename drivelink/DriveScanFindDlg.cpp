/*
 * Shows the devices found by a running bus scan in a modal dialog and hands back the rows the user
 * picked. The constructor builds the dialog from a resource template and wires its buttons;
 * DoModal fills the list and starts a timer that rebuilds it every second from the scanner. OK
 * stores the selection before closing, so GetSelections is meant to be called after DoModal has
 * returned IDOK.
 */
#include "drivelink/DriveScanFindDlg.h"

#include "platform/eventloop.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"
#include "trace/Utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cstdio>

DriveScanFindDlg::DriveScanFindDlg(CDriveScan& scanner, const std::vector<DevInfo>& accepted, QWidget* parent)
    : m_scanner(scanner), m_accepted(accepted) {
    auto module = plat::ResModule::Load("Drivelink");
    const std::vector<BYTE>* data = module ? module->Find(plat::RT_DIALOG, IDD) : nullptr;
    auto tmpl = data ? plat::DecodeDialogTemplate(data->data(), data->size()) : std::nullopt;
    // Without a template no dialog is created, and DoModal answers IDCANCEL while m_dlg is null.
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    auto* list = qobject_cast<QListWidget*>(plat::FindControl(m_dlg, IDC_LIST));
    m_listBox = std::make_unique<GrayListBox>(list);
    if (list) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        QObject::connect(list, &QListWidget::itemDoubleClicked, m_dlg, [this] { OnOK(); });
    }
    if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, IDOK))) {
        // Drops connections already made from the button to the dialog, so that OnOK alone closes
        // it, after the selection has been read.
        QObject::disconnect(ok, nullptr, m_dlg, nullptr);
        QObject::connect(ok, &QAbstractButton::clicked, m_dlg, [this] { OnOK(); });
    }
    if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, m_dlg, [this] {
            if (m_timer) m_timer->stop();
            m_dlg->reject();
        });
    if (auto* help = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, 57670)))
        QObject::connect(help, &QAbstractButton::clicked, m_dlg, [] { SetHelpFileToString("Caldx.chm"); });
    // Owned by the dialog, so deleting m_dlg deletes the timer too. It is started in OnInitDialog,
    // not here.
    m_timer = new QTimer(m_dlg);
    m_timer->setInterval(1000);
    QObject::connect(m_timer, &QTimer::timeout, m_dlg, [this] { OnTimer(); });
}

DriveScanFindDlg::~DriveScanFindDlg() { delete m_dlg; }

int DriveScanFindDlg::Initialize() {
    m_ready = 1;
    return 1;
}

int DriveScanFindDlg::DoModal() {
    if (!m_dlg) return IDCANCEL;
    // Runs before exec so that the list is already filled when the dialog appears.
    OnInitDialog();
    plat::EnteringEventLoop("a dialog");
    return m_dlg->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void DriveScanFindDlg::OnInitDialog() {
    if (m_timer) m_timer->start();
    if (m_listBox) m_listBox->SetTabStops({15, 72, 181, 224});
    _CollectDevices();
    _Refresh();
}

void DriveScanFindDlg::OnTimer() {
    _CollectDevices();
    _Refresh();
}

// Starts from an empty list each time, so a device the scanner no longer marks present disappears
// at the next tick.
void DriveScanFindDlg::_CollectDevices() {
    m_devices.clear();
    for (const auto& rec : m_scanner.GetDevices())
        if (rec.present) m_devices.push_back(rec.identity);
}

bool DriveScanFindDlg::IsAccepted(const std::vector<DevInfo>& accepted, const DevInfo& d) {
    for (const auto& a : accepted)
        if (a.IsSameKind(d)) return true;
    return false;
}

// The leading tab keeps the first column free for the "!" that RowText puts before kinds not
// accepted. Further tabs separate the address, the description and the revision that follows.
std::string DriveScanFindDlg::DescriptionColumns(const DevInfo& d) {
    std::string s = "\t";
    d.GetAddress(&s);
    s += "\t";
    d.GetProductGroup(&s);
    s += " ";
    d.GetProductSubGroup(&s);
    // This family's variant letter belongs directly to the family name, so it is added before the
    // blank.
    if (d.GetProductGroup() == 1 && d.GetProductSubGroup() == 2) d.GetOption1ID(&s);
    s += " ";
    d.GetProductID(&s);
    if (d.IsKorModule()) {
        s += " / ";
        d.GetOption1ID(&s);
    }
    s += "\t";
    return s;
}

std::string DriveScanFindDlg::RowText(const DevInfo& d) const {
    std::string s = IsAccepted(m_accepted, d) ? "" : "!";
    s += DescriptionColumns(d);
    char buf[64];
    // Subgroup 4 holds its firmware revisions as numbers, not as packed characters: a base of 1203
    // reads "v12.03".
    if (d.GetProductSubGroup() == 4) {
        std::snprintf(buf, sizeof buf, "v%2.2f", d.GetFirmwareRevBase() / 100.0);
        s += buf;
        const DWORD v = d.GetFirmwareRevOption();
        if (v != 0) {
            // The hundreds select the letter and the rest is the number, so 305 reads "C5". From
            // 2700 on the thousands select it, counted from 'S': 3004 reads "V4".
            if (v / 100 <= 26) std::snprintf(buf, sizeof buf, "\t%c%d", static_cast<char>(64 + v / 100), static_cast<int>(v % 100));
            else std::snprintf(buf, sizeof buf, "\t%c%d", static_cast<char>(83 + v / 1000), static_cast<int>(v % 1000));
            s += buf;
        }
    } else {
        d.GetFirmwareRevBase(&s);
        if (d.IsKorModule()) {
            s += "\t";
            d.GetFirmwareRevOption(&s);
        }
    }
    return s;
}

void DriveScanFindDlg::_Refresh() {
    if (!m_listBox) return;
    std::vector<std::pair<DWORD, std::string>> rows;
    // Each row carries its device address next to the text.
    for (const DevInfo& d : m_devices) rows.emplace_back(d.m_nAddress, RowText(d));
    m_listBox->Update(rows);
}

// Also reached by a double click in the list. The timer stops first so that no refresh is due
// while closing, and the selection is read before accept ends the dialog.
void DriveScanFindDlg::OnOK() {
    if (m_timer) m_timer->stop();
    m_selections.clear();
    if (m_listBox) m_selections = m_listBox->Selections();
    if (m_dlg) m_dlg->accept();
}

// Replaces the caller's list; a null pointer is ignored.
void DriveScanFindDlg::GetSelections(std::vector<DWORD>* out) const {
    if (out) *out = m_selections;
}
