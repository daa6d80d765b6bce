/*
 * Sets up the programmable limit switch page on top of the shared instance-count page. Layout
 * describes the table, count control, tab and messages to that base, while vmPls adds the wiring
 * lists. Control binding and sizing are offered to the lists first and fall through to the base
 * when the lists answer with a negative number. A changed count updates the wiring model and then
 * reloads the lists.
 */
#include "projmodel/io/Pls.h"

#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/IViewkit.h"

namespace pls {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Pls", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Pls(u, v, r);
                                        }};
    return &node;
}
// Initialising this pointer is what runs the registration at start-up; later calls of Register
// return the same static node.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

userdata::PageLayout Layout() {
    constexpr CalcPublisherItem kEnd = {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};
    // The table has seven headings and seven widths but six value entries, because the leading "#"
    // column has no registry item. Headings, widths and entries are matched by position, so a new
    // column has to be added to all of them at the same place.
    userdata::PageLayout layout{
        vmPls::kPls,
        vmPls::kPlsInstance,
        vmPls::kPls,
        0,
        32,  // derived: the bounds the description data gives PLS.cvxTableSize when the registry holds none
        vmPls::kCount,
        vmPls::kCountEntry,
        {io::WiringLists::kTabDialog, io::WiringLists::kDestinationPane, io::WiringLists::kSourcePane},
        {{io::WiringLists::kTabDialog, "Assignments"}},
        {vmPls::kTable, vmPls::kDialog,
         {"#", "Source", "ON Point", "OFF Point", "Direction", "Rotary Enable", "Rollover Point"},
         {5.0f, 2.5f, 2.5f, 2.3f, 1.2f, 1.0f, 2.0f}, "Pls_Window",
         {{vmPls::kSource, ATTR_cvxValue}, {vmPls::kOnPosn, ATTR_cvxValue}, {vmPls::kOffPosn, ATTR_cvxValue},
          {vmPls::kDirection, ATTR_cvxValue}, {vmPls::kRotaryRolloverEnable, ATTR_cvxValue},
          {vmPls::kRotaryRolloverPosn, ATTR_cvxValue}},
         false},
        {0, 0, {}, {}, "", {}, true},  // no online tree
        true,
        "You can not change the number of instances while online",
        "You are deleting PLS instances.\nDo you wish to continue?",
        {kEnd}};
    layout.onlineTab = false;
    return layout;
}

}  // namespace pls

vmPls::vmPls(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmInstanceCountPage(dialogId, node, view, resources, pls::Layout()),
      m_lists(*this, kGroup, "Pls", {"Destination", "Set From", "Polarity"}, {"Source", "Set From", "Polarity"}) {}

vmPls::~vmPls() = default;

int vmPls::_FirstChangeMapping(UINT controlId) {
    if (IViewkit* control = GetControl(controlId)) {
        // Zero or more is the lists' own answer and is returned as it is; a negative result means
        // the control isn't theirs.
        const int list = m_lists.Bind(controlId, control);
        if (list >= 0) return list;
    }
    return vmInstanceCountPage::_FirstChangeMapping(controlId);
}

int vmPls::DialogLoaded(UINT dialogId) {
    // The lists are connected for the page's own dialog only, and before the base does its part of
    // the loading.
    if (dialogId == m_uiDialog) m_lists.Connect();
    return vmInstanceCountPage::DialogLoaded(dialogId);
}

int vmPls::SetSize(UINT dialogId, RECT& area) {
    // An empty area, or a call before the dialog is loaded, is left alone.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    if (m_lists.Size(dialogId, area) >= 0) return 1;
    return vmInstanceCountPage::SetSize(dialogId, area);
}

int vmPls::ChangeOnlineStatus(UINT status) {
    // The lists know just online or not, so any status but 1 reaches them as 0; the base gets the
    // status unchanged.
    m_lists.SetOnline(status == 1 ? 1 : 0);
    return vmInstanceCountPage::ChangeOnlineStatus(status);
}

int vmPls::_CleanUpNode() {
    m_lists.Release();
    return vmInstanceCountPage::_CleanUpNode();
}

void vmPls::CountChanged(long oldCount, long newCount) {
    if (ZentarWireing* wiring = io::Wiring(GetpUApp())) {
        // Going from 8 switches to 4 resyncs the whole group; going from 4 to 8 reports the PLS
        // object to the wiring instead. The lists are loaded afterwards so that they show the
        // wiring as it stands after the change.
        if (newCount < oldCount) wiring->ResyncGroup(kGroup);
        else if (newCount > oldCount) wiring->AddInstance(kPls);
    }
    m_lists.Load(true);
}

UApp3Pls::UApp3Pls(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idPls, kCaption, 28, kHelpIdBase + vmPls::kDialog) {
    SetViewManager(new vmPls(vmPls::kDialog, this, view, resources));
    _Initialize();
}

UApp3Pls::~UApp3Pls() = default;

void UApp3Pls::Print(PrintJob* job) {
    // Seven column positions and headings go with six items; "#" again comes first without one.
    userdata::PrintTable(*this, job, vmPls::kPls, vmPls::kPlsInstance, {50, 100, 225, 325, 425, 500, 600},
                         {"#", "Source", "ON Posn", "OFF Posn", "Direction", "Rotary Enable", "Rollover Posn"},
                         {vmPls::kSource, vmPls::kOnPosn, vmPls::kOffPosn, vmPls::kDirection,
                          vmPls::kRotaryRolloverEnable, vmPls::kRotaryRolloverPosn});
}
