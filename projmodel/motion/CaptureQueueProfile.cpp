/*
 * Builds the three instance-count pages and their tree nodes mostly out of data. A CountPageKind
 * constant and a layout function describe a page; the layout goes to the shared
 * vmInstanceCountPage, and vmMotionCountPage adds the Assignments tab on top of it. Control ids
 * are offered to m_assignments before the shared page sees them. A changed count first adjusts the
 * wiring and then refreshes the assignment lists. The base part of a node must exist before its
 * page is made, because the layouts for captures and profiles ask the node for its application.
 */
#include "projmodel/motion/CaptureQueueProfile.h"

#include "corelib/IRegistry.h"
#include "platform/resmodule.h"
#include "projmodel/CUApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/io/WiringLists.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace count_pages {

namespace mid = motion::ids;
using userdata::PageLayout;
using userdata::TreeLayout;

// Index -1 sets this entry apart from the polled ones, which count from 0. It has to stay last in
// a poll list; the profile page's list holds nothing else.
constexpr CalcPublisherItem kPollEnd = {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};
// The count's bounds when the registry gives none (derived: the smallest and
// a small largest count the description data allows every kind).
constexpr long kLowest = 0, kHighest = 8;
constexpr UINT kCaptureDialog = 4099, kQueueDialog = 4101, kProfileDialog = 4117;
// The pages share these two list ids, so it is the dialog named beside the id in a TreeLayout that
// tells the lists apart.
constexpr UINT kSettingsList = 44009, kOnlineList = 44213;

// The address is object, placeholder, item. minRev travels with the entry, so a layout can list an
// item without checking the revision itself.
CalcPublisherItem Polled(int index, int minRev, const CountPageKind& k, RegistryIdType item) {
    return {index, 1, 1, minRev, 32000, 1023, {k.object, k.placeholder, item, 0, 0}};
}

// Without a node or an application a null registry is passed on, so the layout functions can call
// this without checks of their own.
int TypeOf(UAppNodeBase* node) {
    return setup::RegistryType(node && node->GetUApp() ? node->GetUApp()->GetIRegistry() : nullptr);
}
int RevOf(UAppNodeBase* node) {
    return setup::ModuleRev(node && node->GetUApp() ? node->GetUApp()->GetIRegistry() : nullptr);
}

// Whether the family module holds a dialog (an Online tab without a template is left out).
bool ModuleHas(UAppNodeBase* node, UINT dialog) {
    // A missing node, application or resource module gives false, the same answer as a missing
    // template, so the caller leaves the tab out in all these cases.
    CUApp* uapp = node ? node->GetUApp() : nullptr;
    HINSTANCE module = uapp ? uapp->GetResourceModule() : nullptr;
    return module && module->Find(plat::RT_DIALOG, static_cast<WORD>(dialog)) != nullptr;
}

// A kind's page: its table counted by itself within the default bounds, the
// page and its Online tab `online` loaded before the Assignments dialogs,
// and its setup and online lists.
PageLayout KindLayout(const CountPageKind& k, UINT online, TreeLayout setup, TreeLayout onlineList,
                      const char* onlineMessage, const char* deleteQuestion, std::vector<CalcPublisherItem> polls) {
    // The order of the dialogs matters: the page's own is entry 0 and the Online dialog entry 1,
    // which ProfileLayout relies on when it erases by position. The three wiring dialogs are
    // listed even if the Assignments tab is not shown; DialogLoaded makes up for that.
    return {k.object,
            k.placeholder,
            k.object,
            kLowest,
            kHighest,
            k.countList,
            k.countEntry,
            {k.dialog, online, io::WiringLists::kTabDialog, io::WiringLists::kDestinationPane,
             io::WiringLists::kSourcePane},
            {{online, "Online"}},
            std::move(setup),
            std::move(onlineList),
            false,
            onlineMessage,
            deleteQuestion,
            std::move(polls)};
}

