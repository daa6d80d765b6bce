// The dialog in which the user picks the drive-menu parameter of a variable
// (or of the first of a list): the parameter edit limited to the variable's
// range, and Suggest. OK closes only on a parameter the menu accepts;
// Cancel leaves the parameter 0.
#pragma once
#include "platform/gui/QdCommonDlg.h"
#include "projmodel/fieldbus/Xol4MenuMgr.h"

#include <vector>

class IRegistry;

class MenuAssignDlg : public QdCommonDlg {
public:
    static constexpr UINT kTemplate = 4164;
    static constexpr int kSuggest = 44146;
    static constexpr int kParameter = 44147;

    MenuAssignDlg(Xol4MenuMgr* manager, int handle, IRegistry* registry, QWidget* parent);
    MenuAssignDlg(Xol4MenuMgr* manager, const std::vector<Xol4MenuMgr::tagMenuAssignment>& list, IRegistry* registry,
                  QWidget* parent);

    uint32_t GetParameter() const { return m_nParameter; }
    uint32_t GetLow() const { return m_nLow; }
    uint32_t GetHigh() const { return m_nHigh; }

    void OnOK() override;
    void OnCancel() override;
    LRESULT FindHelp(WPARAM helpId, LPARAM) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    Xol4MenuMgr* m_pManager;
    IRegistry* m_pRegistry;
    int m_nHandle;
    uint32_t m_nParameter = 0;
    uint32_t m_nLow = 0;
    uint32_t m_nHigh = 0;
};
