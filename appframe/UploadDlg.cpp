/*
 * Lets the user choose which attached devices to upload from, over a channel of the dialog's own.
 * Initialize must run first: it connects and finds the supported devices, from which OnInitDialog
 * makes the first choice; without a channel, OnOK only cancels. OnOK leaves its result in
 * m_requested for typed addresses or in m_attached for all devices. The channel outlasts a
 * successful OnOK, so GetDeviceInfo goes on working until Disconnect.
 */
#include "appframe/UploadDlg.h"

#include "appframe/FindDlg.h"
#include "commhub/CommChannel.h"
#include "commhub/CommText.h"
#include "drivelink/DriveScanFindDlg.h"
#include "commhub/Modbus.h"
#include "platform/gui/CWinApp.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/dialogbuilder.h"
#include "trace/MessageBoxes.h"
#include "trace/TextConvert.h"

#include <QAbstractButton>
#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <iterator>

void UploadDlg::ChannelEnd::operator()(CommChannel* channel) const {
    if (!channel) return;
    channel->SetQuiet(TRUE);
    channel->Disconnect();
    channel->DestroyWindow();
}

UploadDlg::UploadDlg(const std::vector<DevInfo>& supported, QWidget* parent)
    : QdCommonDlgWithKorBaseHelp(IDD, parent, "Drivelink"), m_supported(supported) {
    if (auto* find = qobject_cast<QAbstractButton*>(plat::FindControl(Window(), IDC_FIND)))
        QObject::connect(find, &QAbstractButton::clicked, Window(), [this] { OnFind(); });
}

UploadDlg::~UploadDlg() = default;

std::vector<DWORD> UploadDlg::ParseAddresses(const std::string& text) {
    std::vector<DWORD> out;
    // Bounded: a range can never make more numbers than addresses exist.
    ConvertStringToArray(text, out, Modbus::kMaxAddress + 1);
    return out;
}

BOOL UploadDlg::IsSupported(const DevInfo& device) const {
    return DriveScanFindDlg::IsAccepted(m_supported, device) ? TRUE : FALSE;
}

void UploadDlg::ShowNotSupported(DWORD address) {
    WarningBox(FormatMessageId(14086, std::to_string(address)).c_str(), 14086, 14087);
}

// Connects to address 0, meaning all devices. Only CS_FAILURE brings up a message; other
// unconnected states return FALSE silently.
BOOL UploadDlg::Initialize() {
    m_bInitialized = TRUE;
    m_pChannel.reset(new CommChannel("Modbus"));
    CWinApp* app = CWinApp::Get();
    m_pChannel->SetClientWnd(app ? app->GetMainHwnd() : nullptr);
    const CONNECT_STATE state = m_pChannel->Connect({0}, app ? app->GetMainWidget() : nullptr, FALSE);
    if (state != CS_CONNECTED) {
        if (state == CS_FAILURE) WarningBox(14180, 14181);
        m_pChannel.reset();
        return FALSE;
    }
    m_pChannel->QueryForAttachedDevs(m_requested);
    bool makerSeen = false;
    for (auto it = m_requested.begin(); it != m_requested.end();) {
        DevInfo d;
        const bool known = m_pChannel->GetDeviceInfo(*it, d) != FALSE;
        if (known && d.IsBrissen()) makerSeen = true;
        if (!known || !IsSupported(d)) it = m_requested.erase(it);
        else ++it;
    }
    // With makerSeen set the dialog may open though no supported device was found; m_requested is
    // then empty and OnInitDialog selects all devices.
    if (makerSeen || !m_requested.empty()) return TRUE;
    WarningBox(14150, 14151);
    m_pChannel.reset();
    return FALSE;
}

// May be called before the window exists: the title is kept, and OnInitDialog sets it again. Its
// bytes are read as Latin-1.
void UploadDlg::SetWindowTitle(const char* title) {
    m_strTitle = title ? title : "";
    if (!m_strTitle.empty() && Window()) Window()->setWindowTitle(QString::fromLatin1(m_strTitle.c_str()));
}

void UploadDlg::DoDataExchange(CDataExchange* dx) {
    // The order fixes the meaning of m_nRadio: 0 is the typed addresses, 1 is all devices.
    static const int kRadios[] = {IDC_SELECTED, IDC_ALL};
    plat::DDX_Radio(dx, kRadios, std::size(kRadios), m_nRadio);
    plat::DDX_Text(dx, IDC_ADDRESS, m_strAddress);
    plat::DDX_Check(dx, IDC_DISCONNECT, m_bDisconnect);
}

