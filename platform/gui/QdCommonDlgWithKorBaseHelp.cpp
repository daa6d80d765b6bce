#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include "platform/gui/dlgcommon.h"

#include <mutex>

namespace {

std::mutex g_helpLock;
QdCommonDlgWithKorBaseHelp::HelpHandler g_help;

}  // namespace

void QdCommonDlgWithKorBaseHelp::SetHelpHandler(HelpHandler handler) {
    std::lock_guard<std::mutex> guard(g_helpLock);
    g_help = std::move(handler);
}

QdCommonDlgWithKorBaseHelp::QdCommonDlgWithKorBaseHelp(UINT templateId, QWidget* parent, const std::string& module)
    : QdCommonDlg(templateId, parent, module) {
    HookButton(ID_HELP, [this] { OnHelp(); });
}

void QdCommonDlgWithKorBaseHelp::OnHelp() {
    SetHelpFile(Window());
    CallHelpHandler(TemplateId());
}

void QdCommonDlgWithKorBaseHelp::CallHelpHandler(UINT helpId) {
    HelpHandler help;
    {
        std::lock_guard<std::mutex> guard(g_helpLock);
        help = g_help;
    }
    if (help) help(helpId);
}
