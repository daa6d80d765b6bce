// The analog output page of the register-mapped drives: the two channels'
// source, offset, scale and feedback on one template, each control bound to
// its channel's instance. A new source offers its default scaling.
#pragma once
#include "altmodel/pages/QdPageSupport.h"
#include "altmodel/pages/vmQdPage.h"

class vmQdAnalogOutput : public vmQdPage {
public:
    static constexpr UINT kDialog = 4407;
    static constexpr UINT kSource1 = 46032;
    static constexpr UINT kSource2 = 46040;

    // The scaling a source starts with: scale, the user and voltage limits.
    struct Defaults {
        long scale, maxUser, minUser;
        short maxVoltage, minVoltage;
    };
    static Defaults DefaultsFor(int source);

    vmQdAnalogOutput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdAnalogOutput() override;

    int DisplayDialog(UINT instance) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    // A parameter of DriveAnalogOutput.<channel>.
    static qd::InstanceItem ChannelItem(RegistryIdType parameter) { return {20508, 41215, parameter}; }

    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;
    // The page scales by minimum and maximum limits too.
    virtual bool HasLimits() const { return false; }
    // Offers the source's default scaling to the channel (1 or 2); on Yes
    // writes the offset and scale, and with the limits also the four limits.
    void _ResetScalingForSource(const TqlVariant& source, int channel);
    // The phantom controls of both channels: offset, scale, feedback and,
    // with the limits, the four limit values.
    static std::vector<qd::PageControl> ChannelControls(bool limits);
};
