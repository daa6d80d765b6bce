/*
 * Runs the dialog that decides which drives to upload, either typed addresses or everything the
 * bus scan found. Initialize starts the scanner and DoModal shows the window, whose buttons are
 * wired to the handlers in _Build. Scan notices come back through m_notify and enable OK when the
 * scan is complete. The choice lives in m_nRadio (0 typed addresses, 1 all drives) and
 * m_strAddress, which _UpdateData copies to and from the controls. OnOK checks the choice against
 * the scanner's records, where a record's index is the bus address, and GetAddresses then hands
 * out the result.
 */
#include "drivelink/UploadAllDlg.h"

#include "platform/eventloop.h"
#include "drivelink/DriveScanFindDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"
#include "trace/MessageBoxes.h"
#include "trace/TextConvert.h"
#include "trace/Utils.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <stdexcept>

namespace {
// Fills the first %1 and then the first %2 of a message text. A marker that is absent is skipped,
// and leaving out a2 erases the %2.
std::string Replace(std::string text, const std::string& a1, const std::string& a2 = {}) {
    size_t at;
    if ((at = text.find("%1")) != std::string::npos) text.replace(at, 2, a1);
    if ((at = text.find("%2")) != std::string::npos) text.replace(at, 2, a2);
    return text;
}
}  // namespace

UploadAllDlg::UploadAllDlg(const std::vector<DevInfo>& accepted, QWidget* parent)
    : UploadAllDlg(accepted, parent, std::make_unique<CDriveScan>()) {}

UploadAllDlg::UploadAllDlg(const std::vector<DevInfo>& accepted, QWidget* parent, std::unique_ptr<CDriveScan> scanner)
    : m_scanner(std::move(scanner)), m_acceptedKinds(accepted) {
    _Build(parent);
}

UploadAllDlg::~UploadAllDlg() {
    // The scan stops while m_notify, the target of its notices, still exists; the members are
    // destroyed only after this body.
    m_scanner->Stop();
    delete m_dlg;
}

// When the module, the resource or its decoding fails, m_dlg and the control pointers stay null.
// The other methods test them for that reason, and DoModal then returns IDCANCEL.
void UploadAllDlg::_Build(QWidget* parent) {
    auto module = plat::ResModule::Load("Drivelink");
    const std::vector<BYTE>* data = module ? module->Find(plat::RT_DIALOG, IDD) : nullptr;
    auto tmpl = data ? plat::DecodeDialogTemplate(data->data(), data->size()) : std::nullopt;
    if (!tmpl) return;
    m_dlg = plat::CreateDialogFromTemplate(*tmpl, parent);
    m_ok = qobject_cast<QPushButton*>(plat::FindControl(m_dlg, IDOK));
    m_edit = qobject_cast<QLineEdit*>(plat::FindControl(m_dlg, IDC_ADDRESS));
    m_selected = qobject_cast<QRadioButton*>(plat::FindControl(m_dlg, IDC_SELECTED));
    m_all = qobject_cast<QRadioButton*>(plat::FindControl(m_dlg, IDC_ALL));
    if (m_ok) {
        // Connections from OK to the dialog are dropped so that a click reaches OnOK alone and a
        // refused address can keep the dialog open. This must come before the connect, which uses
        // m_dlg as its context and would be removed too.
        QObject::disconnect(m_ok, nullptr, m_dlg, nullptr);
        QObject::connect(m_ok, &QAbstractButton::clicked, m_dlg, [this] { OnOK(); });
    }
    if (m_selected) QObject::connect(m_selected, &QAbstractButton::clicked, m_dlg, [this] { OnSelectedDriveRB(); });
    if (m_all) QObject::connect(m_all, &QAbstractButton::clicked, m_dlg, [this] { OnAllDrivesRB(); });
    if (auto* find = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, IDC_FIND)))
        QObject::connect(find, &QAbstractButton::clicked, m_dlg, [this] { OnFind(); });
    if (auto* help = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, 57670)))
        QObject::connect(help, &QAbstractButton::clicked, m_dlg, [] { SetHelpFileToString("Caldx.chm"); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(m_dlg, IDCANCEL)))
        QObject::connect(cancel, &QAbstractButton::clicked, m_dlg, [this] { m_dlg->reject(); });
}

