// Help > About: the program's version, product name and copyright from its
// version block ("NA" for an entry it lacks).
#pragma once
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <string>

class AboutDlg : public QdCommonDlgWithKorBaseHelp {
public:
    explicit AboutDlg(QWidget* parent);

    std::string m_strVersion;    // 37003: "Version " + FileVersion
    std::string m_strProduct;    // 37002: ProductName
    std::string m_strCopyright;  // 37001: LegalCopyright
    std::string m_strExtra;      // 37000: empty

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
};
