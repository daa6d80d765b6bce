/*
 * Supplies the parts shared by dialogs that change a device setting: the registry id, chosen by
 * device category, and the window layout around a control the caller provides.
 */
#include "zentar/DeviceSettingDlg.h"

#include "corelib/IRegistry.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace devsetting {

bool IsRegisterMapped(IRegistry* registry) {
    // A missing registry leaves the category at 1, which counts as not register-mapped.
    int category = 1;
    if (registry) registry->GetRegistryCategory(category);
    return category >= 3 && category <= 5;
}

void SettingId(IRegistry* registry, RegistryIdType item, RegistryIdType out[3]) {
    // In category 4, item 0x10 becomes {0x50A9, 0x10, 0}; in category 1 it becomes {0x500D, 0x10,
    // 0}.
    out[0] = IsRegisterMapped(registry) ? 0x50A9 : 0x500D;
    out[1] = item;
    out[2] = 0;
}

QDialogButtonBox* LayOut(QDialog* dlg, const char* title, const char* prompt, QWidget* control, const char* setting) {
    dlg->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(new QLabel(prompt, dlg));
    // The layout makes dlg the parent of the control, so dlg then deletes it.
    layout->addWidget(control);
    auto* note = new QLabel(QString("When you exit this dialog, the device will be programmed with the new %1 and the view "
                                    "will be automatically disconnected.")
                                .arg(setting),
                            dlg);
    note->setWordWrap(true);
    note->setMinimumWidth(360);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dlg);
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    // OK and Help are not connected here; the caller does that on the returned box.
    return buttons;
}

}  // namespace devsetting
