/*
 * Keeps a node's numbered children in step with the instances that a registry object holds. A new
 * instance is created in the registry first, because the number it gets there decides where
 * InsertInstance puts the node; the load, the wiring and the views follow. Both ways of deleting
 * go through RemoveInstanceNode, which asks the page and the registry before it touches the
 * wiring, the lists and the node. CreateUappFromRegistry discards the children and probes the
 * registry for them again. These paths share m_pCurrentInstance, which drives the delete command,
 * so a node must stop being current before it is destroyed.
 */
#include "projmodel/UApp3CommonInstances.h"
#include "platform/trim.h"

#include "appframe/PrintJob.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/UAppCommonInstance.h"
#include "registry/calc/CalcInstanceSteps.h"
#include "registry/VariantInt.h"

#include <algorithm>
#include <cstdio>

// Named apart: the library's sources share unity batches.
namespace common_instances {

// Text beyond 1023 characters is cut off by the bound given to snprintf. The arguments end up as C
// varargs, so a std::string has to be passed as c_str().
std::string Format(const char* format, auto... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

void RegistryFailed(HRESULT result) {
    plat::MessageBox(Format("Internal Error: Registry Interface call failed, result = %X\n", static_cast<unsigned>(result)),
                     {}, MB_OK);
}

}  // namespace common_instances



UApp3CommonInstances::UApp3CommonInstances(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {}

UApp3CommonInstances::~UApp3CommonInstances() = default;

// Collects the children through a cast, so a child of another class is left out. The result is a
// copy of the pointers in child order: it stays usable while the chain changes, but not once a
// node in it is deleted.
std::vector<UAppCommonInstance*> UApp3CommonInstances::Instances() {
    std::vector<UAppCommonInstance*> out;
    ForEachChild([&](UAppNodeBase& c) {
        if (auto* i = dynamic_cast<UAppCommonInstance*>(&c)) out.push_back(i);
        return true;
    });
    return out;
}

int UApp3CommonInstances::SetCurrentInstance(UAppCommonInstance* node) {
    m_pCurrentInstance = node;
    return UpdateDeleteCommand();
}

int UApp3CommonInstances::UpdateDeleteCommand() {
    int items = 0;
    m_CommandItems.GetNumberOfItems(items);
    // Index 1 exists from two items on, so a command table that is empty or holds a single item is
    // left alone. Style 1 greys the command and 0 enables it.
    if (items > kDeleteItem) m_CommandItems.SetStyle(kDeleteItem, m_pCurrentInstance ? 0 : 1);
    return 1;
}

TqlOnCmdItem* UApp3CommonInstances::GetCommandItems() {
    int items = 0;
    m_CommandItems.GetNumberOfItems(items);
    return items ? &m_CommandItems : nullptr;
}

int UApp3CommonInstances::GetInstanceCount() const { return static_cast<int>(CountChildren()); }

int UApp3CommonInstances::RenumberChildren() {
    int n = 0;
    // Numbers run from 0 in child order, so children 0, 1 and 3 become 0, 1 and 2. This changes
    // the nodes and not the registry, which must have closed the same gap already.
    for (UAppCommonInstance* i : Instances()) i->SetInstance(n++);
    return 1;
}

void UApp3CommonInstances::GetInstanceInfoList(int type, std::vector<std::string>& texts) {
    texts.clear();
    for (UAppCommonInstance* i : Instances()) texts.push_back(i->GetInfoText(type));
}

void UApp3CommonInstances::GetInstanceNameList(std::vector<TqlRes<std::string>>& list) {
    list.clear();
    for (UAppCommonInstance* i : Instances()) {
        TqlRes<std::string> column(i->GetName());
        // The number travels with the text as attribute 1, so a row leads back to its instance
        // even when two names are equal.
        column.SetAttribute(1, static_cast<DWORD>(i->GetInstance()));
        list.push_back(column);
    }
}

void UApp3CommonInstances::GetInstanceNumberList(std::vector<TqlRes<std::string>>& list) {
    list.clear();
    for (UAppCommonInstance* i : Instances()) {
        TqlRes<std::string> column(std::to_string(i->GetInstance()));
        column.SetAttribute(1, static_cast<DWORD>(i->GetInstance()));
        list.push_back(column);
    }
}

int UApp3CommonInstances::CreateRegistryInstance(UAppCommonInstance* node) {
    IRegistry* registry = _GetRegistryInterface();
    if (!registry || !node) return 0;
    RegistryIdType collection[5] = {GetRegistryObjectId(), 0, 0, 0, 0};
    RegistryIdType newId = 0;
    HRESULT r = registry->CreateInstance(collection, GetInstanceParameterId(), newId);
    // E_FAIL is taken as the sign that no further instance fits and gets a message of its own;
    // other failures show their result code.
    if (r == E_FAIL) {
        plat::MessageBox("Error: The maximum limit of Instances is reached.", {}, MB_OK);
        return 0;
    }
    if (FAILED(r)) {
        common_instances::RegistryFailed(r);
        return 0;
    }
    RegistryIdType name[5] = {GetRegistryObjectId(), newId, UAppCommonInstance::kNameParameter, 0, 0};
    TqlVariant value;
    r = registry->GetAttribute(name, ATTR_cvxValue, value);
    if (FAILED(r)) {
        common_instances::RegistryFailed(r);
        return 0;
    }
    // The low byte of the id is the instance number: 0x8103 gives 3. The high byte can be dropped
    // because GetInstanceId rebuilds it from the collection's template.
    node->SetInstance(static_cast<int>(newId & 0xFF));
    node->SetName(value.GetText());
    return 1;
}

int UApp3CommonInstances::InsertInstance(UAppCommonInstance* node) {
    // Selecting comes before the null test, so a null node clears the current instance and greys
    // the delete command although the answer is 0.
    SetCurrentInstance(node);
    if (!node) return 0;
    while (GetSize() < 4) Add(TqlRes<std::string>(std::string()));
    SetColumnAttribute(kAttrExpanded, 1);
    // Keeps the children in rising number order: with 0, 1 and 3 present, a node numbered 2 goes
    // in front of 3. The node's number must therefore be set before the call. When no child has a
    // higher number the node is appended.
    for (UAppCommonInstance* i : Instances())
        if (i->GetInstance() > node->GetInstance()) {
            i->InsertBefore(node);
            // The parent's link names a member of its chain; a node put in
            // front of the head is still found from it.
            return 1;
        }
    AddChild(node);
    return 1;
}

// The order of steps matters: the registry must give the node its number before InsertInstance can
// place it, and the node must have its parent before InstanceLoadFromRegistry can build its
// address. When the registry step fails, a node without a parent is deleted, so the caller must
// not touch it afterwards.
int UApp3CommonInstances::AddNewInstance(UAppCommonInstance* node) {
    if (!node) return 0;
    if (!CreateRegistryInstance(node)) {
        // A node that never joined the tree goes here.
        if (m_pCurrentInstance == node) SetCurrentInstance(nullptr);
        if (!node->GetParent()) delete node;
        return 0;
    }
    if (!InsertInstance(node)) return 0;
    int ok = 1;
    std::string messages;
    node->InstanceLoadFromRegistry(ok, messages, 0);
    if (IUAppWiring* wiring = m_pUApp ? m_pUApp->GetWiring() : nullptr) wiring->AddInstance(GetRegistryObjectId());
    if (m_pView) m_pView->RefreshView();
    if (m_pUApp) {
        m_pUApp->RefreshChoiceTreeView();
        // InsertInstance made the new node current, which is why this asks for its page.
        m_pUApp->RequestNodePage(m_pCurrentInstance);
    }
    return 1;
}

bool UApp3CommonInstances::InstanceAddress(int number, RegistryIdType out[5], bool reportFailure) {
    IRegistry* registry = _GetRegistryInterface();
    const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), 0, 0, 0};
    const HRESULT r = registry ? registry->ConvertInstance(templ, out, static_cast<unsigned short>(number)) : E_FAIL;
    // S_FALSE passes this test, so a number that converts but has no instance still yields an
    // address. DeleteAndRenumberInstance needs that when it asks for a number that a move has just
    // vacated, and does its own stricter S_OK test where the instance must exist.
    if (FAILED(r)) {
        if (reportFailure) common_instances::RegistryFailed(r);
        return false;
    }
    return true;
}

