// The analog output page of the drives with user ranges: each channel
// scales either by offset and scale or by its minimum and maximum limits,
// which the drive can be taught and the page reads back.
#pragma once
#include "altmodel/pages/vmQdAnalogOutput.h"

class vmQdAnalogOutputWyb : public vmQdAnalogOutput {
public:
    static constexpr UINT kDialogWyb = 4460;
    static constexpr UINT kTeach1 = 46170;
    static constexpr UINT kTeach2 = 46171;
    static constexpr UINT kMode1 = 46196;
    static constexpr UINT kMode2 = 46197;

    vmQdAnalogOutputWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdAnalogOutputWyb() override;

    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    bool HasLimits() const override { return true; }

private:
    BOOL _UploadTeachValues(int channel);
    int _GetMinMaxMode(int channel);
};
