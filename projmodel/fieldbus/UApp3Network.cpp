/*
 * Builds the Network branch of the project tree by choosing child nodes from the registry type,
 * its revision and the fieldbus options present. The choice is a static function that returns only
 * class names, and the constructor turns these into nodes through the factory.
 */
#include "projmodel/fieldbus/UApp3Network.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/fieldbus/vmNetwork.h"
#include "registry/RegistryTypes.h"

#include <algorithm>
#include <initializer_list>

namespace network_detail {

bool OneOf(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped branch{"UApp3Network", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3Network(u, v, r);
                                          }};
    return &branch;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace network_detail

std::vector<std::string> UApp3Network::ChildClasses(int type, int revision, bool deviceNet, bool profibus,
                                                    bool ethernet) {
    using network_detail::OneOf;
    // The order of the names is the order in which the constructor adds the children. REG_VYXP at
    // revision 33 with only Ethernet gives UApp3Variables, UApp3MbSlaves, UApp3Ethernet,
    // UApp3EthernetEmail and UApp3EthernetHtml.
    std::vector<std::string> out;
    if (OneOf(type, {REG_KOR3, REG_KOR3DN, REG_KOR4, REG_KOR4DN, REG_KOR3PB, REG_KOR4PB, REG_KOR3EIP})) {
        out.push_back("UApp3Variables");
    } else if (OneOf(type, {REG_XOL4, REG_XOL4_PELLOR_B, REG_XOL4_PELLOR_VRZ})) {
        out.push_back("UApp3Xol4MenuSetup");
    } else if (OneOf(type, {REG_KOR4EIP, REG_VYXP, REG_VYXPDN, REG_VYXPPB})) {
        out.push_back("UApp3Variables");
        // Below revision 33 these types get the variables node alone.
        if (revision >= 33) out.push_back("UApp3MbSlaves");
    }
    // The three options are independent of the type tests above, so a type in none of the lists
    // can still get fieldbus nodes.
    if (deviceNet) out.push_back("UApp3Dn");
    if (profibus) out.push_back("UApp3Pb");
    if (ethernet) {
        out.push_back("UApp3Ethernet");
        out.push_back("UApp3EthernetEmail");
        out.push_back("UApp3EthernetHtml");
    }
    return out;
}

UApp3Network::UApp3Network(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idRoot);
    SetViewManager(new vmNetwork(this, view, resources));
    // Stays 0 when there is no registry or its type cannot be read.
    int type = 0;
    if (IRegistry* reg = _GetRegistryInterface()) {
        RegTypeEnum t{};
        if (SUCCEEDED(reg->GetCurrentRegistryType(t))) type = static_cast<int>(t);
    }
    // Only an answer of exactly 1 counts as available.
    const bool dn = uapp && uapp->IsDeviceNetAvailable() == 1;
    const bool pb = uapp && uapp->IsProfibusAvailable() == 1;
    // The description data give the Ethernet object to every family, without
    // the module mark the DeviceNet and Profibus objects carry, so the
    // EtherNet/IP option of the registry type also counts.
    const bool eth = uapp && (uapp->IsEthernetAvailable() == 1 || (RegistryTypeMask(type) & OPTION_ETHERNETIP) != 0);
    for (const std::string& name : ChildClasses(type, GetRegistryRev(), dn, pb, eth))
        if (UAppNodeBase* child = UAppNodeFactory::Create(name, uapp, view, resources)) AddChild(child);
    _Initialize();
}

int UApp3Network::_Initialize() {
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    return 1;
}
