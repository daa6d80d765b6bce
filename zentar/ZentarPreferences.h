// The user levels of a device document ("&User Levels...", command 16851):
// one list per area of the application, stored in the user's settings; the
// document's pages are refreshed after OK.
#pragma once
#include "zentar/UserLevelsDlg.h"

class ZentarPreferences : public UserLevelsDlg {
public:
    static constexpr UINT IDD = 3294;

    ZentarPreferences(ZentarBaseDoc* doc, QWidget* parent);

    // The help file of the document's family becomes the application's.
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;
};
