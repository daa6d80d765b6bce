// Options > Preferences > Caldr Operation: a property sheet over the main
// window whose pages edit keys of the program's INI file. The three expert
// pages (Debug, Secret INI File Settings, Commhub Settings) are there only
// while "General/TRACE_DLG" is set when the sheet is built. The sheet owns
// its pages.
#pragma once
#include "platform/gui/CPropertySheet.h"

#include <memory>
#include <vector>

class CPreferencesSheet : public CPropertySheet {
public:
    CPreferencesSheet(QWidget* parent, UINT selectPage = 0);
    ~CPreferencesSheet() override;

protected:
    // Help and F1: the program's own help file, then the help routing.
    void OnHelp() override;

private:
    std::vector<std::unique_ptr<CPropertyPage>> m_pages;
};
