// The Profibus page. Offline one tab, "Modules": the variables tree beside
// the "Master Send" and "Master Receive" module editors, where the user adds
// modules of 1 to 32 words (at most 122 words a direction), deletes them and
// assigns variables to their words and bits. Online the tabs "Online Status"
// (the Profibus status parameters) and "Online Data" (the live words of
// every module) show instead, and the node address and word swap lock.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/fieldbus/FieldbusDragTree.h"
#include "projmodel/fieldbus/ModuleWordsView.h"

#include <memory>

class IPbModule;
class ITreeList;
class ZentarProfibus;

class vmPb : public BaseViewManager {
public:
    static constexpr UINT kTab = 44266, kModulesTab = 4127, kStatusTab = 4136, kDataTab = 4138;
    static constexpr UINT kSplitter = 44267, kTreePane = 4128, kEditorPane = 4129;
    static constexpr UINT kVariablesTree = 44268, kEditorTab = 44269, kSendPage = 4130, kReceivePage = 4131;
    static constexpr UINT kSendTree = 44271, kReceiveTree = 44270;
    static constexpr UINT kAddToSend = 44289, kDeleteFromSend = 44288, kAddToReceive = 44290,
                          kDeleteFromReceive = 44291;
    static constexpr UINT kSendList = 44276, kReceiveList = 44282;
    static constexpr UINT kDeleteSendModule = 44277, kAddSendModule = 44278, kAddReceiveModule = 44281,
                          kDeleteReceiveModule = 44283;
    static constexpr UINT kSendSize = 44279, kReceiveSize = 44280;
    static constexpr UINT kDataList = 44287;
    static constexpr UINT kAddress = 41968, kWordSwap = 41980;
    static constexpr int kComplete = 127;

    vmPb(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmPb() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int ChangeOnlineStatus(UINT online) override;
    void RefreshView() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TreeChanged(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // A command as its control runs it (the value of a list or size choice).
    void Command(UINT id, int value);
    // Selects a variable as a click in the variables tree does (0: none).
    void SelectVariable(int handle);
    BOOL IsButtonEnabled(UINT id) const;
    int LoadedMask() const { return m_nLoaded; }
    PbConnectionCalcObject& OnlineData() { return m_Data; }
    // The root of the variables tree, or null.
    TqlNode<>* DragTreeTop() const;
    // The texts of a module list as the page fills it.
    static std::vector<std::string> ModuleListTexts(const ModuleList& list);

private:
    ZentarProfibus* Map() const;
    void FillList(UINT id);
    void ModulesChanged(bool send);
    void LoadTabs(UINT tabId, std::initializer_list<std::pair<UINT, const char*>> pages);

    PbConnectionCalcObject m_Data;
    IPbModule* m_pSendTree = nullptr;
    IPbModule* m_pReceiveTree = nullptr;
    ITreeList* m_pDataList = nullptr;
    fieldbus::PageVariablesTree m_DragTree{"ProfibusLevel"};
    int m_nLoaded = 0;
    bool m_bLaidOut = false;
    int m_nSendSize = 0, m_nReceiveSize = 0;
    int m_nSendModule = 0, m_nReceiveModule = 0;
    int m_nVariable = 0;
    DWORD m_sendItem = 0, m_receiveItem = 0;
    BOOL m_buttons[4] = {FALSE, FALSE, FALSE, FALSE};  // add to send, add to receive, delete from send, from receive
};
