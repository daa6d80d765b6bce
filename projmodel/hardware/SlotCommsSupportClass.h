// The support of a DeviceNet (module type 6) or Profibus (type 7) comms
// module in an option slot. Its module page holds a tab control of four
// pages: the I/O data mapping, where the user assigns variables of the
// option module and parameters of the host drive to the words the network
// master sends and receives; the advanced settings; and, while online, the
// module's status and its live words. The words are held by the slot's
// comms-module configuration manager and edited through two module-map
// controls, one per direction, and watched online in the "Online Data"
// list, which shows the module's live words.
#pragma once
#include "projmodel/fieldbus/ModuleWordsView.h"
#include "projmodel/hardware/SlotSupportClass.h"

#include <memory>
#include <vector>

class DragDataNode;
class DragTreeModel;
class IPbModule;
class ITreeList;
class ZentarRkCommsModuleConfigurationManager;

class SlotCommsSupportClass : public SlotSupportClass {
public:
    static constexpr UINT kParameterTree = 44619, kSplitter = 44620, kMasterTabs = 44621, kSendMap = 44622,
                          kDeleteSend = 44623, kAddSend = 44624, kSendTotal = 44625, kSendDriveWords = 44626,
                          kReceiveTotal = 44627, kReceiveDriveWords = 44628, kReceiveMap = 44629, kAddReceive = 44630,
                          kDeleteReceive = 44631, kAddress = 44632, kAddressTitle = 44633, kEndianTitle = 44634,
                          kEndian = 44635, kPages = 44636, kBaudRate = 44641, kBaudRateTitle = 44642,
                          kMappingError = 44646, kOperatingStatus = 44648, kPpo4Word = 44649, kMaxLoss = 44651,
                          kBusOffTitle = 44652, kBusOff = 44653, kPacketRate = 44655, kReceiveModuleWords = 44656,
                          kSendModuleWords = 44657, kOnlineData = 44658;
    static constexpr int kKindVariable = 1, kKindDriveParameter = 3;

    explicit SlotCommsSupportClass(vmXol4SlotBase* page);
    ~SlotCommsSupportClass() override;

    int SetSize(UINT dialogId, RECT& viewRect) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TreeChanged(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    void Print(PrintJob* job) override;
    int MapModuleControl(UINT controlId) override;
    int UpdateControls() override;
    // The page's controls go: the online data list is left first.
    int CleanUpModule() override;
    int PreDelete() override;
    int SetOnline(BOOL online) override;

    ZentarRkCommsModuleConfigurationManager* Manager() const { return m_pManager.get(); }
    CommModuleConnectionCalcObject& OnlineData() { return m_Online; }
    DragDataNode* ParameterTree() const;
    // What the last click in the parameter tree picked: its kind (1 a
    // variable, 3 a drive parameter) and handle (variable handle or drive
    // parameter row; 0 for none), and what may be added and deleted now.
    int DraggedKind() const { return m_nDragKind; }
    int DraggedHandle() const { return m_nDragHandle; }
    BOOL CanAddToSend() const { return m_bAddSend; }
    BOOL CanAddToReceive() const { return m_bAddReceive; }
    BOOL CanDeleteFromSend() const { return m_bDeleteSend; }
    BOOL CanDeleteFromReceive() const { return m_bDeleteReceive; }
    // The picked tree item as the page would take it (kind, handle).
    void Pick(int kind, int handle);
    // A click on a map's item (send or receive); null: none selected.
    void SelectMapItem(bool send, DWORD item);

    int _BuildDragTree();
    int _AddDriveParameterBranch(DragDataNode* root);

private:
    struct TabPage {
        UINT dialog;
        const char* caption;
    };
    int _SetupSplitter(UINT controlId, UINT left, UINT right, const char* section);
    int _LoadTabs(UINT controlId, const std::vector<tagTabHandler>& pages);
    void _PrintModuleBlocks(PrintJob* job, bool send);
    void RecomputeAddRights();
    // The parameter of a served value control: {object path..., parameter}
    // under the slot; false for another control or a kind the slot lacks.
    bool ParameterOf(UINT controlId, std::vector<RegistryIdType>& ids, bool forWrite) const;
    void GiveBlocks(bool send);
    void RefreshTotals(bool send);

    IPbModule* m_pSendMap = nullptr;
    DWORD m_selectedSend = 0;
    bool m_bHasSelectedSend = false;
    BOOL m_bAddSend = FALSE;
    BOOL m_bDeleteSend = FALSE;
    IPbModule* m_pReceiveMap = nullptr;
    DWORD m_selectedReceive = 0;
    bool m_bHasSelectedReceive = false;
    BOOL m_bAddReceive = FALSE;
    BOOL m_bDeleteReceive = FALSE;
    int m_nDragKind = 0;
    int m_nDragHandle = 0;
    ITreeList* m_pOnlineList = nullptr;
    int m_nTreeLevel = -1;
    std::unique_ptr<DragTreeModel> m_pTree;
    ITreeList* m_pTreeControl = nullptr;
    std::unique_ptr<ZentarRkCommsModuleConfigurationManager> m_pManager;
    // After the manager: it goes first, while the blocks it labels are there.
    CommModuleConnectionCalcObject m_Online;
    bool m_bProfibus = false;
    bool m_bOnline = false;
};
