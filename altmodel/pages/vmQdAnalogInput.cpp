/*
 * Puts the page on one template for the registry types it accepts. It lists no controls of its
 * own, so control requests are left to vmQdPage.
 */
#include "altmodel/pages/vmQdAnalogInput.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/QdPageSupport.h"

vmQdAnalogInput::vmQdAnalogInput(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmQdPage(dialog, node, view, resources) {}

vmQdAnalogInput::~vmQdAnalogInput() = default;

const std::vector<qd::PageControl>& vmQdAnalogInput::Controls() const {
    static const std::vector<qd::PageControl> none;
    return none;
}

// The template test runs on each call because it depends on this page's m_hResources, while both
// lists are shared.
const std::vector<qd::PageTab>& vmQdAnalogInput::Tabs() const {
    static const std::vector<qd::PageTab> none;
    static const std::vector<qd::PageTab> tabs = {{4441, "Online"}};
    return qd::HasTemplate(m_hResources, 4441) ? tabs : none;
}

// Types outside the test, such as 16, 17 and 20, leave m_uiDialog as it was.
int vmQdAnalogInput::DisplayDialog(UINT instance) {
    if (GetUappNode()) {
        const int t = qd::RegistryType(*GetUappNode());
        // The option-module types 7, 8, 9, 21 and 22 show the same template.
        if ((t >= 7 && t <= 15) || t == 18 || t == 19 || t == 21 || t == 22) m_uiDialog = kDialog;
    }
    return BaseViewManager::DisplayDialog(instance);
}
