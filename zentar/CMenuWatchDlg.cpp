/*
 * Reads and writes a single drive parameter, typed as menu.parameter, through the RkMenu registry
 * items. OnRead and OnWrite share one path: Take copies the fields, Select writes MenuID and
 * ParamID, TakeDriveDecimals fetches the scaling, then Value is accessed and ShowStatus reports
 * the drive's answer. Device access goes through ReadItem and WriteItem, which refuse once
 * m_closing is set. Close ends the object's life, at once or through m_deleteWhenIdle, so the
 * object must have been created with new.
 */
#include "zentar/CMenuWatchDlg.h"

#include "commhub/CDefaults.h"
#include "corelib/IRegistry.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/gui/msgbox.h"
#include "trace/MessageBoxes.h"
#include "trace/Utils.h"
#include "zentar/RoutedCloseDialog.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void Warn(const std::string& text) { plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING); }

// Digits only, leading zeros allowed; above 99 (however long) is out of range.
bool Number(const std::string& digits, int& value) {
    // "007" gives 7, and an empty or all-zero string gives 0. "0100" still has three digits after
    // its leading zeros and is refused; testing the length first also keeps atoi from overflowing.
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        value = 0;
        return true;
    }
    if (digits.size() - first > 2) return false;
    value = std::atoi(digits.c_str() + first);
    return true;
}

}  // namespace

CMenuWatchDlg::CMenuWatchDlg(IRegistry* registry, QWidget* parent, ZentarBaseDoc* owner)
    : m_registry(registry), m_owner(owner) {
    // Starts from the parameter that Close saved last time.
    m_menuParameter = CDefaults().GetMenuWatchID();
    m_dlg = new RoutedCloseDialog(parent, [this] { Handle([this] { Close(); }); });
    m_dlg->setWindowTitle("Drive Menu Watch Window");
    auto* layout = new QVBoxLayout(m_dlg);
    auto* form = new QFormLayout;
    m_menuEdit = new QLineEdit(m_dlg);
    m_menuEdit->setObjectName(QString::number(IDC_MENU_PARAMETER));
    m_dataEdit = new QLineEdit(m_dlg);
    m_dataEdit->setObjectName(QString::number(IDC_DATA));
    form->addRow("Menu.Parameter:", m_menuEdit);
    form->addRow("Parameter Data:", m_dataEdit);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_read = new QPushButton("&Read", m_dlg);
    m_read->setObjectName(QString::number(IDC_READ));
    m_read->setDefault(true);
    m_write = new QPushButton("&Write", m_dlg);
    m_write->setObjectName(QString::number(IDC_WRITE));
    auto* exit = new QPushButton("Exit", m_dlg);
    exit->setObjectName("2");
    auto* help = new QPushButton("&Help", m_dlg);
    help->setObjectName("57670");
    for (QPushButton* b : {m_read, m_write, exit, help}) buttons->addWidget(b);
    layout->addLayout(buttons);
    QObject::connect(m_read, &QPushButton::clicked, m_dlg, [this] { Handle([this] { OnRead(); }); });
    QObject::connect(m_write, &QPushButton::clicked, m_dlg, [this] { Handle([this] { OnWrite(); }); });
    QObject::connect(exit, &QPushButton::clicked, m_dlg, [this] { Handle([this] { Close(); }); });
    QObject::connect(help, &QPushButton::clicked, m_dlg, [] {
        SetHelpFileToString(LoadMessageString(14537));
        QdCommonDlgWithKorBaseHelp::CallHelpHandler(kTemplate);
    });
    Put();
    Buttons(true);
    m_dlg->show();
}

CMenuWatchDlg::~CMenuWatchDlg() {
    // Deferred to the event loop, since the destructor can run inside a signal from one of the
    // dialog's own buttons.
    if (m_dlg) m_dlg->deleteLater();
}

std::string CMenuWatchDlg::GetMenuParameter() const { return m_menuEdit->text().toStdString(); }
std::string CMenuWatchDlg::GetData() const { return m_dataEdit->text().toStdString(); }

void CMenuWatchDlg::Take() {
    m_menuParameter = GetMenuParameter();
    m_data = GetData();
}

void CMenuWatchDlg::Put() {
    m_menuEdit->setText(QString::fromStdString(m_menuParameter));
    m_dataEdit->setText(QString::fromStdString(m_data));
}

