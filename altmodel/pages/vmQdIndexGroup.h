// The index collection's page of the register-mapped indexer drives: one
// tree list of the sixteen index instances, each row with the index's main
// settings as live, editable cells.
#pragma once
#include "altmodel/pages/QdPageSupport.h"
#include "projmodel/BaseViewManager.h"

class IKor3Variables;
class ITreeList;

class vmQdIndexGroup : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4454;
    static constexpr UINT kTree = 44057;
    static constexpr unsigned short kRows = 16;

    vmQdIndexGroup(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdIndexGroup() override;

    int _CleanUpNode() override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT, AttributeIdEnum, TqlVariant&) override { return 0; }
    int SetAttribute(UINT, AttributeIdEnum, TqlVariant&) override { return 0; }
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override { return 1; }
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // The rows shown (null before the tree list is bound).
    qd::TreeRow* GetRows() const { return m_pRows; }
    IKor3Variables* GetVariables() const { return m_pVariables; }

private:
    void _BuildRows();
    void _DeleteRows();

    IKor3Variables* m_pVariables = nullptr;
    qd::TreeRow* m_pRows = nullptr;
    ITreeList* m_pTreeList = nullptr;
};
