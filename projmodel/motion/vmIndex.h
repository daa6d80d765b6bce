// The page of one index: its parameters with the enable rules of the index
// type and its switches, the instance selector (an extra entry creates an
// index offline), the initiate button (online only) and four tabs: Online
// (shown only while online), Calculations with the profile chart,
// Registration (only for registration indexes) and the index's own
// assignments. The immediate stop writes the axis stop whenever the
// project is online, whichever tab is selected. While online the page has
// the index's Initiate polled, so that its box shows the drive's command:
// ticked while the index runs, clear once the drive has ended it. A stop
// asked for while the initiate is written follows it.
#pragma once
#include "projmodel/diag/CalcIndexGraph.h"
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/motion/MotionKit.h"

#include <memory>

class vmIndex : public motion::MotionInstancePage {
public:
    static constexpr UINT kDialog = 4016, kDialogFrom13 = 4116;
    static constexpr UINT kName = 41311, kType = 41381, kTimedIndex = 41374, kPlsEnable = 41313,
                          kWindowEnable = 41299, kRegistrationType = 41358;
    static constexpr UINT kRegistrationType1 = 44176, kRegistrationType2 = 44177;
    static constexpr UINT kInitiate = 44096, kSelector = 44117, kChart = 44241;
    static constexpr UINT kNameList = 44087;
    // Tab pages: Online (the option-module family has its own), Calculations,
    // Registration.
    static constexpr UINT kOnline = 4025, kOnlineOption = 4168, kCalculations = 4021, kRegistration = 4045;
    static constexpr uint16_t kCompleteMask = 0x3F;
    // The tabs in the order they are loaded: Online, Calculations, Registration, then Assignments.
    static constexpr size_t kRegistrationLayoutTab = 2;

    vmIndex(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmIndex() override;

    // 4016 below module interface revision 13, else 4116.
    static UINT DialogFor(int rev) { return rev < 13 ? kDialog : kDialogFrom13; }

    int DisplayDialog(UINT instance) override;
    int StopImmediateCommand() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    const CalcIndexGraph& Graph() const { return m_graph; }
    bool IsCommandPolled() const { return m_command.IsAcquired(); }

protected:
    void ApplyOnline(UINT online) override;
    void CreateFromSelector() override;

private:
    bool Routed(UINT controlId) const;
    void PollCommand(bool on);
    // Writes the axis stop (1, then 0); 0 when the device did not take it.
    int SendStop();
    CalcIndexGraph m_graph;
    CalcOnlineIndex m_command;
    bool m_initiating = false;         // the initiate is being written
    bool m_stopAfterInitiate = false;  // the stop key came meanwhile
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // goes with the page
};
