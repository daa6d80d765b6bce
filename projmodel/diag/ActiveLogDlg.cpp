/*
 * Polls one registry text and mirrors it into a list box until the text goes blank, a read fails
 * or the online status reads 0. Both dialogs share the base class and differ in the text and reset
 * addresses they pass, in what happens when the project goes offline, and in their help file.
 * OnInitDialog shows the text once and arms the timer; from then on each OnTimer checks the online
 * status first, rereads the text through ShowText and rearms itself.
 */
#include "projmodel/diag/ActiveLogDlg.h"
#include "platform/trim.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/VariantNumber.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"

#include <QDialog>
#include <QListWidget>
#include <QTimer>

namespace {

constexpr UINT kPollTimer = 1001;
constexpr int kList = 44152;
// The dialogs keep bare pointers to these arrays, so they must stay in static storage.
constexpr RegistryIdType kFaultText[5] = {0x5019, 0x209B, 0, 0, 0};
constexpr RegistryIdType kFaultResetItem[5] = {0x5019, 0x2078, 0, 0, 0};
constexpr RegistryIdType kErrorText[5] = {0x5068, 0x209B, 0, 0, 0};
constexpr RegistryIdType kErrorResetItem[5] = {0x5068, 0x2078, 0, 0, 0};
constexpr RegistryIdType kOnlineStatus[5] = {0x5023, 0x2150, 0, 0, 0};

}  // namespace

ActiveLogDlg::ActiveLogDlg(UINT templateId, IRegistry* registry, QWidget* parent, const RegistryIdType* text,
                           const RegistryIdType* reset, bool resetOnOffline)
    : QdCommonDlg(templateId, parent, "Kor3RZ"), m_pRegistry(registry), m_text(text), m_reset(reset),
      m_resetOnOffline(resetOnOffline) {
    if (m_pRegistry) m_pRegistry->AddRef();
}

ActiveLogDlg::~ActiveLogDlg() {
    // The timer's callback captures this and uses the registry, so it goes before the reference
    // taken in the constructor is given back.
    m_timer.reset();
    if (m_pRegistry) m_pRegistry->Release();
}

FaultsDlg::FaultsDlg(IRegistry* registry, QWidget* parent)
    : ActiveLogDlg(IDD, registry, parent, kFaultText, kFaultResetItem, true) {}

ErrorDlg::ErrorDlg(IRegistry* registry, QWidget* parent)
    : ActiveLogDlg(IDD, registry, parent, kErrorText, kErrorResetItem, false) {}

LRESULT FaultsDlg::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string name;
        m_pRegistry->SetHelpFile(name);
    }
    return 1;
}

LRESULT ErrorDlg::FindHelp(WPARAM, LPARAM) {
    SetHelpFileToString(LoadMessageString(kHelpFileName));
    return 1;
}

bool ActiveLogDlg::ReadText(std::string& text) {
    TqlVariant v;
    if (!m_pRegistry || FAILED(m_pRegistry->GetAttribute(m_text, ATTR_cvxValue, v))) return false;
    text = v.GetText();
    return true;
}

// A failed read ends the dialog with IDCANCEL, a blank text with IDOK. After false the caller must
// not start the timer.
bool ActiveLogDlg::ShowText() {
    std::string text;
    if (!ReadText(text)) {
        EndDialog(IDCANCEL);
        return false;
    }
    if (plat::TrimRight(text, plat::kBlanksAndLineEnds).empty()) {
        EndDialog(IDOK);  // the fault or error has cleared
        return false;
    }
    _SetText(text);
    return true;
}

void ActiveLogDlg::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    if (!m_pRegistry) return;
    if (!ShowText()) return;
    m_showing = true;
    m_timer = std::make_unique<QTimer>();
    // Single shot: OnTimer starts the next second only after a successful showing, so polls cannot
    // pile up and none follows an ended dialog.
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimer(kPollTimer); });
    m_timer->start(1000);
}

// Splits at runs of line ends, so blank lines between texts vanish: in "A\r\n\r\nB" the run starts
// at 1, the next line at 5, and the lines are "A" and "B".
void ActiveLogDlg::_SetText(std::string text) {
    text = plat::TrimRight(std::move(text), plat::kBlanksAndLineEnds);
    // An unchanged text leaves the list alone, which keeps the user's selection and scroll
    // position across polls.
    if (text == m_last) return;
    m_lines.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t run = text.find_first_of("\r\n", start);
        if (run == std::string::npos) {
            if (start < text.size()) m_lines.push_back(text.substr(start));
            break;
        }
        m_lines.push_back(text.substr(start, run - start));
        start = text.find_first_not_of("\r\n", run);
        if (start == std::string::npos) break;
    }
    m_last = text;
    if (auto* list = Window() ? qobject_cast<QListWidget*>(plat::FindControl(Window(), kList)) : nullptr) {
        list->clear();
        for (const std::string& line : m_lines) list->addItem(QString::fromLocal8Bit(line.c_str()));
    }
}

void ActiveLogDlg::OnTimer(UINT id) {
    if (id != kPollTimer) return;
    if (!m_pRegistry) {
        EndDialog(IDCANCEL);
        return;
    }
    TqlVariant online;
    if (FAILED(m_pRegistry->GetAttribute(kOnlineStatus, ATTR_cvxValue, online))) {
        EndDialog(IDCANCEL);
        return;
    }
    const long on = diag::ToLong(online);
    if (on == 0) {
        if (m_resetOnOffline) {
            TqlVariant zero(0L);
            m_pRegistry->WriteDirect(m_reset, zero, 1);  // offline: the write may well not arrive
        }
        EndDialog(IDOK);
        return;
    }
    if (ShowText() && m_timer) m_timer->start(1000);
}

// The base OnOK, which ends the dialog, is reached only once the write of 1 has succeeded.
void ActiveLogDlg::OnOK() {
    TqlVariant one(1L);
    if (!m_pRegistry || FAILED(m_pRegistry->WriteDirect(m_reset, one, 1))) {
        // The device did not take the reset: the fault stays, and so does the dialog.
        plat::MessageBox("The drive did not take the reset. The fault is still active.", {}, MB_OK | MB_ICONWARNING);
        return;
    }
    QdCommonDlg::OnOK();
}