bool UApp3CommonInstances::ConfirmWiredDelete(const RegistryIdType* address, const std::string& question,
                                              const std::string& caption) {
    IUAppWiring* wiring = m_pUApp ? m_pUApp->GetWiring() : nullptr;
    // Without an application, a wiring or a wire on this address there is nothing to ask, and the
    // delete goes on. Once the question is shown, any answer but Yes stops it.
    if (!wiring || !wiring->IsAddressWired(address)) return true;
    return plat::MessageBox(question, caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Both delete methods end here, with the address converted and the user's consent obtained. The
// steps that can refuse come first, so after false the node still exists and is still in the tree;
// after true the pointer is dead and the caller must not use it.
bool UApp3CommonInstances::RemoveInstanceNode(UAppCommonInstance* node, RegistryIdType* address) {
    IRegistry* registry = _GetRegistryInterface();
    if (!registry) return false;
    // The node's page is left first: a page that will not be left keeps
    // its node, and then nothing may change in the registry either.
    if (m_pUApp && !m_pUApp->LeaveSubtree(node, this)) return false;
    // The wiring names the instance by its variable handle, which the
    // registry can tell only while the instance exists.
    int handle = 0;
    IKor3Variables* variables = nullptr;
    if (SUCCEEDED(registry->GetZentarVariables(&variables)) && variables) {
        // A handle of 0 stands for none: when the look-up fails the delete still goes on, and the
        // wiring call further down is skipped.
        if (FAILED(variables->GetVarHandle(address, handle))) handle = 0;
        variables->Release();
    }
    const HRESULT r = registry->DeleteInstance(address);
    if (FAILED(r)) {
        common_instances::RegistryFailed(r);
        return false;
    }
    // The wiring is told after the registry has agreed, so a refused delete leaves the wires in
    // place.
    if (IUAppWiring* wiring = m_pUApp ? m_pUApp->GetWiring() : nullptr)
        if (handle) wiring->RemoveInstance(handle, 1);
    SetCurrentInstance(nullptr);
    // The lists that show the node let it go while it still exists: an
    // event of a list emptying itself may name the row it had.
    node->Detach();
    AfterChange();
    if (m_pUApp) m_pUApp->ForgetSubtree(node);
    // A list that lets the node go reports a click on its row as the focus
    // leaves it: the node is made current again and must not stay so.
    if (m_pCurrentInstance == node) SetCurrentInstance(nullptr);
    delete node;
    return true;
}

void UApp3CommonInstances::AfterChange() {
    if (m_pUApp) m_pUApp->RefreshChoiceTreeView();
    if (m_pView) m_pView->RefreshView();
}

// Deletes without closing the gap: after 1 is removed from 0, 1 and 2, the remaining children keep
// the numbers 0 and 2. The answer is 0 when nothing is current, when the user declines or when a
// step fails.
int UApp3CommonInstances::DeleteCurrentInstance() {
    UAppCommonInstance* node = m_pCurrentInstance;
    if (!node) return 0;
    RegistryIdType address[5] = {};
    if (!InstanceAddress(node->GetInstance(), address, true)) return 0;
    const std::string name = plat::TrimRight(node->GetName(), plat::kPadding);
    const std::string question =
        name + " is currently wired in the assignments view.\n\nDo you want to continue deleting " + name +
        " and its associated wires?";
    if (!ConfirmWiredDelete(address, question, "Deleting " + name + "...")) return 0;
    return RemoveInstanceNode(node, address) ? 1 : 0;
}

// Deletes the node as DeleteCurrentInstance does, then lets the registry close the gap and follows
// it in the wiring and the nodes. A null node counts as done and answers 1, whereas
// DeleteCurrentInstance answers 0 when nothing is current.
int UApp3CommonInstances::DeleteAndRenumberInstance(UAppCommonInstance* node) {
    if (!node) return 1;
    const std::string name = plat::TrimRight(node->GetName(), plat::kPadding);
    const int number = node->GetInstance();
    RegistryIdType address[5] = {};
    IRegistry* registry = _GetRegistryInterface();
    const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), 0, 0, 0};
    // S_FALSE: the number converts, but the registry has no such instance.
    if (!registry || registry->ConvertInstance(templ, address, static_cast<unsigned short>(number)) != S_OK) {
        plat::MessageBox(common_instances::Format("Delete Fails: %s (Instance %d) Instance does not exist in the registry.\n",
                                name.c_str(), number),
                         {}, MB_OK);
        return 0;
    }
    const std::string question = common_instances::Format(
        "%s(Instance %d) is currently wired in the assignments view.\n\nDo you want to continue deleting %s and its "
        "associated wires?",
        name.c_str(), number, name.c_str());
    if (!ConfirmWiredDelete(address, question, common_instances::Format("Deleting %s(Instance%d)...", name.c_str(), number))) return 0;
    if (!RemoveInstanceNode(node, address)) return 0;
    IUAppWiring* wiring = m_pUApp ? m_pUApp->GetWiring() : nullptr;
    if (wiring) wiring->BuildProgram();

    // The registry moves the instances above the gap down one at a time;
    // each move is followed in the wire program. There are never more moves
    // than the registry has instance numbers.
    RegistryIdType collection[5] = {GetRegistryObjectId(), 0, 0, 0, 0};
    short moved = -1;
    for (unsigned step = 0; step < CalcInstanceSteps::kMaxInstances; ++step) {
        // E_PENDING reports a move that has been made, with its target number in moved; another
        // result, or a negative number, ends the loop.
        if (registry->RenumberInstance(collection, moved) != E_PENDING || moved < 0) break;
        RegistryIdType from[5] = {}, to[5] = {};
        // With moved at 2, instance 3 has become 2, so its wires go from address 3 to address 2.
        // If either address cannot be had, that move is passed over without a message box and the
        // loop goes on.
        if (wiring && InstanceAddress(moved + 1, from, false) && InstanceAddress(moved, to, false))
            wiring->Rewire(from, to);
    }
    // The nodes behind the gap still carry their old numbers; counting again from 0 brings them in
    // line with the registry.
    RenumberChildren();
    AfterChange();
    return 1;
}