// Headings and widths run in step, and there is one column fewer, because "#" has no registry item
// behind it: six headings, six widths and five columns here.
PageLayout CaptureLayout(int rev) {
    const auto& k = vmCapture::kKind;
    TreeLayout online{kOnlineList,
                      vmMotionCountPage::kOnlineDialog,
                      {"#", "Name", "MasterPosition", "PositionCommand", "PositionFeedback", "Time"},
                      {5.0f, 2.5f, 1.0f, 1.0f, 1.0f, 1.0f},
                      "Capture_OnlineWindow",
                      {{mid::kName, ATTR_korValue},
                       {mid::kCapturedMasterPosition, ATTR_korValue},
                       {mid::kCapturedPositionCommand, ATTR_korValue},
                       {mid::kCapturedPositionFeedback, ATTR_korValue},
                       {mid::kCapturedTime, ATTR_korValue}},
                      true};
    // The homed position is listed from revision 17, the same limit its poll entry carries below.
    // All three vectors grow together, to 7, 7 and 6 entries; adding to only one would shift the
    // values against their headings.
    if (rev > 16) {
        online.headings.push_back("MasterPosnHomed");
        online.widths.push_back(1.0f);
        online.columns.push_back({mid::kCapturedMasterPosHomed, ATTR_korValue});
    }
    // The settings list works on ATTR_cvxValue and the online list on ATTR_korValue. The poll
    // entries do not depend on rev: index 3 is listed for every revision and leaves the limit to
    // its minRev of 17.
    return KindLayout(k, vmMotionCountPage::kOnlineDialog,
            {kSettingsList, k.dialog, {"#", "Name"}, {5.0f, 2.5f}, "Capture_Window", {{mid::kName, ATTR_cvxValue}},
             false},
            online,
            "You can not change the number of instances while online.",
            "You are deleting Captures.\nDo you wish to continue?",
            {Polled(0, 9, k, mid::kCapturedMasterPosition),
             Polled(1, 9, k, mid::kCapturedPositionCommand),
             Polled(2, 9, k, mid::kCapturedPositionFeedback),
             Polled(3, 17, k, mid::kCapturedMasterPosHomed),
             Polled(4, 9, k, mid::kCapturedTime), kPollEnd});
}

// Nothing here depends on the device, so no revision is passed in. The settings list has six
// headings for five items and the online list five for four, "#" being the extra one in both.
PageLayout QueueLayout() {
    const auto& k = vmQueue::kKind;
    return KindLayout(k, vmMotionCountPage::kOnlineDialog,
            {kSettingsList,
             k.dialog,
             {"#", "Name", "QueueSize", "FullLevel", "Source", "QueueOffset"},
             {5.0f, 2.5f, 1.2f, 1.2f, 2.0f, 2.0f},
             "Queue_Window",
             {{mid::kName, ATTR_cvxValue},
              {mid::kQueueSize, ATTR_cvxValue},
              {mid::kFullLevel, ATTR_cvxValue},
              {mid::kSource, ATTR_cvxValue},
              {mid::kQueueOffset, ATTR_cvxValue}},
             false},
            {kOnlineList,
             vmMotionCountPage::kOnlineDialog,
             {"#", "Name", "DataIn", "DataOut", "ExitPosition"},
             {5.0f, 2.5f, 2.0f, 2.0f, 2.0f},
             "Queue_OnlineWindow",
             {{mid::kName, ATTR_korValue},
              {mid::kDataIn, ATTR_korValue},
              {mid::kDataOut, ATTR_korValue},
              {mid::kExitPosition, ATTR_korValue}},
             true},
            "You can not change the number of instances while online",
            "You are deleting queues.\nDo you wish to continue?",
            {Polled(0, 10, k, mid::kDataIn), Polled(1, 10, k, mid::kDataOut),
             Polled(2, 10, k, mid::kExitPosition), kPollEnd});
}

// Needs the node and not just a revision, since the Online dialog depends on the registry type, on
// the revision and on what the resource module contains.
PageLayout ProfileLayout(UAppNodeBase* node) {
    const auto& k = vmProfiles::kKind;
    const UINT online = vmProfiles::OnlineDialogFor(TypeOf(node), RevOf(node));
    PageLayout layout = KindLayout(
        k, online,
        {kSettingsList, k.dialog, {"#", "Name"}, {5.0f, 2.5f}, "Profiler_Window", {{mid::kName, ATTR_cvxValue}}, false},
        {0, 0, {}, {}, "", {}, true},  // no online list
        "You can not change the number of instances while online.",
        // A smaller count deletes profiles: it is asked about as on the other count pages.
        "You are deleting Profiles.\nDo you wish to continue?", {kPollEnd});
    // The three edits belong together. Entry 1 is the Online dialog, so it leaves the list of
    // dialogs along with its tab and the flag; the page's own dialog and the wiring dialogs stay,
    // and the page works without an Online tab.
    if (!ModuleHas(node, online)) {
        layout.dialogs.erase(layout.dialogs.begin() + 1);
        layout.tabs.clear();
        layout.onlineTab = false;
    }
    return layout;
}

