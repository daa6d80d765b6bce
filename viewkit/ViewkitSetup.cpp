/*
 * Registers the window messages and adds the library's resource module to the chain once, while
 * the library's static objects are constructed, and keeps whether the module was added. The
 * message getters register by name again on each call, which yields the same number, so they hold
 * no state. The interpolation tables are built on first use and handed out by reference.
 */
#include "viewkit/ViewkitSetup.h"

#include "corelib/RegistryMessages.h"
#include "platform/resmodule.h"
#include "platform/winmsg.h"

namespace {

struct LoadTimeSetup {
    bool resources = false;
    LoadTimeSetup() {
        RegisterWindowMessage("Qd_FIND_HELP");
        RegisterWindowMessage("commdlg_FindReplace");
        CoRegistryAttributeChangedMsg();
        CoRegistryCloseAttributeMsg();
        CoRegistrySetAttributeMsg();
        CoRegistryGetAttributeMsg();
        CoRegistrySubscribeMsg();
        CoRegistryUnsubscribeMsg();
        resources = plat::AddModuleToChain("Viewkit");
    }
};

const LoadTimeSetup& Setup() {
    // A function-local static is built at the first call, so another static initializer that asks
    // ResourcesLoaded before g_loaded is set still gets a finished object.
    static const LoadTimeSetup setup;
    return setup;
}

// Runs when the library is loaded.
[[maybe_unused]] const LoadTimeSetup& g_loaded = Setup();

}  // namespace

UINT ViewkitSetup::FindHelpMsg() { return RegisterWindowMessage("Qd_FIND_HELP"); }
UINT ViewkitSetup::FindReplaceMsg() { return RegisterWindowMessage("commdlg_FindReplace"); }
bool ViewkitSetup::ResourcesLoaded() { return Setup().resources; }

const std::vector<ViewkitNamedValue>& ViewkitSetup::CamInterpolations() {
    static const std::vector<ViewkitNamedValue> table = {
        {"0 Linear", 0}, {"1 Square", 1}, {"2 S-Curve", 2}, {"3 Cosine", 3}, {"4 JerkFree", 4}};
    return table;
}

const std::vector<ViewkitNamedValue>& ViewkitSetup::SecondCamInterpolations() {
    static const std::vector<ViewkitNamedValue> table = {{"0 Linear", 0}, {"5 Cubic", 5}};
    return table;
}

std::string ViewkitSetup::TextOf(const std::vector<ViewkitNamedValue>& table, int value) {
    for (const ViewkitNamedValue& e : table) {
        if (e.value == value) return e.text;
    }
    return {};
}
