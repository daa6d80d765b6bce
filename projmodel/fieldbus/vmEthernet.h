// The Ethernet page: the network settings and status (read-only online) and
// a tab set with "Blocks" (the variable tree beside the "Produced",
// "Consumed" and "Explicit" tabs) and "Online Data" (shown only online).
// Blocks of 1 to 32 words are added while the direction keeps to 122 words
// and deleted by their list entry; variables are placed on a block's words
// and bits by button; the explicit messages are added, renamed and deleted
// with their wires. Every change of a block rewrites the I/O map.
#pragma once
#include "corelib/TqlNode.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/ModuleWordsView.h"

#include <memory>

class IPbModule;
class ISheet;
class ITreeList;
class UApp3Ethernet;
class ZentarEthernet;

class vmEthernet : public BaseViewManager {
public:
    static constexpr UINT kDialogOld = 4173, kDialogNew = 4223;
    static constexpr UINT kBlocksTab = 4178, kOnlineTab = 4176, kTreePane = 4177, kRightPane = 4179;
    static constexpr UINT kProducedTab = 4175, kConsumedTab = 4174, kExplicitTab = 4180;
    static constexpr UINT kMainTab = 44385, kSplitter = 44386, kRightTab = 44387;
    static constexpr UINT kVariablesTree = 44383, kOnlineTree = 44384;
    static constexpr UINT kProduced = 44375, kConsumed = 44382;
    static constexpr UINT kProducedBlocks = 44373, kConsumedBlocks = 44379;
    static constexpr UINT kProducedSize = 44374, kConsumedSize = 44376;
    static constexpr UINT kAddProducedBlock = 44371, kDeleteProducedBlock = 44372;
    static constexpr UINT kAddConsumedBlock = 44377, kDeleteConsumedBlock = 44378;
    static constexpr UINT kAddProducedVar = 44369, kDeleteProducedVar = 44370;
    static constexpr UINT kAddConsumedVar = 44380, kDeleteConsumedVar = 44381;
    static constexpr UINT kSheet = 44390, kExplicitName = 40932, kExplicitInstance = 44393, kOperation = 44395;
    static constexpr UINT kWordSwapDisplay = 44830;
    static constexpr UINT kClassCtl = 44391, kTargetIpCtl = 44392, kAttributeCtl = 44394, kValueCtl = 44396,
                          kDecimalCtl = 44397, kSizeCtl = 44405, kSignedCtl = 44406, kParameterCtl = 44408;
    static constexpr UINT kAssignmentsCtl = 40954;  // the stored block map, shown and never typed
    static constexpr UINT kWordSwap = 40891, kIpAddress = 40878, kSubnetMask = 40889, kGateway = 40876,
                          kIpPerformance = 40880;
    static constexpr int kComplete = 127;
    static constexpr int kMaxWords = 122;

    vmEthernet(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmEthernet() override;

    int DisplayDialog(UINT instance) override;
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

    // The page's actions as its buttons run them.
    void Press(UINT button);
    void Choose(UINT list, int value);
    // A variable dropped on the explicit parameter control: the current
    // object takes the variable's class and attribute. False, with nothing
    // written, when the drop would change nothing.
    bool DropParameter(int handle);

    int LoadedMask() const { return m_nLoaded; }
    int CurrentExplicit() const { return m_nCurrentExplicit; }
    BOOL IsButtonEnabled(UINT id) const;
    IPbModule* BlockControl(bool consumed) const { return consumed ? m_pConsumed : m_pProduced; }
    TqlNode<>* DragTreeTop() const;
    EthernetConnectionCalcObject& OnlineView() { return m_Online; }
    // Picks a variable as a click on the variable tree does, and a word or bit of a block control.
    void PickVariable(int handle);
    void PickNode(bool consumed, DWORD node);

private:
    ZentarEthernet* Map() const;
    void FillBlockList(bool consumed);
    void FillSheet();
    void BindDetails();
    void ShowDetails(BOOL show);
    void UnbindDetails();
    void UpdateAddFlags();
    void BlocksChanged(bool consumed);
    void ExplicitAddress(UINT id, RegistryIdType (&at)[5]) const;

    EthernetConnectionCalcObject m_Online;
    int m_nLoaded = 0;
    IPbModule* m_pProduced = nullptr;
    IPbModule* m_pConsumed = nullptr;
    ITreeList* m_pOnline = nullptr;
    ISheet* m_pSheet = nullptr;
    int m_nPickedHandle = 0;
    DWORD m_nPickedProduced = 0, m_nPickedConsumed = 0;
    bool m_bAddConsumed = false, m_bAddProduced = false, m_bDeleteConsumed = false, m_bDeleteProduced = false;
    int m_nProducedSize = 0, m_nConsumedSize = 0;
    int m_nProducedBlock = 0, m_nConsumedBlock = 0;
    int m_nCurrentExplicit = 0;
    int m_bValueEnabled = 1;
    fieldbus::PageVariablesTree m_DragTree{"EthernetLevel"};
};
