/*
 * Builds the tree node for the Profibus settings and keeps its module map in step with the
 * registry. Binding m_Map to the registry is what loads it, so _Initialize and LoadFromRegistry
 * both rebind the pointer and then pass the load report to fieldbus::ReportLoad. Loading and
 * sending deal with the map first and then hand the same arguments to UAppNodeBase. A static
 * object enters the class in the node factory under its name.
 */
#include "projmodel/fieldbus/UApp3Pb.h"

#include "appframe/PrintJob.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/FieldbusNode.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/ModuleListPrint.h"
#include "projmodel/fieldbus/vmPb.h"

namespace pb_node {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3Pb", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3Pb(u, v, r);
                                        }};
    return &node;
}
// Initialising this constant is what runs Register during static initialisation; nothing reads it
// afterwards, hence maybe_unused.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace pb_node

UApp3Pb::UApp3Pb(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idPb);
    SetViewManager(new vmPb(this, view, resources));
    // A virtual call made inside a constructor reaches this class's own _Initialize, even if a
    // derived class overrides it.
    _Initialize();
}

int UApp3Pb::_Initialize() {
    fieldbus::SetUpNodeItem(*this, fieldbus::NodeCaption(*this, kCaption, "Profibus"), kImage, kDialog);
    // Loaded as soon as the tree is built, so that a new project's page
    // edits a loaded map; reloads come through LoadFromRegistry.
    m_Map.SetRegistryPointer(_GetRegistryInterface());
    fieldbus::ReportLoad(GetUApp(), "Profibus", m_Map.GetLoadReport());
    return 1;
}

void UApp3Pb::LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    m_Map.SetRegistryPointer(_GetRegistryInterface());  // loads the map
    fieldbus::ReportLoad(GetUApp(), "Profibus", m_Map.GetLoadReport());
    UAppNodeBase::LoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3Pb::SendToRegistry(int& ok, std::string& messages, int continueOnFailure) {
    m_Map.SendToRegistry();
    UAppNodeBase::SendToRegistry(ok, messages, continueOnFailure);
}

void UApp3Pb::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    // This call already includes the base class's load, so the map is fresh and reported before
    // the base rebuild starts.
    LoadFromRegistry(ok, messages, continueOnFailure);
    UAppNodeBase::CreateUappFromRegistry(ok, messages, continueOnFailure);
}

void UApp3Pb::Print(PrintJob* job) {
    CUApp* uapp = GetUApp();
    if (job && uapp && (uapp->GetPrintOptions() & kPrintBit)) {
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
        m_columnPositions = {50, 75, 300};
        // Each setting takes two rows with the same address, one for its title and one for its
        // value; the row with -1 closes the list.
        const tagPrintColumn rows[] = {
            {1, nullptr, {0x503B, 0x514F, 0x21F0, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {0x503B, 0x514F, 0x21F0, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {0x503B, 0x5151, 0x220D, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {0x503B, 0x5151, 0x220D, 0, 0}, ATTR_cvxValue, 0},
            {1, nullptr, {0x503B, 0x220A, 0, 0, 0}, ATTR_Title, 1},
            {2, nullptr, {0x503B, 0x220A, 0, 0, 0}, ATTR_cvxValue, 0},
            {-1, nullptr, {}, ATTR_cvxValue, 0},
        };
        PrintGroup(job, rows, 0);
        LOGFONT big{};
        big.lfHeight = 20;
        job->AddLineAtCP("", 50, &big);
        // The name lambda holds vars by reference, so vars must outlive both PrintModuleList
        // calls.
        const fieldbus::ProjectVariables vars(_GetRegistryInterface());
        const auto name = [&vars](int handle) { return vars.UserName(handle); };
        fieldbus::PrintModuleList(job, m_Map.GetSendList(), "Master Send Module #%d", "Module Size", name);
        fieldbus::PrintModuleList(job, m_Map.GetReceiveList(), "Master Receive Module #%d", "Module Size", name);
    }
    // Runs whether or not the print bit is set.
    UAppNodeBase::Print(job);
}
