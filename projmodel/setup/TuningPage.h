// The servo-loop settings of the axis: load inertia and friction, response,
// feedforward, position integral and filters; for the option-module family
// also the choice between loop gains the module calculates and gains set by
// hand in the drive, with the drive's current and velocity loop gains.
#pragma once
#include "projmodel/setup/SetupNode.h"
#include "projmodel/setup/SetupPageKit.h"

#include <string>

class vmTuning : public SetupPage {
public:
    static constexpr UINT kTab = 44001, kLoadGains = 44895, kModuleGains = 44907, kGainsByHand = 44908;
    static constexpr UINT kOnlineDialog = 4189;

    vmTuning(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    // The default current-loop integral gain of a drive model: the character
    // at index 5 (types 21, 22) or 1 (others) of its name; 40 when the name
    // is too short or has no known size there.
    static long DefaultCurrentGain(const std::string& modelName, int type);
    static UINT DialogFor(int type, int rev, bool lowPassFilter);

    int DisplayDialog(UINT instance) override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;

    // Copies the drive's loop gains into the project (user gains on,
    // revision 36 or later); false when nothing was copied.
    bool LoadGainsFromDrive();

private:
    // Writes the drive model's default current-loop integral gain when it
    // differs from the project's; true when written.
    bool ApplyDefaultCurrentGain();
    setup::SubDialogMask m_mask{1};
    bool m_onlineTab = false;
};

class UApp3Tuning : public SetupNode {
public:
    static constexpr UINT kCaption = 19009;
    UApp3Tuning(CUApp* uapp, CSoftView* view, HINSTANCE resources);

protected:
    void PrintRows(PrintJob* job) override;
};
