// The motor page: the motor's data, defined in the project or taken from
// the motor-definition file ("Use Data from Motor Data File"), the values
// the drive measured, and the buttons that save the motor to the file, run
// the auto-tune and load the measured values.
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdMotor : public vmQdPage {
public:
    static constexpr UINT kDialog = 4425;
    static constexpr UINT kHelpButton = 46047;
    static constexpr UINT kSaveToFile = 46048;
    static constexpr UINT kAutoTune = 46049;
    static constexpr UINT kLoadFromDrive = 46050;
    static constexpr UINT kDefinedInProject = 46200;
    static constexpr UINT kUseMotorFile = 47668;
    // From this module interface revision on, the motor file is a choice.
    static constexpr int kMotorFileRev = 28;

    vmQdMotor(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageControl>& Controls() const override;

private:
    bool UsesMotorFile();
};