// Returns 1 with the scanner running, or 0 after the user has been told why it did not start.
int UploadAllDlg::Initialize() {
    const CDriveScan::enumStatus status = m_scanner->Start();
    if (status == CDriveScan::eOk) {
        m_bScannerStarted = 1;
        m_scanner->SetPollRate(10);
        return 1;
    }
    if (status == CDriveScan::eNoSettings) {
        WarningBox("You need to configure your communications before you continue.", 0,
                   "Open Options|Settings to set the communications configuration.");
    } else {
        // Message 14255 is inserted as the %1 of message 14174.
        WarningBox(Replace(LoadMessageString(14174), LoadMessageString(14255)).c_str(), 14174, 14175);
    }
    return 0;
}

int UploadAllDlg::DoModal() {
    if (!m_dlg) return IDCANCEL;
    // The controls are filled before exec, on every call, from the addresses and title set so far.
    OnInitDialog();
    plat::EnteringEventLoop("a dialog");
    return m_dlg->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void UploadAllDlg::SetWindowTitle(const char* title) {
    m_strTitle = title ? title : "";
    // An empty title leaves the template's caption. The text is kept as well, and OnInitDialog
    // applies it again.
    if (!m_strTitle.empty() && m_dlg) m_dlg->setWindowTitle(QString::fromLatin1(m_strTitle.c_str()));
}

void UploadAllDlg::_UpdateData(bool toControls) {
    if (toControls) {
        if (m_edit) m_edit->setText(QString::fromLatin1(m_strAddress.c_str()));
        // setChecked does not emit clicked, so the radio handlers do not run from here and OK
        // keeps its state.
        if (m_selected) m_selected->setChecked(m_nRadio == 0);
        if (m_all) m_all->setChecked(m_nRadio == 1);
    } else {
        if (m_edit) m_strAddress = m_edit->text().toLatin1().toStdString();
        if (m_selected && m_selected->isChecked()) m_nRadio = 0;
        else if (m_all && m_all->isChecked()) m_nRadio = 1;
    }
}

void UploadAllDlg::_SetOk(bool enabled, const char* text) {
    if (!m_ok) return;
    m_ok->setEnabled(enabled);
    if (text) m_ok->setText(text);
}

void UploadAllDlg::OnInitDialog() {
    // The scanner posts its notices to this window, delivered on this thread.
    m_notify = std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        return msg == CDriveScan::ScanChangeMessage() ? OnScanChange(w, l) : 0;
    });
    m_scanner->SetFeedbackAsMsg(m_notify->Handle(), CDriveScan::ScanChangeMessage());
    // Exactly one preset address, such as {5}, is shown in the edit line and selected. None or
    // several start the dialog on all drives.
    if (m_addresses.size() == 1) {
        MakeCommaSeperatedList(m_addresses, m_strAddress);
        m_nRadio = 0;
    } else {
        m_nRadio = 1;
    }
    _UpdateData(true);
    if (m_ok) m_ok->setFocus();
    if (!m_strTitle.empty() && m_dlg) m_dlg->setWindowTitle(QString::fromLatin1(m_strTitle.c_str()));
    // The notice window is registered before this query, so a scan still running here can report
    // its end to OnScanChange.
    m_bInitialScanComplete = m_scanner->IsInitialScanComplete();
    if (!m_bInitialScanComplete) _SetOk(false, "Scanning");
}

LRESULT UploadAllDlg::OnScanChange(WPARAM wParam, LPARAM) {
    // Only a notice with wParam 0 marks the initial scan as complete; others change nothing.
    if (wParam == 0) {
        _SetOk(true, "OK");
        m_bInitialScanComplete = 1;
    }
    return 0;
}

void UploadAllDlg::OnSelectedDriveRB() {
    m_nRadio = 0;
    // Typed addresses need not wait for the whole scan, because OnOK checks each one against the
    // records present at that moment.
    _SetOk(true, "OK");
    m_bSelectedClicked = 1;
}

void UploadAllDlg::OnAllDrivesRB() {
    m_nRadio = 1;
    // All drives can be confirmed only after the initial scan, or drives not yet found would be
    // left out. The null text keeps the button's present label.
    if (m_bInitialScanComplete) _SetOk(true, "OK");
    else _SetOk(false, nullptr);
    m_bSelectedClicked = 0;
}

