// The DeviceNet page: the node settings (baud rate, MAC id, word swap,
// editable offline only) and three tabs: "Online" (the network, module and
// connection lights), "Connections" (the live table of the four
// connections) and "Assembly Blocks" (a tree of the blocks with their words
// and bits, a variables tree to drag from, the assembly-block control, and
// Copy, Paste and Clear of a whole block). Every change of a block rewrites
// the assembly table and marks the project modified.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/fieldbus/DnAssemblyDrop.h"
#include "projmodel/fieldbus/DnConnectionCalcObject.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "viewkit/editors/DnAssemblyBlock.h"

#include <chrono>
#include <memory>
#include <optional>

class IControlData;
class IDnAssembly;
class IKor3Variables;
class ITreeList;
class UApp3Dn;
class ZentarDeviceNet;

class vmDn : public BaseViewManager {
public:
    static constexpr UINT kTab = 44001;
    static constexpr UINT kOnlineTab = 4095, kConnectionsTab = 4094, kAssemblyTab = 4098;
    static constexpr UINT kTreePane = 4079, kAssemblyPane = 4096;
    static constexpr UINT kAssemblySplitter = 44208;
    static constexpr UINT kVariablesTree = 44150;
    static constexpr UINT kModuleLight = 44196, kNetworkLight = 44197;
    static constexpr UINT kConnectionLights[4] = {44198, 44199, 44200, 44201};
    static constexpr UINT kAssembly = 44202, kAssemblyTree = 44203;
    static constexpr UINT kCopy = 44204, kPaste = 44206, kClear = 44207, kFurther = 44210;
    static constexpr UINT kBlockLabel = 44211, kCopyLabel = 44214;
    static constexpr UINT kConnectionsList = 44209;
    static constexpr UINT kLightCaptions[4] = {44672, 44673, 44674, 44675};
    static constexpr UINT kBaudRate = 40723, kMacId = 40730, kWordSwap = 40734;
    // Loaded sub-dialogs: 4095 = 8, 4094 = 16, 4098 = 32, 4079 = 64, 4096 = 128.
    static constexpr int kComplete = 248;
    // Item attributes of the assembly tree.
    static constexpr DWORD kAttrCode = 48000, kAttrKind = 48001, kAttrWord = 48002, kAttrSlot = 48003;
    static constexpr int kNoCopy = 0xFFFF;

    vmDn(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmDn() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TreeChanged(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // The page's actions, as its buttons and the tree run them.
    void Copy();
    void Paste();
    void Clear();
    void SelectItem(TqlNode<>* item);
    // A variable of the given handle dropped on an item of the assembly tree.
    bool DropOnItem(TqlNode<>* item, int handle);
    void BlockChanged();

    int CurrentBlock() const { return m_nCurrent; }
    int CopiedBlock() const { return m_nCopyFrom; }
    int LoadedMask() const { return m_nLoaded; }
    TqlNode<>* TreeHead() const { return m_pTreeHead; }
    // The block item of a block, or null.
    TqlNode<>* BlockItem(int block) const;
    DnConnectionCalcObject& Connections() { return m_Connections; }
    BOOL IsButtonEnabled(UINT id) const;
    // The root of the variables tree, or null.
    TqlNode<>* DragTreeTop() const;

private:
    ZentarDeviceNet* Map() const;
    void BuildTreeItems();
    void RebuildBlockItems(TqlNode<>* blockItem);
    void ReloadTree();
    void ShowBlock();
    std::string UserAddress(int handle) const;
    static int BlockOfCode(DWORD code);

    DnConnectionCalcObject m_Connections;
    IKor3Variables* m_pVariables = nullptr;
    int m_nLoaded = 0;
    ITreeList* m_pConnectionsList = nullptr;
    ITreeList* m_pAssemblyTree = nullptr;
    IDnAssembly* m_pAssembly = nullptr;
    IControlData* m_pCopyLabel = nullptr;
    TqlNode<>* m_pTreeHead = nullptr;  // the four connection items, owned
    TqlNode<>* m_pCurrentItem = nullptr;
    int m_nCurrent = 1;
    DnAssemblyBlock m_Copy{};
    int m_nCopyFrom = kNoCopy;
    TqlNode<>* m_pHovered = nullptr;
    std::chrono::steady_clock::time_point m_hoverSince{};
    fieldbus::PageVariablesTree m_DragTree{"DeviceNetLevel"};
};
