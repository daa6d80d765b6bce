// The analog input page of the drives with user ranges: the analog
// position limits enabled by their box, and a button that reads the
// settings the drive was taught back into the project.
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdAnalogInputWyb : public vmQdPage {
public:
    static constexpr UINT kBaseDialog = 4461;
    static constexpr UINT kIndexerDialog = 4472;
    static constexpr UINT kTeachUpload = 46169;
    static constexpr UINT kLimitEnable = 47103;

    vmQdAnalogInputWyb(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdAnalogInputWyb() override;

    int DisplayDialog(UINT instance) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;

private:
    BOOL _UploadTeachValues();
};
