// Progress of a long operation shown as a text in one pane of the main
// window's status bar. The range and position calls of a progress bar are
// accepted and ignored. Clearing (and destruction) puts the pane's previous
// text back; pane 0 gets the idle text.
//
// The program tells the class how to reach its status bar by installing a
// locator; without one (or without a main frame) no status bar is found.
#pragma once
#include "platform/archive.h"
#include "platform/wintypes.h"

#include <functional>
#include <memory>
#include <string>

// What the program's status bar offers to a progress text.
class CProgressStatusBar {
public:
    virtual ~CProgressStatusBar() = default;
    virtual std::string GetPaneText(int pane) = 0;
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // Repaint at once, so the text shows while the operation keeps the
    // user-interface thread busy.
    virtual void UpdateWindow() = 0;
    // The idle text of pane 0 (string 57345 of the shared message table).
    virtual std::string GetIdleText();
};

class CProgressBar : public CObject {
    CALDX_DECLARE_DYNAMIC(CProgressBar)
public:
    static CObject* CreateObject();
    using Locator = std::function<std::shared_ptr<CProgressStatusBar>()>;
    // Returns the locator installed before.
    static Locator SetStatusBarLocator(Locator locator);

    CProgressBar();
    CProgressBar(const char* text, int size = 100, int max = 100, BOOL smooth = FALSE, int pane = 0);
    ~CProgressBar() override;
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    BOOL Create(const char* text, int size = 100, int max = 100, BOOL smooth = FALSE, int pane = 0);
    BOOL SetText(const char* text);
    BOOL SetSize(int size);
    void Clear();

    BOOL SetRange(int, int, int) { return 1; }
    int SetPos(int) { return 0; }
    int OffsetPos(int) { return 0; }
    int SetStep(int) { return 0; }
    int StepIt() { return 0; }
    DWORD SetBarColour(DWORD) { return 0xFF000000u; }
    DWORD SetBkColour(DWORD) { return 0xFF000000u; }
    void SetSmooth(BOOL) {}

    const std::string& GetText() const { return m_strMessage; }
    int GetPane() const { return m_nPane; }

private:
    BOOL Show();

    std::weak_ptr<CProgressStatusBar> m_pStatusBar;
    bool m_bHasStatusBar = false;
    int m_nSize = 0;
    int m_nPane = 0;
    std::string m_strMessage;
    std::string m_strPrevText;
};
