#include "drivelink/DriveScanFindDlg.h"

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

namespace {
constexpr int kAddressRole = Qt::UserRole;
constexpr int kTextRole = Qt::UserRole + 1;

QString ShownText(const std::string& text) {
    std::string shown = DriveScanFindDlg::GrayListBox::IsGray(text) ? text.substr(1) : text;
    return QString::fromLatin1(shown.c_str());
}
}  // namespace

void DriveScanFindDlg::GrayListBox::SetTabStops(const std::vector<int>& stops) {
    m_tabStops.assign(1, 0);
    m_tabStops.insert(m_tabStops.end(), stops.begin(), stops.end());
    if (m_list) {
        // Column i at stop i x average character width / 4 pixels.
        QFontMetrics fm(m_list->font());
        const int avg = (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
        if (stops.size() > 1) m_list->setProperty("tabStopPixels", (stops[1] - stops[0]) * avg / 4);
    }
}

void DriveScanFindDlg::GrayListBox::SetRow(int index, const std::string& text) {
    QListWidgetItem* item = m_list->item(index);
    if (!item) return;
    const bool selected = item->isSelected();
    item->setData(kTextRole, QString::fromLatin1(text.c_str()));
    item->setText(ShownText(text));
    if (IsGray(text)) item->setForeground(m_list->palette().brush(QPalette::Disabled, QPalette::Text));
    else item->setForeground(m_list->palette().brush(QPalette::Active, QPalette::Text));
    item->setSelected(selected);
}

int DriveScanFindDlg::GrayListBox::AddRow(const std::string& text, DWORD address) {
    auto* item = new QListWidgetItem(m_list);
    item->setData(kAddressRole, static_cast<uint>(address));
    int index = m_list->row(item);
    SetRow(index, text);
    return index;
}

DriveScanFindDlg::DriveScanFindDlg(CDriveScan& scanner, const std::vector<DevInfo>& accepted, QWidget* parent)
    : m_scanner(scanner), m_accepted(accepted) {
    auto module = plat::ResModule::Load("Drivelink");
    const std::vector<BYTE>* data = module ? module->Find(plat::RT_DIALOG, IDD) : nullptr;
    auto tmpl = data ? plat::DecodeDialogTemplate(data->data(), data->size()) : std::nullopt;
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    auto* list = qobject_cast<QListWidget*>(plat::FindControl(m_dlg, IDC_LIST));
    m_listBox = std::make_unique<GrayListBox>(list);
    if (list) {
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        QObject::connect(list, &QListWidget::itemDoubleClicked, m_dlg, [this] { OnOK(); });
    }
    if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, IDOK))) {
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
    OnInitDialog();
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

std::string DriveScanFindDlg::RowText(const DevInfo& d) const {
    std::string s = IsAccepted(m_accepted, d) ? "" : "!";
    s += "\t";
    d.GetAddress(&s);
    s += "\t";
    d.GetProductGroup(&s);
    s += " ";
    d.GetProductSubGroup(&s);
    if (d.GetProductGroup() == 1 && d.GetProductSubGroup() == 2) d.GetOption1ID(&s);
    s += " ";
    d.GetProductID(&s);
    if (d.IsKorModule()) {
        s += " / ";
        d.GetOption1ID(&s);
    }
    s += "\t";
    char buf[64];
    if (d.GetProductSubGroup() == 4) {
        std::snprintf(buf, sizeof buf, "v%2.2f", d.GetFirmwareRevBase() / 100.0);
        s += buf;
        const DWORD v = d.GetFirmwareRevOption();
        if (v != 0) {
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
    if (!m_listBox || !m_listBox->Widget()) return;
    QListWidget* list = m_listBox->Widget();
    std::vector<DWORD> collected;
    for (const DevInfo& d : m_devices) {
        const DWORD address = d.m_nAddress;
        collected.push_back(address);
        const std::string text = RowText(d);
        int found = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(kAddressRole).toUInt() == address) found = i;
        if (found < 0) m_listBox->AddRow(text, address);
        else if (list->item(found)->data(kTextRole).toString().toLatin1().toStdString() != text)
            m_listBox->SetRow(found, text);
    }
    for (int i = list->count() - 1; i >= 0; --i) {
        DWORD a = list->item(i)->data(kAddressRole).toUInt();
        if (std::find(collected.begin(), collected.end(), a) == collected.end()) delete list->takeItem(i);
    }
}

void DriveScanFindDlg::OnOK() {
    if (m_timer) m_timer->stop();
    m_selections.clear();
    if (m_listBox && m_listBox->Widget()) {
        QListWidget* list = m_listBox->Widget();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            if (!item->isSelected()) continue;
            if (GrayListBox::IsGray(item->data(kTextRole).toString().toLatin1().toStdString())) continue;
            m_selections.push_back(item->data(kAddressRole).toUInt());
        }
    }
    if (m_dlg) m_dlg->accept();
}

void DriveScanFindDlg::GetSelections(std::vector<DWORD>* out) const {
    if (out) *out = m_selections;
}