// The profile page's own controls: title, value and units of the position and
// velocity commands of profiles 0 (44242-44247) and 1 (44248-44253).
constexpr UINT kProfileEntries[] = {41756, 41754, 41755, 41768, 41766, 41767};

}  // namespace count_pages

using namespace count_pages;

// Pages and nodes keep a reference to their kind, not a copy, so these constants must have static
// storage.
const CountPageKind vmCapture::kKind{"Capture", mid::kCapture, mid::kCaptureInstance, kCaptureDialog, 44218, 40665,
                                     26, "Capture"};
const CountPageKind vmQueue::kKind{"Queue", mid::kQueue, mid::kQueueInstance, kQueueDialog, 44219, 42099, 27, "Queue"};
// The prefix for list names is "Profiler" although the name is "Profiles". ProfileLayout spells
// its settings list "Profiler_Window" in the same way, so the two should change together.
const CountPageKind vmProfiles::kKind{"Profiles", mid::kProfile, mid::kProfileInstance, kProfileDialog, 44255, 41769,
                                      31, "Profiler"};

// ---- pages ----

vmMotionCountPage::vmMotionCountPage(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources,
                                     const CountPageKind& kind, userdata::PageLayout layout)
    : vmInstanceCountPage(dialogId, node, view, resources, std::move(layout)), m_kind(kind),
      m_assignments(*this, kind.wiringGroup, kind.persistence, "Set From") {
    m_assignments.SetBits(0, 0, 0);  // the page's own mask counts the Assignments dialogs
}

vmMotionCountPage::~vmMotionCountPage() = default;

// A claim of 0 or more means the control belongs to the Assignments tab and is the final answer; a
// negative one passes the id on to the shared page.
int vmMotionCountPage::_FirstChangeMapping(UINT id) {
    const int claimed = m_assignments.Claim(id);
    if (claimed >= 0) return claimed;
    const int result = vmInstanceCountPage::_FirstChangeMapping(id);
    // Runs after the shared page has handled the tab control, so "Assignments" is added behind
    // whatever that page put there. The queried interface is released here once the page is
    // loaded.
    if (id == kTab && setup::AssignmentsTab::Shown(*this)) {
        if (auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
            tab->LoadDialog(m_assignments.TabDialog(), "Assignments", 1);
            tab->Release();
        }
    }
    return result;
}

// The layout names the wiring dialogs in any case, but they never load when the tab is not shown.
// Reporting them by hand keeps the shared page from waiting for them. The calls name the base
// class, so they do not come back into this override.
int vmMotionCountPage::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // Without assignments shown their dialogs count as loaded from the start.
        if (!setup::AssignmentsTab::Shown(*this))
            for (UINT d : {io::WiringLists::kTabDialog, io::WiringLists::kDestinationPane, io::WiringLists::kSourcePane})
                vmInstanceCountPage::DialogLoaded(d);
        m_assignments.Connect();
    }
    return vmInstanceCountPage::DialogLoaded(dialogId);
}

int vmMotionCountPage::SetSize(UINT dialogId, RECT& area) {
    // An area without width or height, or a size that comes before the main dialog has loaded, is
    // turned down with 0.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    // The main dialog goes straight to the shared page. Other dialogs are offered to the wiring
    // panes first, and one they do not take, such as the Online dialog, falls through.
    if (dialogId != m_uiDialog && m_assignments.Size(dialogId, area)) return 1;
    return vmInstanceCountPage::SetSize(dialogId, area);
}

int vmMotionCountPage::ChangeOnlineStatus(UINT status) {
    // Only status 1 counts as online for the wiring lists; other values are passed to them as 0,
    // while the shared page gets the status unchanged.
    m_assignments.SetOnline(status == 1 ? 1 : 0);
    return vmInstanceCountPage::ChangeOnlineStatus(status);
}

void vmMotionCountPage::RefreshView() { m_assignments.Refresh(); }

int vmMotionCountPage::_CleanUpNode() {
    m_assignments.CleanUp();
    return vmInstanceCountPage::_CleanUpNode();
}

void vmMotionCountPage::CountChanged(long oldCount, long newCount) {
    // With no application, or with wiring of another type, the cast gives null and only the lists
    // are refreshed. A reduction resyncs the whole group, an increase calls AddInstance once with
    // the object id, and an equal count leaves the wiring alone. Refresh comes last so that the
    // lists read the wiring after the change.
    if (auto* wiring = dynamic_cast<ZentarWireing*>(GetpUApp() ? GetpUApp()->GetWiring() : nullptr)) {
        if (newCount < oldCount) wiring->ResyncGroup(m_kind.wiringGroup);
        else if (newCount > oldCount) wiring->AddInstance(m_kind.object);
    }
    m_assignments.Refresh();
}

