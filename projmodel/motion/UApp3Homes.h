// The home objects: the collection node (the device's fixed set of homes,
// rebuilt from the registry) with its list page, the node of one home, and
// its page: the home's parameters with the enable rules of its reference,
// offset and limit settings, the instance selector, the initiate button
// (online only), and the Online and Assignments tabs. While online the page
// has the home's Initiate polled, so that its box shows the drive's command:
// ticked while the home runs, clear once the drive has ended it.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/motion/MotionKit.h"

class vmHomes;

class UApp3Home : public motion::MotionInstance {
public:
    UApp3Home(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Home() override;
    void Print(PrintJob* job) override;
};

class UApp3Homes : public motion::FixedCollection<UApp3Home, vmHomes> {
public:
    static constexpr UINT kCaption = 19018;
    static const motion::InstanceKind kKind;

    UApp3Homes(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};

class vmHomes : public motion::vmMotionInstances {
public:
    using vmMotionInstances::vmMotionInstances;
};


class vmHome : public motion::MotionInstancePage {
public:
    static constexpr UINT kDialog = 4018;
    static constexpr UINT kLimitDistEnable = 41237, kName = 41241, kReference = 41252;
    static constexpr UINT kOffsetSpecified = 44050, kOffsetCalculated = 44051;  // OffsetType 2 and 1
    static constexpr UINT kSensorAction2 = 44052, kSensorAction1 = 44053;       // OnSensorAction 2 and 1
    static constexpr UINT kInitiate = 44096, kSelector = 44118;
    // The texts that say which settings are one for all homes (held once on
    // the home object): the titles of the acceleration, limit distance and
    // its switch and end position, and the caption of the radio buttons.
    static constexpr UINT kSharedTexts[] = {41214, 41236, 41238, 41248, 44049};
    // The Online tab: the homes' readings, in every family.
    static constexpr UINT kOnline = 4326, kOnlineOption = 4326;
    static constexpr uint16_t kCompleteMask = 0xF;
    static constexpr RegistryIdType kOffsetType = 0x203B, kOnSensorAction = 0x203E;

    vmHome(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmHome() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    int _CleanUpNode() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

protected:
    void ApplyOnline(UINT online) override;

private:
    void PollCommand(bool on);
    CalcOnlineHome m_command;
    // The radio buttons' parameter controls and the values they stand for.
    struct Radio {
        UINT id;
        UINT parameterControl;
        long value;
    };
    static const Radio* RadioOf(UINT id);
};
