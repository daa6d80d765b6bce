// One page of a property sheet, built from a dialog template of a resource
// module. Its controls are filled from its members every time the page comes
// on show (OnSetActive) and read back, checked, whenever the page is left or
// OK is pressed on it (OnKillActive); a page whose values do not pass
// cannot be left.
#pragma once
#include "platform/gui/dataexchange.h"
#include "platform/wintypes.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class CPropertySheet;

class CPropertyPage {
public:
    // captionId: the string of the module that names the page's tab (0: the
    // template's own caption).
    CPropertyPage(UINT templateId, std::string module, UINT captionId = 0);
    virtual ~CPropertyPage();
    CPropertyPage(const CPropertyPage&) = delete;
    CPropertyPage& operator=(const CPropertyPage&) = delete;

    // Exchanges the members with the controls; FALSE when a check failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The page comes on show: its controls are filled. FALSE keeps it off.
    virtual BOOL OnSetActive();
    // The page is left or OK is pressed on it: its values are read and
    // checked. FALSE keeps it on show.
    virtual BOOL OnKillActive();
    // OK on the sheet, for every page that was on show at some time.
    virtual void OnOK() {}
    // Cancel on the sheet, for every page that was on show at some time.
    virtual void OnCancel() {}

    // The page's window; null until the sheet creates it, or when the
    // template cannot be loaded.
    QWidget* Window() const { return m_wnd; }
    UINT TemplateId() const { return m_templateId; }
    const std::string& Module() const { return m_module; }
    // The tab's text (mnemonics kept, "&&" for a plain "&").
    std::string Caption() const;
    CPropertySheet* Sheet() const { return m_sheet; }
    bool WasShown() const { return m_shown; }

protected:
    virtual void DoDataExchange(CDataExchange*) {}
    // The page's controls exist (before it is first filled).
    virtual void OnInitDialog() {}
    // Makes a push button of the page run action.
    void HookButton(int id, std::function<void()> action);

private:
    friend class CPropertySheet;
    bool Create(CPropertySheet* sheet, QWidget* parent);

    UINT m_templateId;
    std::string m_module;
    UINT m_captionId;
    std::string m_templateCaption;
    QPointer<QWidget> m_wnd;
    CPropertySheet* m_sheet = nullptr;
    bool m_shown = false;
};