// The revision is read once, while the base class is being constructed, so the columns stay fixed
// for the life of the page.
vmCapture::vmCapture(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmMotionCountPage(dialogId, node, view, resources, kKind, CaptureLayout(RevOf(node))) {}

vmQueue::vmQueue(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmMotionCountPage(dialogId, node, view, resources, kKind, QueueLayout()) {}

vmProfiles::vmProfiles(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmMotionCountPage(dialogId, node, view, resources, kKind, ProfileLayout(node)) {}

UINT vmProfiles::OnlineDialogFor(int type, int rev) {
    // The limit lies between 20 and 21: revision 20 gives 4171 and revision 21 gives 4205. Outside
    // the option family the revision plays no part.
    if (setup::IsOptionFamily(type)) return rev > 20 ? 4205 : 4171;
    return 4118;
}

void vmProfiles::BindCommand(UINT id) {
    // The remainder picks the entry and the quotient the profile: 44249 gives k = 7, so entry 1
    // (41754) of profile 1. Callers must keep id within 44242 to 44253; k is unsigned, and a lower
    // id would wrap round to a huge profile number.
    const UINT k = id - 44242;
    // A profile that does not exist hides its controls.
    ShowControl(id, TRUE);
    // Showing and enabling come before the binding, so a control hidden while its profile was
    // missing can return once the profile exists.
    EnableControl(id, TRUE);
    _SupportPhantomControl(id, kProfileEntries[k % 6], k / 6);
}

int vmProfiles::_FirstChangeMapping(UINT id) {
    // These twelve ids are taken before the wiring lists or the shared page are asked.
    if (id >= 44242 && id <= 44253) {
        BindCommand(id);
        return 1;
    }
    return vmMotionCountPage::_FirstChangeMapping(id);
}

void vmProfiles::CountChanged(long oldCount, long newCount) {
    vmMotionCountPage::CountChanged(oldCount, newCount);
    // Binds again because the count decides which profiles exist: going from 1 to 2 brings in
    // 44248 to 44253. Controls that are not there at the moment are skipped.
    for (UINT id = 44242; id <= 44253; ++id)
        if (GetControl(id)) BindCommand(id);
}

// ---- nodes ----

UApp3MotionCountNode::UApp3MotionCountNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id,
                                           UINT caption, int image, const CountPageKind& kind, std::vector<int> stops,
                                           std::vector<std::string> headings, std::vector<RegistryIdType> items)
    : SetupNode(uapp, view, resources, id, caption, image, kind.dialog), m_kind(kind), m_stops(std::move(stops)),
      m_headings(std::move(headings)), m_items(std::move(items)) {}

// Stops and headings match one to one, and items are one fewer because "#" has none: the queue
// table has six, six and five.
void UApp3MotionCountNode::Print(PrintJob* job) {
    userdata::PrintTable(*this, job, m_kind.object, m_kind.placeholder, m_stops, m_headings, m_items);
}

UApp3Capture::UApp3Capture(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3MotionCountNode(uapp, view, resources, idCapture, 19028, 42, vmCapture::kKind, {50, 100}, {"#", "Name"},
                           {mid::kName}) {
    // The page is made in the constructor's body, when the base node is complete, since
    // CaptureLayout already asks the node for its application. _Initialize follows once the page
    // is set.
    SetViewManager(new vmCapture(m_kind.dialog, this, view, resources));
    _Initialize();
}

// Prints the same five settings, in the same order, as the settings list in QueueLayout; a column
// added there needs a stop, a heading and an item here.
UApp3Queue::UApp3Queue(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3MotionCountNode(uapp, view, resources, idQueue, 19030, 26, vmQueue::kKind, {50, 100, 225, 325, 425, 525},
                           {"#", "Name", "QueueSize", "FullLevel", "Source", "QueueOffset"},
                           {mid::kName, mid::kQueueSize, mid::kFullLevel, mid::kSource, mid::kQueueOffset}) {
    SetViewManager(new vmQueue(m_kind.dialog, this, view, resources));
    _Initialize();
}

UApp3Profiles::UApp3Profiles(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3MotionCountNode(uapp, view, resources, idProfiles, 19034, 46, vmProfiles::kKind, {50, 100}, {"#", "Name"},
                           {mid::kName}) {
    // ProfileLayout reads the registry type, revision and resource module through this node while
    // the page is being constructed.
    SetViewManager(new vmProfiles(m_kind.dialog, this, view, resources));
    _Initialize();
}
