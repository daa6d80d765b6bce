// The Setup branch of a project's tree and its page of axis-wide settings
// (axis name, drive and motor type, line voltage, update rate, switching
// frequency, Modbus id, positive direction, encoder output scaling, dual
// loop, the Ethernet module's addresses and a live control-loop chart). The
// branch decides once, when it is built, which setup pages the project gets,
// from the registry type, the module interface revision and the registry
// objects present.
#pragma once
#include "projmodel/diag/CalcUserMetricsGraph.h"
#include "projmodel/setup/SetupNode.h"

class UApp3Setup : public SetupNode {
public:
    static constexpr UINT kCaption = 19000;

    UApp3Setup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Setup() override;
    int _Initialize() override;

    // The dialog the node is built with: 4148 for the option-module family,
    // 4015 for the others; 0 for a type without a setup page.
    static UINT ConstructionDialog(int type);

protected:
    void PrintRows(PrintJob* job) override;

private:
    void AddBranch(const char* className);
};

class vmSetup : public SetupPage {
public:
    static constexpr UINT kTab = 44001;
    static constexpr UINT kChart = 44241;
    static constexpr UINT kResetLimit = 44256;
    static constexpr UINT kMotorNote = 44667;
    static constexpr UINT kDirectionPlus = 44126, kDirectionMinus = 44127;
    static constexpr UINT kDualLoopOnly = 44587;

    vmSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmSetup() override;

    // The page's dialog for a registry type and module interface revision.
    static UINT DialogFor(int type, int rev);

    int DisplayDialog(UINT instance) override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

    const CalcUserMetricsGraph& UserMetrics() const { return m_userMetrics; }

private:
    int _ConnectUserMetricsGraph(BOOL connect);
    CalcUserMetricsGraph m_userMetrics;
};
