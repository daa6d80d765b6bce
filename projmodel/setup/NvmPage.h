// The parameters the device keeps in its non-volatile memory. The list lives
// in the user application's NVM object (ZentarNvm); the page shows the
// registry's parameters grouped by topic (the fieldbus variables) beside the
// chosen ones, and adds them by the Add button or a drop, removes one or all.
#pragma once
#include "projmodel/setup/SetupNode.h"

class DragDataNode;
class ITreeList;
class ZentarNvm;

class vmNvm : public SetupPage {
public:
    static constexpr UINT kDialog = 4105;
    static constexpr UINT kSplitter = 44061, kTree = 44062, kList = 44233, kAdd = 44234, kDelete = 44235,
                          kDeleteAll = 44236, kWarningHelp = 44298;

    vmNvm(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmNvm() override;

    // The right pane's dialog: 4108 for registry types 1 to 6 (and types
    // outside 7 to 22), else 4186.
    static UINT RightPane(int type);

    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _CleanUpNode() override;

    DragDataNode* TreeRoot() const { return m_root; }
    // Adds the parameter of a variable handle; 1 when added.
    int AddByHandle(int handle);

private:
    ZentarNvm* Nvm() const;
    bool AddressOf(int handle, RegistryIdType address[5]) const;
    void RefreshTree();
    void ReloadList();
    void ClearList();
    int ListIsEmpty() const { return m_listNodes ? 0 : 1; }

    ITreeList* m_list = nullptr;
    ITreeList* m_tree = nullptr;
    int m_splitterReady = 0;
    DragDataNode* m_root = nullptr;
    DragDataNode* m_clicked = nullptr;
    TqlNode<>* m_listNodes = nullptr;
    int m_treeLevel = -1;
    int m_warningShown = 0;
};

class UApp3Nvm : public SetupNode {
public:
    static constexpr UINT kCaption = 19031;
    UApp3Nvm(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
    void ChangeOnlineStatus(UINT online) override;
    void Print(PrintJob* job) override;
};
