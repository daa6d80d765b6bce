/*
 * Registers the Modbus master node, sets up its tree item with its page, and hands the report's
 * slave table to the shared table printer. The registry ids of the slaves come from the page
 * class, so page and report read the same instances.
 */
#include "projmodel/fieldbus/UApp3MbSlaves.h"

#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/vmMbSlaves.h"
#include "projmodel/programs/userdata/vmInstanceCountPage.h"

namespace mbslaves_detail {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped node{"UApp3MbSlaves", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3MbSlaves(u, v, r);
                                        }};
    return &node;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace mbslaves_detail

UApp3MbSlaves::UApp3MbSlaves(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idMbSlaves);
    SetViewManager(new vmMbSlaves(this, view, resources));
    _Initialize();
}

int UApp3MbSlaves::_Initialize() {
    // Emptying the item first lets _Initialize run again without adding a second caption.
    RemoveAll();
    Add(TqlRes<std::string>("Modbus Master"));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + kDialog);
    return 1;
}

// The four positions match the four headings; only three item ids follow, as the "#" column has no
// registry item in the list.
void UApp3MbSlaves::Print(PrintJob* job) {
    // The section of the report is the slaves the master talks to.
    userdata::PrintTable(*this, job, vmMbSlaves::kObject, vmMbSlaves::kSlave, {50, 100, 300, 400},
                         {"#", "Name", "Modbus Addr", "IP Address"},
                         {vmMbSlaves::kName, vmMbSlaves::kModbusId, vmMbSlaves::kIpAddress});
}
