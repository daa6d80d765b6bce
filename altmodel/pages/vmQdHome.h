// The home page of the indexer drives: two pairs of radio buttons over the
// Boolean offset type and on-sensor action, a button that starts the home
// on the drive, an "Online" tab, and the rules that tie the home settings
// together (a one-side home always homes to the sensor).
#pragma once
#include "altmodel/pages/vmQdPage.h"

class vmQdHome : public vmQdPage {
public:
    static constexpr UINT kDialog = 4404;
    static constexpr UINT kSpecifiedOffset = 44050;  // offset type 1
    static constexpr UINT kCalculatedOffset = 44051;  // offset type 0
    static constexpr UINT kHomeOnSensor = 44052;  // on-sensor action 0
    static constexpr UINT kBackOffSensor = 44053;  // on-sensor action 1
    static constexpr UINT kStartHome = 46113;
    static constexpr int kOpcodeHome = 0x8001;

    vmQdHome(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    int DisplayDialog(UINT instance) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _UpdateControls() override;
    using vmQdPage::GetAttribute;
    using vmQdPage::SetAttribute;

protected:
    const std::vector<qd::PageControl>& Controls() const override;
    const std::vector<qd::PageTab>& Tabs() const override;
};
