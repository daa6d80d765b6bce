/*
 * Hooks the Help button after the base constructor has built the dialog; a click runs the virtual
 * OnHelp, so overrides take effect.
 */
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include "platform/gui/dlgcommon.h"

QdCommonDlgWithKorBaseHelp::QdCommonDlgWithKorBaseHelp(UINT templateId, QWidget* parent, const std::string& module)
    : QdCommonDlg(templateId, parent, module) {
    HookButton(ID_HELP, [this] { OnHelp(); });
}

void QdCommonDlgWithKorBaseHelp::OnHelp() {
    SetHelpFile(Window());
    CallHelpHandler(TemplateId());
}