void CMenuWatchDlg::Buttons(bool enabled) {
    m_read->setEnabled(enabled);
    m_write->setEnabled(enabled);
}

// "12.34" gives 12 and 34, and ".5" gives 0 and 5. "12" is taken as parameter 12 of menu 0 but
// returns FALSE for the lacking period. Bad characters or a second period return early and leave
// menu and parameter unchanged; a half out of range is set to 0.
BOOL CMenuWatchDlg::Parse(const std::string& text, short& menu, short& parameter, std::string& warnings) {
    warnings.clear();
    const size_t period = text.find('.');
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        (period != std::string::npos && text.find('.', period + 1) != std::string::npos)) {
        warnings = "Only numbers with a period are accepted for Menu.Parameter:";
        return FALSE;
    }
    if (period == std::string::npos) warnings = "Must have a period between menu Id and parameter Id for Menu.Parameter:";
    const std::string left = period == std::string::npos ? std::string() : text.substr(0, period);
    const std::string right = period == std::string::npos ? text : text.substr(period + 1);
    int m = 0, p = 0;
    const bool menuOk = Number(left, m);
    const bool parameterOk = Number(right, p);
    const auto add = [&](const char* line) { warnings += (warnings.empty() ? "" : "\n") + std::string(line); };
    if (!menuOk) add("Range for Menu in Menu.Parameter: is 0 to 99");
    if (!parameterOk) add("Range for Parameter in Menu.Parameter: is 0 to 99");
    menu = static_cast<short>(menuOk ? m : 0);
    parameter = static_cast<short>(parameterOk ? p : 0);
    return warnings.empty();
}

std::string CMenuWatchDlg::ErrorText(int status) {
    switch (status) {
        case 0: return {};
        case 41: return "Parameter does not exist";
        case 42: return "Parameter read only";
        case 43: return "Parameter write only";
        case 44: return "Parameter value over Range";
        case 73: return "Fast parameter initialization failure";
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Unexpected error code: %d", status);
            return text;
        }
    }
}

// Raw 1234 with 2 decimals becomes "12.34". The first snprintf only measures, so the buffer fits
// whatever the number of decimals.
std::string CMenuWatchDlg::Scaled(long raw, int decimals) {
    double value = static_cast<double>(raw);
    for (int i = 0; i < decimals; ++i) value /= 10;
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::vector<char> text(static_cast<size_t>(size > 0 ? size : 0) + 1);
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

// The reverse of Scaled: "12.34" with 2 decimals gives 1234. Trailing blanks are allowed, other
// trailing text is not, and raw is written only on success.
BOOL CMenuWatchDlg::Raw(const std::string& text, int decimals, long& raw) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(start, &end);
    if (end == start || errno == ERANGE || !std::isfinite(value)) return FALSE;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return FALSE;
    for (int i = 0; i < decimals; ++i) value *= 10;
    // The cast below cuts towards zero, so half a unit is added away from zero first: 12.6 becomes
    // 13.1 and then 13, -12.6 becomes -13.
    value = value < 0 ? value - 0.5 : value + 0.5;
    // The limits allow for the added half: 2147483647 arrives as 2147483647.5 and passes,
    // 2147483648 arrives as 2147483648.5 and is refused. This must come before the cast, which is
    // undefined for values that do not fit.
    if (!(value > static_cast<double>(INT32_MIN) - 1) || !(value < static_cast<double>(INT32_MAX) + 1)) return FALSE;
    raw = static_cast<long>(value);
    return TRUE;
}

bool CMenuWatchDlg::ReadItem(RegistryIdType item, const char* name, long& value) {
    if (m_closing) return false;  // closed during an earlier access: the drive is left alone
    RegistryIdType at[5] = {RID_RkMenu, item, 0, 0, 0};
    TqlVariant v;
    if (!m_registry || m_registry->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(0), 0) != S_OK) {
        Warn(std::string("Internal Error: Failed to read RkMenu.") + name + ".");
        return false;
    }
    // The caller's current value is the fallback, and a failed read leaves it alone too.
    value = static_cast<long>(IntOr(v, value));
    return true;
}

