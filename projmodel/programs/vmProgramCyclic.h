// The pages of a cyclic program and of a real-time program: the "Edit" tab
// (drag tree and program editor) and the "Online" tab with the program's
// enabled and blocked lamps and a button that resets its peak duration on
// the device, the program's name and a description of the program. The two
// pages differ only in the data of their Kind.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/programs/ProgramPageBase.h"

#include <memory>

class vmProgramCyclic : public ProgramPageBase {
public:
    static constexpr UINT kCyclicDialog = 4259;
    static constexpr UINT kServoDialog = 4257;
    static constexpr UINT kDescription = 44701;
    static constexpr UINT kDescriptionHelpId = 0x50000 + kDescription;
    static constexpr RegistryIdType kUpdateRate = 8642;
    static constexpr RegistryIdType kPeakDuration = 9212;

    // What tells the pages apart.
    struct Kind {
        UINT dialog;
        RegistryIdType object;
        RegistryIdType placeholder;
        UINT onlineDialog;
        UINT name;
        UINT updateRate;       // 0: none
        UINT updateRateTitle;  // 0: none
        const char* tooltip;
        const char* firstInstanceText;
        const char* otherInstanceText;
        UINT blockedLamp;
        UINT enabledLamp;
        UINT peakReset;
        DWORD peakResetHelpId;
        int dragFilter;
    };
    static const Kind kCyclic;
    static const Kind kServo;

    vmProgramCyclic(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmProgramCyclic() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    const Kind& GetKind() const { return m_kind; }
    CalcOnlineLamps& GetOnlineCalc() { return *m_pCalc; }

protected:
    vmProgramCyclic(const Kind& kind, std::unique_ptr<CalcOnlineLamps> calc, UAppNodeBase* node, CSoftView* view,
                    HINSTANCE resources);

private:
    const Kind& m_kind;
    std::unique_ptr<CalcOnlineLamps> m_pCalc;
};

class vmProgramServo : public vmProgramCyclic {
public:
    vmProgramServo(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};