void UploadDlg::OnInitDialog() {
    // Only a single supported device is filled in as an address; none or several select all
    // devices.
    if (m_requested.size() == 1) {
        MakeCommaSeperatedList(m_requested, m_strAddress);
        m_nRadio = 0;
    } else {
        m_nRadio = 1;
    }
    QdCommonDlgWithKorBaseHelp::OnInitDialog();
    if (QWidget* ok = plat::FindControl(Window(), IDOK)) ok->setFocus();
    if (!m_strTitle.empty() && Window()) Window()->setWindowTitle(QString::fromLatin1(m_strTitle.c_str()));
}

void UploadDlg::OnFind() {
    if (!m_pChannel) return;
    FindDlg find(*m_pChannel, m_supported, Window());
    find.Initialize();
    if (find.DoModal() != IDOK) return;
    // An empty selection leaves the address text as it was, and OnOK parses m_requested anew from
    // that text.
    find.GetSelections(&m_requested);
    if (m_requested.empty()) return;
    MakeCommaSeperatedList(m_requested, m_strAddress);
    m_nRadio = 0;
    UpdateData(FALSE);
}

void UploadDlg::FocusAddress() const {
    if (QWidget* edit = plat::FindControl(Window(), IDC_ADDRESS)) edit->setFocus();
}

// Stops at the first address that fails, shows one message and puts the focus back on the address
// field. An attached device whose information cannot be read is reported like one that is not
// attached.
BOOL UploadDlg::CheckRequested() {
    for (DWORD a : m_requested) {
        const bool attached = std::find(m_attached.begin(), m_attached.end(), a) != m_attached.end();
        DevInfo d;
        if (attached && m_pChannel->GetDeviceInfo(a, d)) {
            if (IsSupported(d)) continue;
            ShowNotSupported(a);
            FocusAddress();
            return FALSE;
        }
        // Address 0 (all devices) and addresses beyond the channel's highest
        // are not device addresses.
        if (m_pChannel->IsValidAddress(a))
            OkBox(FormatMessageId(14148, std::to_string(a)).c_str(), 14148);
        else
            WarningBox(FormatMessageId(14130, std::to_string(a), std::to_string(m_pChannel->GetMaxAddress())).c_str(), 14130, 14131);
        FocusAddress();
        return FALSE;
    }
    return TRUE;
}

void UploadDlg::OnOK() {
    // Brings the typed text and the radio choice into the members read below. A return without
    // EndDialog keeps the dialog open for another try.
    if (!UpdateData(TRUE)) return;
    if (!m_pChannel) {
        EndDialog(IDCANCEL);
        return;
    }
    m_requested = ParseAddresses(m_strAddress);
    m_attached.clear();
    m_pChannel->QueryForAttachedDevs(m_attached);
    if (m_nRadio == 1) {
        // Only devices of a supported kind are uploaded.
        for (auto it = m_attached.begin(); it != m_attached.end();) {
            DevInfo d;
            // A device that gives no information is dropped without a message, while an
            // unsupported one is named to the user first.
            if (!m_pChannel->GetDeviceInfo(*it, d)) {
                it = m_attached.erase(it);
            } else if (!IsSupported(d)) {
                ShowNotSupported(*it);
                it = m_attached.erase(it);
            } else {
                ++it;
            }
        }
        if (m_attached.empty()) {
            WarningBox(14150, 14151);
            return;
        }
        EndDialog(IDOK);
        return;
    }
    if (!CheckRequested()) return;
    EndDialog(IDOK);
}

// The flag should match the radio choice: after a choice by address, m_attached is unfiltered and
// may hold unsupported devices.
void UploadDlg::GetAddresses(std::vector<DWORD>* out, BOOL all) const {
    if (out) *out = all ? m_attached : m_requested;
}

BOOL UploadDlg::GetDeviceInfo(DWORD address, DevInfo& out) const {
    return m_pChannel ? m_pChannel->GetDeviceInfo(address, out) : FALSE;
}

// The address lists survive this, but GetDeviceInfo answers FALSE from here on.
void UploadDlg::Disconnect() { m_pChannel.reset(); }
