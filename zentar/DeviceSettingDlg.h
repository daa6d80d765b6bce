// What the dialogs that change a communication setting of the connected
// device (its Modbus address, its baud rate) have in common: where the
// setting lives in the registry and the window around the one control that
// picks the new value.
#pragma once
#include "corelib/RegistryEnums.h"

class IRegistry;
class QDialog;
class QDialogButtonBox;
class QWidget;

namespace devsetting {

// True for the register-mapped families (registry categories 3 to 5).
bool IsRegisterMapped(IRegistry* registry);

// The registry id of a setting of the Modbus group: the register-mapped
// families keep it in Setup, the registry-protocol ones in Modbus.
void SettingId(IRegistry* registry, RegistryIdType item, RegistryIdType out[3]);

// Lays out `dlg`: its title, the prompt, the control, the note that the
// device is programmed and the view disconnected on leaving, and the
// OK/Cancel/Help buttons (returned; Cancel already rejects the dialog).
QDialogButtonBox* LayOut(QDialog* dlg, const char* title, const char* prompt, QWidget* control, const char* setting);

}  // namespace devsetting
