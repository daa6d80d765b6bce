// The dialog part the user-level preference dialogs share: their lists are
// filled from the user's settings when the dialog opens and stored on OK,
// after which the document's pages are refreshed.
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"
#include "zentar/UserLevelLists.h"

#include <vector>

class ZentarBaseDoc;

class UserLevelsDlg : public QdCommonDlgWithKorBaseHelp {
public:
    void OnInitDialog() override;
    void OnOK() override;

protected:
    // `lists` in the order their levels are stored on OK.
    UserLevelsDlg(UINT idd, ZentarBaseDoc* doc, QWidget* parent, std::vector<UserLevelList> lists);

    ZentarBaseDoc* m_pDoc;
    UserLevelLists m_levels;
};
