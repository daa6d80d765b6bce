// The page of an instance collection: one tree list (control 44057) that
// lists the collection's instances with their number, name and key data.
// A click makes an instance current for the collection's commands (the
// list's context menu), a double click opens the instance's own page.
// Further controls of the page stay as the dialog made them.
#pragma once
#include "projmodel/BaseViewManager.h"

#include <string>

class ITreeList;
class UApp3CommonInstances;
class UAppCommonInstance;

class vmCommonInstances : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4065;
    static constexpr UINT kTreeControl = 44057;

    // The section keeps the list's column widths; it ends in "_Window" and
    // differs between collections.
    vmCommonInstances(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                      std::string persistenceName = "CommonInstances");
    ~vmCommonInstances() override;

    int _FirstChangeMapping(UINT controlId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    void RefreshView() override;
    int LeftClick(UINT controlId, DWORD item) override;
    int LeftDblClk(UINT controlId, DWORD item) override;
    int _CleanUpNode() override;

    ITreeList* GetTreeList() const { return m_pTreeList; }

private:
    UApp3CommonInstances* Collection() const;
    static UAppCommonInstance* InstanceOfItem(DWORD item);

    ITreeList* m_pTreeList = nullptr;
    std::string m_strPersistence;
};
