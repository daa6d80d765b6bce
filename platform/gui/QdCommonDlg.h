// Base of the modal dialogs built from a template of a resource module: data
// exchange through DoDataExchange, OK that validates before it closes, and
// Cancel (the Cancel button, Escape and the close box alike).
//
// The dialog also has a message window (GetSafeHwnd): "Qd_FIND_HELP" sent to
// it, as SetHelpFile does, reaches FindHelp, where a dialog that knows its
// help file makes it the application's. F1 in the dialog asks the program's
// help for the dialog's topic (OnCommandHelp); the context help's hit test
// (WM_HELPHITTEST) answers the topic of the control under the point.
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
class QPoint;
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
    // F1 (WM_COMMANDHELP): the windows of the dialog name the help file
    // (SetHelpFile), then the program's help shows the dialog's topic.
    virtual LRESULT OnCommandHelp(WPARAM, LPARAM);
    // The help id of control controlId when screenPoint lies on it (a
    // control's own "helpId", else kHelpIdControlBase + its id); 0 when the
    // dialog has no such visible control or the point is elsewhere.
    virtual DWORD GetHelpForDialogControl(UINT controlId, const QPoint& screenPoint);
    // The help id of what lies at screenPoint: its control's, else the
    // dialog's own topic (kHelpIdDialogBase + the template id).
    DWORD HelpHitTest(const QPoint& screenPoint);

    // The topics of dialogs and of controls are numbered from these bases.
    static constexpr DWORD kHelpIdDialogBase = 0x20000;
    static constexpr DWORD kHelpIdControlBase = 0x50000;

    // What the program's help does with a dialog's template id (the topic
    // is kHelpIdDialogBase + the id); the program installs the help viewer.
    using HelpHandler = std::function<void(UINT templateId)>;
    static void SetHelpHandler(HelpHandler handler);
    // Asks the installed handler (if any) for the topic of templateId.
    static void CallHelpHandler(UINT templateId);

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
