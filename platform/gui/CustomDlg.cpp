#include "platform/gui/CustomDlg.h"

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

CustomDlg::CustomDlg(QWidget* parent) { _Build(parent); }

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
    const char* texts[4] = {"Create a new motor entry named:", "Overwrite the existing motor entry",
                            "Use the existing motor entry", "Do not use the motor files"};
    for (int i = 0; i < 4; ++i) {
        m_options[i] = new QRadioButton(QString::fromLatin1(texts[i]), m_dlg);
        layout->addWidget(m_options[i]);
        if (i == 0) {
            m_name = new QLineEdit(m_dlg);
            layout->addWidget(m_name);
        }
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_dlg);
    layout->addWidget(buttons);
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
    int option = std::clamp(m_nOption, 0, 3);
    if (!m_options[option]->isEnabled()) option = kCreateNew;
    m_options[option]->setChecked(true);
}

int CustomDlg::DoModal() {
    m_result = IDCANCEL;
    _Show();
    m_dlg->exec();
    return m_result;
}

void CustomDlg::OnOK() {
    int option = kCreateNew;
    for (int i = 0; i < 4; ++i)
        if (m_options[i]->isChecked()) option = i;
    if (option == kCreateNew) {
        std::string name = plat::FromQString(m_name->text().trimmed());
        bool taken = std::find(m_motorNames.begin(), m_motorNames.end(), name) != m_motorNames.end();
        if (name.empty() || taken) {
            plat::MessageBox(name.empty() ? "Enter a name for the new motor entry."
                                          : "A motor with this name exists already. Enter another name.",
                             {}, MB_OK | MB_ICONWARNING);
            m_name->setFocus();
            return;
        }
        m_strMotorName = name;
    }
    m_nOption = option;
    m_result = IDOK;
    m_dlg->accept();
}