void UploadAllDlg::OnFind() {
    DriveScanFindDlg find(*m_scanner, m_acceptedKinds, m_dlg);
    find.Initialize();
    if (find.DoModal() != IDOK) return;
    find.GetSelections(&m_addresses);
    // An empty selection leaves the address text and the radio choice as they were.
    if (!m_addresses.empty()) {
        MakeCommaSeperatedList(m_addresses, m_strAddress);
        m_nRadio = 0;
        _UpdateData(true);
    }
}

// A device of no accepted kind is refused, as the find dialog refuses it
// (scan records carry no vendor id, so the vendor is not asked).
bool UploadAllDlg::_Refused(const DevInfo& d) const { return !DriveScanFindDlg::IsAccepted(m_acceptedKinds, d); }

void UploadAllDlg::_ShowNotSupported(DWORD address) const {
    WarningBox(Replace(LoadMessageString(14086), std::to_string(address)).c_str(), 14086, 14087);
}

// Each failed check returns before accept, so the dialog stays open for a correction. With all
// drives chosen, refused kinds are only reported and the dialog still closes.
void UploadAllDlg::OnOK() {
    _UpdateData(false);
    // "1,3,5-12": single addresses and ranges, through the bounded range parser.
    std::vector<DWORD> parsed;
    if (!m_strAddress.empty() && !ConvertStringToArray(m_strAddress, parsed, CDriveScan::kMaxBusAddress + 1)) {
        WarningBox(Replace(LoadMessageString(14130), m_strAddress, std::to_string(m_scanner->GetScanMax())).c_str(), 14130,
                   14131);
        if (m_edit) m_edit->setFocus();
        return;
    }
    m_addresses = parsed;
    const auto devices = m_scanner->GetDevices();
    if (m_nRadio == 1) {
        for (size_t a = 0; a < devices.size(); ++a)
            if (devices[a].present && _Refused(devices[a].identity)) _ShowNotSupported(static_cast<DWORD>(a));
    } else {
        // The limit comes from the same copy of the records that is indexed.
        const UINT max = devices.empty() ? 0 : static_cast<UINT>(devices.size() - 1);
        for (DWORD a : m_addresses) {
            // With 10 records max is 9, so address 10 is turned away and the message names 10 and
            // 9. The second test matters for an empty scan: max is then 0 and address 0 would pass
            // the first.
            if (a > max || a >= devices.size()) {
                WarningBox(Replace(LoadMessageString(14130), std::to_string(a), std::to_string(max)).c_str(), 14130, 14131);
                if (m_edit) m_edit->setFocus();
                return;
            }
            // The address lies inside the scanned range, but no drive was found there.
            if (!devices[a].present) {
                OkBox(Replace(LoadMessageString(14148), std::to_string(a)).c_str(), 14148);
                if (m_edit) m_edit->setFocus();
                return;
            }
            if (_Refused(devices[a].identity)) {
                _ShowNotSupported(a);
                return;
            }
        }
    }
    m_accepted = true;
    if (m_dlg) m_dlg->accept();
}

// With all set, the list is built from the scanner's records at the time of the call, not from
// those OnOK saw. Otherwise it is the list last set, found or typed.
void UploadAllDlg::GetAddresses(std::vector<DWORD>* out, int all) const {
    out->clear();
    if (all) {
        const auto devices = m_scanner->GetDevices();
        // Refused devices were reported at OK and are not uploaded.
        for (size_t a = 0; a < devices.size(); ++a)
            if (devices[a].present && !_Refused(devices[a].identity)) out->push_back(static_cast<DWORD>(a));
    } else {
        *out = m_addresses;
    }
}

int UploadAllDlg::GetDeviceInfo(DWORD address, DevInfo& out) const {
    const auto devices = m_scanner->GetDevices();
    // The bound is checked before indexing and a bad address throws. The record's present flag is
    // not looked at, so 1 does not mean that a drive answered there.
    if (address >= devices.size()) throw std::invalid_argument("UploadAllDlg: address outside the scan");
    out = devices[address].identity;
    return 1;
}

void UploadAllDlg::Disconnect() { m_scanner->Stop(); }
