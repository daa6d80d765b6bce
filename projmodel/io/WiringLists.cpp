/*
 * Shows one wiring group as two tree lists beside a splitter and ties them to the wiring's
 * online-state object. Bind takes a reference on a list control, sets it up and fills it at once;
 * Load fills both lists again later. Connect hands over the two list pointers as they stand, so
 * the lists have to be bound before it. Release disconnects first and then drops the references;
 * the destructor runs it too, so the page must outlive this object.
 */
#include "projmodel/io/WiringLists.h"

#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "projmodel/wiring/WireNode.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"

namespace io {

namespace {
AssignmentsCalcObject* Calc(CUApp* uapp) {
    IUAppWiring* wiring = uapp ? uapp->GetWiring() : nullptr;
    return wiring ? wiring->GetAssignmentsCalcObject() : nullptr;
}
}  // namespace

WiringLists::WiringLists(BaseViewManager& page, int group, std::string name,
                         std::vector<std::string> destinationHeadings, std::vector<std::string> sourceHeadings)
    : m_page(page), m_group(group), m_name(std::move(name)), m_destinationHeadings(std::move(destinationHeadings)),
      m_sourceHeadings(std::move(sourceHeadings)) {}

WiringLists::~WiringLists() { Release(); }

int WiringLists::BindSplitter(BaseViewManager& page, IViewkit* control, UINT left, UINT right,
                              const std::string& section) {
    auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter);
    if (!splitter) return 0;
    if (CUApp* uapp = page.GetpUApp()) splitter->SetContainer(uapp);
    splitter->CreateLeftPane(left);
    splitter->CreateRightPane(right);
    splitter->SetPersistence(section);
    splitter->Release();
    return 1;
}

// Returns 1 when the control is bound, 0 when it lacks the needed interface or setup fails, and -1
// when the id belongs to someone else, so a page can go on to try its own controls.
int WiringLists::Bind(UINT controlId, IViewkit* control) {
    CUApp* uapp = m_page.GetpUApp();
    switch (controlId) {
    case kSplitter:
        return BindSplitter(m_page, control, kDestinationPane, kSourcePane, m_name + "_Splitter");
    case kDestinationList:
    case kSourceList: {
        const bool destination = controlId == kDestinationList;
        m_page.SetPublisherToCUApp(control);
        ITreeList*& member = destination ? m_destination : m_source;
        // A list may be bound again when its dialog is rebuilt; the reference from the earlier
        // binding is given back before the pointer is overwritten.
        if (member) member->Release();
        member = QueryControl<ITreeList>(control, IID_ITreeList);
        if (!member) return 0;
        if (FAILED(control->SetResourceInstance(uapp ? uapp->GetResourceModule() : nullptr))) return 0;
        member->SetColumns(destination ? m_destinationHeadings : m_sourceHeadings);
        if (uapp) member->SetImageList(&uapp->GetStandardImageList());
        member->SetDragType(0);
        member->SetPersistence(m_name + (destination ? "_Destination_Window" : "_Source_Window"));
        LoadOne(member, destination, true);
        return 1;
    }
    default:
        return -1;
    }
}

void WiringLists::LoadOne(ITreeList* list, bool destination, bool sort) {
    if (!list) return;
    // Tree 2 holds the destinations and tree 1 the sources. A finder, when set, replaces the
    // search by group id, and it is not called without a head node.
    WireNode* head = WireTree(m_page.GetpUApp(), destination ? 2 : 1);
    WireNode* branch = !head ? nullptr : m_finder ? m_finder(head, destination) : head->FindByNodeType(m_group, 1);
    // The group's branch is the first node of the group; its points follow below it.
    WireNode* first = branch ? branch->FirstChild() : nullptr;
    // Clearing comes before the test for a first node, so a group without points shows an empty
    // list instead of its former rows.
    list->RemoveAllData();
    if (!first) return;
    list->LoadTree(*first);
    if (sort) list->SortTree(0, 1, nullptr);
}

void WiringLists::Load(bool sort) {
    LoadOne(m_destination, true, sort);
    LoadOne(m_source, false, sort);
}

int WiringLists::Size(UINT dialogId, const RECT& area) {
    UINT fill = 0;
    switch (dialogId) {
    case kTabDialog: fill = kSplitter; break;
    case kDestinationPane: fill = kDestinationList; break;
    case kSourcePane: fill = kSourceList; break;
    default: return -1;
    }
    if (IViewkit* control = m_page.GetControl(fill))
        control->SetWindowPos(0, 0, area.right - area.left, area.bottom - area.top);
    return 1;
}

void WiringLists::Connect() {
    if (AssignmentsCalcObject* calc = Calc(m_page.GetpUApp())) calc->Connect(m_source, m_destination);
}

void WiringLists::SetOnline(int online) {
    if (AssignmentsCalcObject* calc = Calc(m_page.GetpUApp())) calc->SetOnlineStatus(online);
}

void WiringLists::Release() {
    // Only the page that shows its lists has them connected.
    if (m_destination || m_source)
        if (AssignmentsCalcObject* calc = Calc(m_page.GetpUApp())) calc->Disconnect();
    // Nulling the pointers makes a second call harmless: it finds no list, so it neither
    // disconnects nor releases again.
    for (ITreeList** list : {&m_destination, &m_source})
        if (*list) {
            (*list)->Release();
            *list = nullptr;
        }
}

}  // namespace io