void UApp3CommonInstances::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // Cleared directly because the nodes are about to be deleted; the delete command is brought up
    // to date once the children are rebuilt.
    m_pCurrentInstance = nullptr;
    // The old children leave the lists that show them before they go.
    std::vector<TqlNode<>*> old;
    while (TqlNode<>* child = GetChild()) old.push_back(child->Detach());
    if (!old.empty()) {
        AfterChange();
        for (TqlNode<>* child : old) {
            if (m_pUApp) m_pUApp->ForgetSubtree(dynamic_cast<UAppNodeBase*>(child));
            delete child;
        }
    }
    IRegistry* registry = _GetRegistryInterface();
    if (registry) {
        RegistryIdType countAddress[5] = {GetRegistryObjectId(), kCountParameter, 0, 0, 0};
        TqlVariant v;
        int64_t count = 0;
        HRESULT r = registry->GetAttribute(countAddress, ATTR_cvxValue, v);
        if (SUCCEEDED(r) && VariantToInt64(v, count)) {
        } else {
            RegistryIdType exponentAddress[5] = {GetRegistryObjectId(), kCountExponentParameter, 0, 0, 0};
            int64_t exponent = 0;
            r = registry->GetAttribute(exponentAddress, ATTR_cvxValue, v);
            // The fallback parameter gives the count as a power of two: 5 means 1 << 5 = 32. The
            // mask keeps the shift within 0 to 31, and the 64-bit operand keeps even 1 << 31
            // positive, so a negative count is free to mark failure.
            if (SUCCEEDED(r) && VariantToInt64(v, exponent)) count = int64_t{1} << (exponent & 0x1F);
            else count = -1;
        }
        if (count < 0) {
            common_instances::RegistryFailed(r);
        } else {
            // Instance numbers are 8 bits with 0xFF the placeholder: a wild
            // count is probed only as far as numbers exist.
            count = std::min<int64_t>(count, CalcInstanceSteps::kMaxInstances);
            // The count limits the numbers probed, not the nodes made: with a count of 4 and
            // instances 0 and 2 present, 1 and 3 do not answer S_OK and are passed over.
            for (int n = 0; n < count; ++n) {
                const RegistryIdType templ[5] = {GetRegistryObjectId(), GetInstanceParameterId(), 0, 0, 0};
                RegistryIdType address[5] = {};
                if (registry->ConvertInstance(templ, address, static_cast<unsigned short>(n)) != S_OK) continue;
                if (UAppCommonInstance* node = CreateInstanceNode(n)) {
                    node->SetInstance(n);
                    node->InstanceLoadFromRegistry(ok, messages, continueOnFailure);
                }
            }
        }
    }
    // Inserting a node makes it current, so the last one loaded would stay selected; a rebuilt
    // collection starts with none.
    m_pCurrentInstance = nullptr;
    UpdateDeleteCommand();
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
    if (m_pView) m_pView->RefreshView();
}

