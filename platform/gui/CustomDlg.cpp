/*
 * Asks how to keep a motor that differs from its entry in the motor files, either in a Qt dialog
 * or through the installed message-box answerer. DoModal picks the way; both start from the public
 * members and write the choice back to m_nOption and, for a new entry, m_strMotorName. Both also
 * put the name through _Refusal, so the same rule holds with and without a window. The option
 * numbers index kOptionTexts, m_options and the request's options alike, so their order must stay
 * in step with the Option enum.
 */
#include "platform/gui/CustomDlg.h"

#include "platform/eventloop.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const char* const kOptionTexts[4] = {"Create a new motor entry named:", "Overwrite the existing motor entry",
                                     "Use the existing motor entry", "Do not use the motor files"};
}

CustomDlg::CustomDlg(QWidget* parent) : m_parent(parent) {}

const char* CustomDlg::OptionText(int option) { return (option >= 0 && option < 4) ? kOptionTexts[option] : ""; }

// The QPointer is null if the parent has already deleted the dialog, and deleting null does
// nothing.
CustomDlg::~CustomDlg() { delete m_dlg.data(); }

void CustomDlg::_Build(QWidget* parent) {
    m_dlg = new QDialog(parent);
    m_dlg->setWindowTitle(QStringLiteral("Motor"));
    auto* layout = new QVBoxLayout(m_dlg);
    auto* message = new QLabel(m_dlg);
    message->setObjectName("message");
    message->setWordWrap(true);
    auto* warning = new QLabel(m_dlg);
    warning->setObjectName("warning");
    warning->setWordWrap(true);
    m_list = new QListWidget(m_dlg);
    layout->addWidget(message);
    layout->addWidget(m_list);
    layout->addWidget(warning);
    for (int i = 0; i < 4; ++i) {
        // Radio buttons under one parent exclude each other, so no button group is needed.
        m_options[i] = new QRadioButton(QString::fromLatin1(kOptionTexts[i]), m_dlg);
        layout->addWidget(m_options[i]);
        if (i == 0) {
            m_name = new QLineEdit(m_dlg);
            layout->addWidget(m_name);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dlg);
    layout->addWidget(buttons);
    // OK goes through OnOK and not straight to accept, so a refused name leaves the dialog open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, m_dlg, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, m_dlg, [this] { m_dlg->reject(); });
}

void CustomDlg::_Show() {
    m_dlg->findChild<QLabel*>("message")->setText(plat::ToQString(m_strMessage));
    m_dlg->findChild<QLabel*>("warning")->setText(plat::ToQString(m_strWarning));
    m_list->clear();
    for (const auto& d : m_differences) m_list->addItem(plat::ToQString(d));
    m_name->setText(plat::ToQString(m_strMotorName));
    m_options[kOverwrite]->setEnabled(m_bAllowOverwrite != 0);
    m_options[kUseExisting]->setEnabled(m_bAllowUseExisting != 0);
    // The -1 left by a cancelled run becomes 0, a new entry.
    int option = std::clamp(m_nOption, 0, 3);
    // A preset that is not allowed falls back to the new entry, which is never disabled: option 1
    // with m_bAllowOverwrite FALSE checks button 0.
    if (!m_options[option]->isEnabled()) option = kCreateNew;
    m_options[option]->setChecked(true);
}

int CustomDlg::DoModal() {
    plat::EnteringEventLoop("a dialog");
    // Only OnOK changes this in the dialog, so closing it in any other way counts as Cancel.
    m_result = IDCANCEL;
    if (plat::HasMessageBoxAnswerer()) {
        m_result = _Ask();
    } else {
        // Built once and used again; _Show refills it from the members on each run.
        if (!m_dlg) _Build(m_parent);
        _Show();
        m_dlg->exec();
    }
    if (m_result != IDOK) m_nOption = -1;
    return m_result;
}

int CustomDlg::_Ask() {
    plat::MessageBoxRequest request;
    request.text = m_strMessage + "\n\n" + m_strWarning;
    for (const auto& d : m_differences) request.text += "\n" + d;
    request.caption = "Motor";
    request.type = MB_OKCANCEL;
    for (int i = 0; i < 4; ++i) {
        const bool offered = (i != kOverwrite || m_bAllowOverwrite) && (i != kUseExisting || m_bAllowUseExisting);
        // An option not offered keeps its place as an empty text, so the numbers of the others do
        // not shift.
        request.options.push_back(offered ? kOptionTexts[i] : "");
    }
    int option = std::clamp(m_nOption, 0, 3);
    std::string name = m_strMotorName;
    request.option = &option;
    request.edit = &name;
    // Picking an option whose text is empty counts as Cancel, as does a number outside 0 to 3.
    if (plat::MessageBox(request) != IDOK || option < 0 || option > 3 || request.options[option].empty())
        return IDCANCEL;
    // Trimmed as the edit field's text is.
    const size_t first = name.find_first_not_of(' '), last = name.find_last_not_of(' ');
    // A name of spaces alone becomes empty. In " M1 " first is 1 and last is 2, so substr(1, 2)
    // gives "M1".
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    // There is no window in which to correct the name, so a refusal ends as Cancel.
    if (!_Refusal(option, name).empty()) return IDCANCEL;
    if (option == kCreateNew) m_strMotorName = name;
    m_nOption = option;
    return IDOK;
}

std::string CustomDlg::_Refusal(int option, const std::string& name) const {
    if (option != kCreateNew) return {};
    if (name.empty()) return "Enter a name for the new motor entry.";
    // The comparison is exact, upper and lower case included.
    if (std::find(m_motorNames.begin(), m_motorNames.end(), name) != m_motorNames.end())
        return "A motor with this name exists already. Enter another name.";
    return {};
}

void CustomDlg::OnOK() {
    int option = kCreateNew;
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked()) option = i;
    if (option == kCreateNew) {
        std::string name = plat::FromQString(m_name->text().trimmed());
        const std::string refusal = _Refusal(option, name);
        if (!refusal.empty()) {
            plat::MessageBox(refusal, {}, MB_OK | MB_ICONWARNING);
            m_name->setFocus();
            return;
        }
        // Written only for a new entry; the other options leave the project motor's name as it
        // came in.
        m_strMotorName = name;
    }
    m_nOption = option;
    m_result = IDOK;
    m_dlg->accept();
}
