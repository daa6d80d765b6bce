// A modeless, resizable tool window that shows one page in a soft view
// outside the main page area. It remembers its rectangle (derived dialogs
// keep it in the INI file), gives context help for its page, and leaves
// closing to its owner: the close button only asks the owner window.
#pragma once
#include "viewkit/CSoftView.h"

#include <QDialog>

#include <memory>

class IRegistry;

class tqlSoftViewDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kViewId = 101;

    tqlSoftViewDialog(UINT pageDialogId, QWidget* parent = nullptr);
    ~tqlSoftViewDialog() override;

    void SetIRegistry(IRegistry* registry) { m_registry = registry; }
    void SetComParameters(CBaseUAppContainer* container) { m_container = container; }
    // Keeps the owner's window (which receives the close request) and the
    // page's module; derived dialogs create their window here.
    virtual BOOL CreateMe(HWND owner, HINSTANCE module);
    // Creates the soft view (the dialog's initialisation).
    BOOL OnInitDialog();
    // Shows the page for another context value; FALSE before initialisation.
    virtual BOOL ChangeDialog(UINT context);
    virtual int SubRoutineFirstChangeMapping(IViewkit*) { return 0; }
    virtual BOOL Display() { return TRUE; }
    void CleanUp();
    BOOL Close();
    // Context help: the page's id + 0x20000.
    DWORD OnCommandHelp();

    void GetPositionInINI(const std::string& section, const QRect& def, QRect& out) const;
    void SavePositionInINI(const std::string& section, const QRect& rect) const;

    CSoftView* View() const { return m_view.get(); }
    UINT PageDialogId() const { return m_pageId; }

    // The remembered rectangle.
    int m_left = 50, m_top = 50, m_right = 250, m_bottom = 250;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    UINT m_pageId;
    HWND m_owner = nullptr;
    HINSTANCE m_module = nullptr;
    CBaseUAppContainer* m_container = nullptr;
    IRegistry* m_registry = nullptr;
    std::unique_ptr<CSoftView> m_view;
    bool m_closing = false;
};
