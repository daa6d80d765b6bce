// The analog input page of the register-mapped drives before their user
// ranges: every control bound through the control table, an "Online" tab.
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdAnalogInput : public vmQdPage {
public:
    static constexpr UINT kDialog = 4440;

    vmQdAnalogInput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdAnalogInput() override;

    int DisplayDialog(UINT instance) override;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;
};