// Compares the object id and the low byte of the instance id, so for this object 0x8103 finds the
// child numbered 3. A null address, another object or a number without a child gives null.
UAppNodeBase* UApp3CommonInstances::GetUAppNodeBaseFromInstance(RegistryIdType* address) {
    if (!address || address[0] != GetRegistryObjectId()) return nullptr;
    for (UAppCommonInstance* i : Instances())
        if (static_cast<RegistryIdType>(i->GetInstance()) == (address[1] & 0xFF)) return i;
    return nullptr;
}

int UApp3CommonInstances::PostEditInstance(RegistryIdType* address) {
    UAppNodeBase* node = GetUAppNodeBaseFromInstance(address);
    if (!node) return 0;
    if (m_pUApp) m_pUApp->RequestNodePage(node);
    return 1;
}

// A nonzero found means the question is already answered, and texts stays as it is. A second
// element of 0 names the collection as a whole and gets the texts of its instances; other ids go
// to the base class. The casts to unsigned short matter for ids above 0x7FFF, which are negative
// as a short and would otherwise compare unequal after sign extension.
void UApp3CommonInstances::PrgGetRIDInfo(short* registryId, int type, std::vector<std::string>& texts, int& found) {
    if (found) return;
    if (registryId && static_cast<unsigned short>(registryId[0]) == static_cast<unsigned short>(GetRegistryObjectId()) &&
        registryId[1] == 0) {
        GetInstanceInfoList(type, texts);
        found = 1;
        return;
    }
    UAppNodeBase::PrgGetRIDInfo(registryId, type, texts, found);
}

