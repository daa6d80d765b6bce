/*
 * Shows a message in one status bar pane and puts text back on Clear. Create asks the installed
 * locator for the bar, saves the pane's text and shows its own; SetText and SetSize then repaint
 * through Show. The object keeps only a weak reference, so a bar destroyed meanwhile makes Show
 * return 0 and Clear do nothing.
 */
#include "corelib/CProgressBar.h"

#include "trace/MessageBoxes.h"

#include <mutex>

const CRuntimeClass CProgressBar::classCProgressBar = {"CProgressBar", 0xFFFF, &CProgressBar::CreateObject,
                                                       &CObject::classCObject};

namespace {
std::mutex g_lock;
// Built on first use, so a locator can be installed during static initialisation of another source
// file.
CProgressBar::Locator& TheLocator() {
    static CProgressBar::Locator locator;
    return locator;
}
}  // namespace

std::string CProgressStatusBar::GetIdleText() {
    std::string text = LoadMessageString(57345);
    return text.empty() ? "For Help, press F1" : text;
}

CObject* CProgressBar::CreateObject() { return new CProgressBar; }

CProgressBar::Locator CProgressBar::SetStatusBarLocator(Locator locator) {
    std::lock_guard<std::mutex> lock(g_lock);
    Locator old = std::move(TheLocator());
    TheLocator() = std::move(locator);
    return old;
}

CProgressBar::CProgressBar() = default;

CProgressBar::CProgressBar(const char* text, int size, int max, BOOL smooth, int pane) {
    Create(text, size, max, smooth, pane);
}

CProgressBar::~CProgressBar() { Clear(); }

BOOL CProgressBar::Create(const char* text, int size, int, BOOL, int pane) {
    Locator locator;
    {
        // The locator is copied under the lock and called after it is released; otherwise a
        // locator that itself called SetStatusBarLocator would lock the same mutex twice.
        std::lock_guard<std::mutex> lock(g_lock);
        locator = TheLocator();
    }
    std::shared_ptr<CProgressStatusBar> bar = locator ? locator() : nullptr;
    if (!bar) return 0;
    m_pStatusBar = bar;
    m_bHasStatusBar = true;
    m_strMessage = text ? text : "";
    m_nSize = size;
    m_nPane = pane;
    // Must come before Show, which overwrites the pane.
    m_strPrevText = bar->GetPaneText(pane);
    return Show();
}

BOOL CProgressBar::Show() {
    std::shared_ptr<CProgressStatusBar> bar = m_pStatusBar.lock();
    if (!bar) return 0;
    bar->SetPaneText(m_nPane, m_strMessage);
    bar->UpdateWindow();
    return 1;
}

BOOL CProgressBar::SetText(const char* text) {
    m_strMessage = text ? text : "";
    if (!m_bHasStatusBar) return 0;
    return Show();
}

BOOL CProgressBar::SetSize(int size) {
    m_nSize = size;
    if (!m_bHasStatusBar) return 0;
    return Show();
}

void CProgressBar::Clear() {
    if (!m_bHasStatusBar) return;
    std::shared_ptr<CProgressStatusBar> bar = m_pStatusBar.lock();
    if (!bar) return;  // the status bar is gone
    bar->SetPaneText(m_nPane, m_nPane == 0 ? bar->GetIdleText() : m_strPrevText);
    bar->UpdateWindow();
}
