/*
 * Groups the index nodes and prints the settings they share. GetIndexList gives the numbers to
 * choose from, and GetIndexNode turns a chosen number back into its node. Both walk the children
 * at the time of the call, so there is no separate list to keep in step.
 */
#include "altmodel/nodes/UAppQdIndexGroup.h"

#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/nodes/UAppQdIndex.h"
#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"

#include <cstdio>

UAppQdIndexGroup::UAppQdIndexGroup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idIndexes);
    SetViewManager(qd::PageFactory::Create("vmQdIndexGroup", 4415, this, view, resources));
    _Initialize();
}

UAppQdIndexGroup::~UAppQdIndexGroup() = default;

int UAppQdIndexGroup::_Initialize() {
    qd::SetRow(*this, LoadStringA(kCaption), 8, static_cast<int>(kHelpIdBase + 4415));
    return 1;
}

void UAppQdIndexGroup::Print(PrintJob* job) {
    if (job && (qd::PrintOptions(*this) & 0x08)) {
        qd::Section(*this, job, GetCaption(), {50, 75, 100, 300});
        qd::PrintText(*this, job, 0, "Common to All Indexes", false);
        qd::PrintItems(*this, job, {{1, 3, 20487, 9078}, {2, 3, 20487, 9077}});
    }
    UAppNodeBase::Print(job);
}

int UAppQdIndexGroup::GetIndexList(TqlArray<TqlRes<std::string>>& list) {
    // Drops what the caller's list held, so repeated calls do not pile up entries.
    list.RemoveAll();
    ForEachChild([&list](UAppNodeBase& child) {
        TqlRes<std::string> item(std::to_string(child.GetNodeInstance()));
        item.SetAttribute(1, child.GetNodeInstance());
        list.Add(item);
        return true;
    });
    return 1;
}

UAppQdIndex* UAppQdIndexGroup::GetIndexNode(DWORD index) {
    UAppQdIndex* found = nullptr;
    ForEachChild([&](UAppNodeBase& child) {
        // The cast gives null for a child of another type, which is then passed over.
        auto* node = dynamic_cast<UAppQdIndex*>(&child);
        if (node && node->GetIndex() == index) found = node;
        // Ends the walk at the first match. If no child has the number, the result is null and the
        // caller must allow for that.
        return found == nullptr;
    });
    return found;
}