bool CMenuWatchDlg::WriteItem(RegistryIdType item, const char* name, const TqlVariant& value) {
    if (m_closing) return false;
    RegistryIdType at[5] = {RID_RkMenu, item, 0, 0, 0};
    TqlVariant v = value;
    if (!m_registry || m_registry->WriteDirect(at, v, 1) != S_OK) {
        Warn(std::string("Internal Error: Failed to write RkMenu.") + name + ".");
        return false;
    }
    return true;
}

// Both ids must be written before Value is accessed, because they choose the parameter it stands
// for. If MenuID fails, ParamID is not written.
bool CMenuWatchDlg::Select() {
    std::string warnings;
    if (!Parse(m_menuParameter, m_menu, m_parameter, warnings)) {
        Warn(warnings);
        return false;
    }
    return WriteItem(RID_MenuID, "MenuID", TqlVariant(static_cast<unsigned short>(m_menu))) &&
           WriteItem(RID_ParamID, "ParamID", TqlVariant(static_cast<unsigned short>(m_parameter)));
}

// False only if the drive's decimals could not be read, in which case m_decimals keeps its earlier
// value. A failed write of Decimal warns but does not change the result.
bool CMenuWatchDlg::TakeDriveDecimals() {
    long decimals = m_driveDecimals;
    if (!ReadItem(RID_DriveDecimal, "DriveDecimal", decimals)) return false;
    m_driveDecimals = static_cast<WORD>(decimals);
    m_decimals = m_driveDecimals;
    WriteItem(RID_Decimal, "Decimal", TqlVariant(static_cast<unsigned short>(m_decimals)));
    return true;
}

void CMenuWatchDlg::ShowStatus() {
    long status = 0;
    // An unreadable status counts as 0; ReadItem has already warned about it.
    if (!ReadItem(RID_ErrorStatus, "ErrorStatus", status)) status = 0;
    m_status = static_cast<WORD>(status);
    if (m_status != 0) Warn("Error Accessing Rk Drive Menu.Parameter. " + ErrorText(m_status));
}

void CMenuWatchDlg::OnRead() {
    Buttons(false);
    Take();
    if (Select()) {
        ReadItem(RID_Value, "Value", m_raw);
        TakeDriveDecimals();
        // This second read, made after the decimals are set, supplies the value shown and decides
        // whether the field is filled.
        const bool read = ReadItem(RID_Value, "Value", m_raw);
        m_value = static_cast<double>(m_raw);
        for (int i = 0; i < m_decimals; ++i) m_value /= 10;
        m_data = Scaled(m_raw, m_decimals);
        ShowStatus();
        // A value the drive did not give for this parameter (the read
        // failed, or the drive refused the access) is not shown as its
        // value: the field is left empty.
        if (!read || m_status != 0) m_data.clear();
        Put();
    }
    Buttons(true);
}

void CMenuWatchDlg::OnWrite() {
    Buttons(false);
    Take();
    long checked = 0;
    // Checked without decimals first, so that text which is no number never reaches the drive. The
    // scaled check below is still needed: 30000000 passes here, but with 2 decimals it becomes
    // 3000000000 and is out of range.
    if (!Raw(m_data, 0, checked)) {
        Warn("Parameter Data: must be a number.");
        Buttons(true);
        return;
    }
    if (Select()) {
        ReadItem(RID_Value, "Value", m_raw);
        // Without the drive's decimal places the value would be scaled wrongly.
        if (TakeDriveDecimals()) {
            long raw = 0;
            if (!Raw(m_data, m_decimals, raw)) {
                Warn("Parameter Data: is out of range for the drive parameter.");
            } else {
                m_raw = raw;
                WriteItem(RID_Value, "Value", TqlVariant(static_cast<int>(raw)));
                ShowStatus();
            }
        }
    }
    Buttons(true);
}

void CMenuWatchDlg::Close() {
    if (m_closing) return;
    // Set before the rest, so that a second call returns at once and a handler still under way
    // makes no more device accesses.
    m_closing = true;
    Take();
    // Saved as typed, without going through Parse.
    CDefaults().SetMenuWatchID(m_menuParameter);
    if (m_owner) m_owner->OnCmdMsg(ZentarBaseDoc::ID_UNHOOK_RKMENU_WATCH_DLG, nullptr);
    if (m_dlg) m_dlg->hide();
    // While a handler is counted the object has to survive it, so only the flag is set. Otherwise
    // it is deleted here, and nothing may touch a member afterwards.
    if (m_handlers > 0)
        m_deleteWhenIdle = true;
    else
        delete this;
}
