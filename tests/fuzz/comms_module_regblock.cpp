// The comms module's RegBlock as a project file or a device hands it over,
// loaded by the configuration manager of a DeviceNet or a Profibus module
// over a small registry: the module words never pass what the direction
// exchanges, every block keeps its boundary entries and whole 32-bit items,
// and the manager that loaded it wrote back what it kept, so that a second
// manager loads it without dropping anything of the RegBlock.
#include "projmodel/fieldbus/FieldbusBlobCodec.h"
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "tests/fuzz/FieldbusFuzz.h"

namespace {

using Manager = ZentarRkCommsModuleConfigurationManager;
constexpr RegistryIdType kSlot = 0x5064;

Address At(int instance, RegistryIdType parameter) {
    return Addr({kSlot, Manager::kDataBlock, static_cast<RegistryIdType>(Manager::kDataBlockInstance + instance),
                 parameter});
}

void CheckDirection(Manager::Direction& d) {
    Check(d.total.value <= d.total.limit);
    for (tagModuleBlock* b : {&d.ModuleBlock(), &d.DriveBlock()}) {
        const int n = b->Words();
        Check(b->words[0].type == kModWordBoundary && b->words[n + 1].type == kModWordBoundary);
        for (int k = 1; k <= n; ++k) {
            if (b->words[k].type == kModWord32First) Check(k < n && b->words[k + 1].type == kModWord32Second);
            if (b->words[k].type == kModWord32Second) Check(b->words[k - 1].type == kModWord32First);
        }
    }
    Check(d.ModuleBlock().wordCount <= d.total.limit);
}

size_t RegBlockDrops(const Manager& m) {
    size_t n = 0;
    for (const std::string& line : m.GetLoadReport().dropped)
        if (line.find("is not a drive parameter") == std::string::npos &&
            line.find("has no drive word left") == std::string::npos)
            ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool profibus = data[0] & 1;
    const bool ppo = data[0] & 2;
    CByteArray regBlock[2];
    FieldbusRegistry reg;
    reg.depth = (data[0] & 4) ? 4 : 5;
    reg.interfaceRev = 36;
    for (int i = 0; i < 2; ++i) {
        reg.Table(At(i, Manager::kRegBlock), &regBlock[i]);
        reg.Add(At(i, Manager::kTotalBlockSize)).attrs[ATTR_cvxValue] = (data[0] >> 3) & 0x3F;
        reg.Add(At(i, Manager::kPpoFourWordEnable)).attrs[ATTR_cvxValue] = ppo ? 1 : 0;
        for (int m = 0; m < 10; ++m) reg.Add(At(i, Manager::GetMappingParameterId(m))).attrs[ATTR_cvxValue] = 0;
    }
    reg.Add(Addr({kSlot, Manager::kCommModuleConfiguration, Manager::kEndianFormat})).attrs[ATTR_cvxValue] = 0;
    fieldbusfuzz::AddMixedVariables(reg);
    reg.Variable(9, "RO", fieldbustest::kInt16, fieldbustest::kRO);
    const size_t half = (size - 1) / 2;
    regBlock[0].assign(data + 1, data + 1 + half);
    regBlock[1].assign(data + 1 + half, data + size);
    std::unique_ptr<Manager> first;
    if (profibus) first = std::make_unique<XolProfibus>(kSlot);
    else first = std::make_unique<XolDeviceNet>(kSlot);
    first->SetRegistryPointer(&reg);
    CheckDirection(first->Send());
    CheckDirection(first->Receive());
    std::unique_ptr<Manager> second;
    if (profibus) second = std::make_unique<XolProfibus>(kSlot);
    else second = std::make_unique<XolDeviceNet>(kSlot);
    second->SetRegistryPointer(&reg);
    Check(RegBlockDrops(*second) == 0);
    return 0;
}
