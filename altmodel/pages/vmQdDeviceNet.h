// The DeviceNet page of the register-mapped DeviceNet models (registry types
// 12 and 15): the assembly types of the master's receive and send blocks,
// host mode, MAC id and baud rate (editable only offline), and online the
// network and module status lamps, the poll and explicit connection lamps
// and a live tree of both polled assembly blocks.
//
// The live part is the page's connection object. The registry tells it of
// polled changes on its own thread; it hands them to the GUI thread, so the
// lamps and the tree are painted only there.
#pragma once
#include "altmodel/pages/vmQdPage.h"
#include "altmodel/views/DnQdConnectionCalcObject.h"

class ITreeList;

class vmQdDeviceNet : public vmQdPage {
public:
    static constexpr UINT kDialog = 4418;
    static constexpr UINT kOnlineTab = 4419;
    static constexpr UINT kSetupTab = 4420;
    static constexpr UINT kAssemblyTree = 46130;
    static constexpr UINT kNetworkLed = 46131;
    static constexpr UINT kModuleLed = 46132;
    static constexpr UINT kPollLed = 44198;
    static constexpr UINT kExplicitLed = 44201;
    // Receive types 0-3 and send types 0-4.
    static constexpr UINT kReceiveType0 = 46121;
    static constexpr UINT kSendType0 = 46125;
    static constexpr UINT kHostMode = 47187;

    vmQdDeviceNet(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdDeviceNet() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int DisplayDialog(UINT instance) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int Expand(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

    DnQdConnectionCalcObject& Connection() { return m_connection; }

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    BOOL _IsReceiveTypeChecked(UINT controlId);
    BOOL _IsSendTypeChecked(UINT controlId);
    void _LoadAssemblyTrees();
    void _ReleaseTree();

    DnQdConnectionCalcObject m_connection;
    ITreeList* m_pTreeList = nullptr;
};
