// The page of one index: its parameters with the enable rules of the index
// type and its switches, the instance selector (an extra entry creates an
// index offline), the initiate button (online only) and four tabs: Online
// (shown only while online), Calculations with the profile chart,
// Registration (only for registration indexes) and the index's own
// assignments. The immediate stop writes the axis stop whenever the
// project is online, whichever tab is selected.
#pragma once
#include "projmodel/diag/CalcIndexGraph.h"
#include "projmodel/motion/MotionKit.h"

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

protected:
    void ApplyOnline(UINT online) override;
    void CreateFromSelector() override;

private:
    bool Routed(UINT controlId) const;
    CalcIndexGraph m_graph;
};
