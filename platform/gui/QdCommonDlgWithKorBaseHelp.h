// Base of modal dialogs built from a template of a resource module, with a
// Help button (id 57670): data exchange through DoDataExchange, OK that
// validates before it closes, Cancel, and help by the template's id.
#pragma once
#include "platform/gui/dataexchange.h"
#include "platform/wintypes.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

class QDialog;
class QWidget;

class QdCommonDlgWithKorBaseHelp {
public:
    enum { ID_HELP = 57670 };

    QdCommonDlgWithKorBaseHelp(UINT templateId, QWidget* parent, const std::string& module);
    virtual ~QdCommonDlgWithKorBaseHelp();
    QdCommonDlgWithKorBaseHelp(const QdCommonDlgWithKorBaseHelp&) = delete;
    QdCommonDlgWithKorBaseHelp& operator=(const QdCommonDlgWithKorBaseHelp&) = delete;

    // IDOK or IDCANCEL; -1 when the template cannot be loaded.
    int DoModal();
    // Exchanges the members with the controls; FALSE when a check failed
    // (the user has been told, the dialog stays open).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

    virtual void OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnHelp();

    QDialog* Window() const { return m_dlg; }
    UINT TemplateId() const { return m_templateId; }

    // What Help does with a help id; the program installs the help viewer.
    using HelpHandler = std::function<void(UINT helpId)>;
    static void SetHelpHandler(HelpHandler handler);

protected:
    virtual void DoDataExchange(CDataExchange*) {}

private:
    UINT m_templateId;
    QPointer<QDialog> m_dlg;
    int m_result = IDCANCEL;
};
