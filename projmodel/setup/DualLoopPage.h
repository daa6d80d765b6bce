// Dual-loop position control: the motor encoder closes the velocity loop and
// a load encoder, read through the master-encoder input, the position loop.
// The page switches it on, sets the position feedback's source, polarity and
// ratio and the dual-loop gain, and shows the loop's state on an LED while
// online.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

class vmDualLoop : public SetupPage {
public:
    static constexpr UINT kTab = 44001, kLed = 44894, kOnlineDialog = 4313;
    static constexpr UINT kDisplayControl = 40841, kSourceControl = 40862;

    vmDualLoop(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmDualLoop() override;

    // MasterAxis.Source while the dual loop is on, by registry type.
    static long MasterSourceFor(int type);

    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

    bool IsIndicatorPolling() const { return m_polling; }

private:
    CalcOnlineDualLoop m_indicator;
    setup::SubDialogMask m_mask{1};
    bool m_polling = false;
    bool m_onlineTab = false;
};

class UApp3DualLoop : public SetupNode {
public:
    static constexpr UINT kCaption = 19076;
    UApp3DualLoop(CUApp* uapp, CSoftView* view, HINSTANCE resources);

protected:
    void PrintRows(PrintJob* job) override;
};
