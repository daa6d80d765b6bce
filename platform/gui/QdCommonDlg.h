// Base of the modal dialogs built from a template of a resource module: data
// exchange through DoDataExchange, OK that validates before it closes, and
// Cancel (the Cancel button, Escape and the close box alike).
//
// The dialog also has a message window (GetSafeHwnd): "Qd_FIND_HELP" sent to
// it, as SetHelpFile does, reaches FindHelp, where a dialog that knows its
// help file makes it the application's.
#pragma once
#include "platform/gui/dataexchange.h"
#include "platform/winmsg.h"
#include "platform/wintypes.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QWidget;

class QdCommonDlg {
public:
    // The template templateId of the resource module named module; without
    // it the dialog has no window and DoModal answers -1.
    QdCommonDlg(UINT templateId, QWidget* parent, const std::string& module);
    virtual ~QdCommonDlg();
    QdCommonDlg(const QdCommonDlg&) = delete;
    QdCommonDlg& operator=(const QdCommonDlg&) = delete;

    // IDOK or IDCANCEL; -1 when the template cannot be loaded.
    int DoModal();
    // Exchanges the members with the controls; FALSE when a check failed
    // (the user has been told, the dialog stays open).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int result);

    virtual void OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // "Qd_FIND_HELP" (wParam: help id). Nonzero when the dialog has set the
    // help file; the base answers 0, so the request goes on to the parent.
    virtual LRESULT FindHelp(WPARAM helpId, LPARAM);

    QDialog* Window() const { return m_dlg; }
    UINT TemplateId() const { return m_templateId; }
    HWND GetSafeHwnd() const;

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // Messages of the dialog's window other than "Qd_FIND_HELP"; 0 by default.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Makes a push button of the template run action in place of its default.
    void HookButton(int id, std::function<void()> action);

private:
    UINT m_templateId;
    QPointer<QDialog> m_dlg;
    std::unique_ptr<plat::FunctionWindow> m_msgWnd;
    int m_result = IDCANCEL;
    bool m_ending = false;  // EndDialog is closing the window
};
