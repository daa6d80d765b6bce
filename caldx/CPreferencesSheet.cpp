/*
 * Builds the preferences sheet from separately allocated pages and routes its help. The
 * constructor reads the INI file once to decide which pages exist, stores them in m_pages and then
 * hands raw pointers to the base sheet. The pages must therefore outlive the sheet's window.
 */
#include "caldx/CPreferencesSheet.h"

#include "caldx/CPreferencePageMotorDDF.h"
#include "caldx/CPreferencesPageCommhub.h"
#include "caldx/CPreferencesPageDebug.h"
#include "caldx/CPreferencesPageIniSettings.h"
#include "caldx/CPreferencesPagePopUps.h"
#include "caldx/CPreferencesPageScanner.h"
#include "platform/gui/CPropertyPage.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "platform/profile.h"
#include "platform/resmodule.h"
#include "trace/Utils.h"

namespace {

std::string SheetCaption() {
    std::string text;
    // A module that fails to load, or a string that comes back empty, leads to the fixed English
    // caption.
    if (auto res = plat::ResModule::Load("Caldx")) res->LoadString(2805, text);
    return text.empty() ? std::string("Preferences") : text;
}

std::string HelpFileName() {
    std::string text;
    if (auto res = plat::ResModule::Load("Caldx")) res->LoadString(14420, text);
    return text.empty() ? std::string("Caldx.chm") : text;
}

}  // namespace

CPreferencesSheet::CPreferencesSheet(QWidget* parent, UINT selectPage) : CPropertySheet(SheetCaption(), parent, selectPage) {
    std::string ini;
    GetINIFileName(ini);
    // Read only here, so a change made to the key while the sheet is open does not add or remove
    // pages.
    const bool expert = GetPrivateProfileInt("General", "TRACE_DLG", 0, ini.c_str()) != 0;
    m_pages.push_back(std::make_unique<CPreferencesPageScanner>());
    m_pages.push_back(std::make_unique<CPreferencesPagePopUps>());
    m_pages.push_back(std::make_unique<CPreferencePageMotorDDF>());
    if (expert) {
        m_pages.push_back(std::make_unique<CPreferencesPageDebug>());
        m_pages.push_back(std::make_unique<CPreferencesPageIniSettings>());
        m_pages.push_back(std::make_unique<CPreferencesPageCommhub>());
    }
    // Pages are added in the order they were pushed, the expert ones last, so the first three keep
    // their positions either way.
    for (const auto& p : m_pages) AddPage(p.get());
}

// The window must go while the pages still exist: m_pages is destroyed right after this body,
// before the base class destructor runs.
CPreferencesSheet::~CPreferencesSheet() { DestroyWindow(); }

void CPreferencesSheet::OnHelp() {
    SetHelpFileToString(HelpFileName());
    QdCommonDlgWithKorBaseHelp::CallHelpHandler(GetActivePage() ? GetActivePage()->TemplateId() : 0);
}
