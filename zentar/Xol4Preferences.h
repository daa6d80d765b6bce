// The user levels of an option-module document ("&User Levels...", command
// 16851, for the option-module registry types): the five areas its pages
// use, stored in the user's settings; the pages are refreshed after OK.
#pragma once
#include "zentar/UserLevelsDlg.h"

class Xol4Preferences : public UserLevelsDlg {
public:
    static constexpr UINT IDD = 3307;

    Xol4Preferences(ZentarBaseDoc* doc, QWidget* parent);

    // The option module's help file (message 14537) becomes the application's.
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;
};
