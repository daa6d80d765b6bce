// The common dialog base with a Help button (id 57670): Help first lets the
// dialog's windows name the help file (SetHelpFile), then asks the program's
// help handler for the topic of the template's id.
#pragma once
#include "platform/gui/QdCommonDlg.h"

#include <functional>
#include <string>

class QWidget;

class QdCommonDlgWithKorBaseHelp : public QdCommonDlg {
public:
    enum { ID_HELP = 57670 };

    QdCommonDlgWithKorBaseHelp(UINT templateId, QWidget* parent, const std::string& module);

    virtual void OnHelp();
};
