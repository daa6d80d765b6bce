// The alternate-mode page: the default alternate operating mode chosen by
// three buttons, with only the setup tab of the chosen mode shown, and the
// pulse-mode and velocity-limit settings enabled by their boxes.
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdAltMode : public vmQdPage {
public:
    static constexpr UINT kDialog = 4433;

    vmQdAltMode(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdAltMode() override;

    int DisplayDialog(UINT instance) override;
    int _UpdateControls() override;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;
};