void UApp3CommonInstances::Print(PrintJob* job) {
    // The user programs have a print option of their own; other collections share the one for
    // motion objects.
    const DWORD option = GetRegistryObjectId() == kUserPrograms ? kPrintPrograms : kPrintMotionObjects;
    const DWORD options = m_pUApp ? m_pUApp->GetPrintOptions() : 0;
    if (job && (options & option)) {
        // Loading comes before the test for rows, so the table is decided on and filled from what
        // is there after the load.
        int ok = 1;
        std::string messages;
        LoadFromRegistry(ok, messages, 0);
    }
    // A list with no rows prints no table: a page of its own with only a
    // heading would say nothing the report does not.
    if (job && (options & option) && !Instances().empty()) {
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 1);
        m_columnPositions = {50, 100, 250};
        LOGFONT underlined = job->GetDefaultFont();
        underlined.lfUnderline = 1;
        job->AddLine("Number", m_columnPositions[0], job->GetY(), &underlined);
        job->AddLine("Name", m_columnPositions[1], job->GetY(), &underlined);
        job->AddLineAtCP("Key Data", m_columnPositions[2], &underlined);
        for (UAppCommonInstance* i : Instances()) {
            // The table rows hold bare pointers into these strings, so the strings have to live
            // until PrintGroup returns.
            const std::string number = std::to_string(i->GetInstance());
            const std::string name = i->GetName();
            std::string key = i->GetSize() > 2 ? i->GetAt(2).GetValue() : std::string();
            // An empty text prints nothing, and the line would not end.
            if (key.empty()) key = " ";
            const tagPrintColumn table[] = {{0, number.c_str(), {}, ATTR_cvxValue, 1},
                                            {1, name.c_str(), {}, ATTR_cvxValue, 1},
                                            {2, key.c_str(), {}, ATTR_cvxValue, 0},
                                            {-1, nullptr, {}, ATTR_cvxValue, 0}};
            PrintGroup(job, table, 0);
        }
    }
    // Runs even when this collection's own table is switched off or empty.
    UAppNodeBase::Print(job);
}
