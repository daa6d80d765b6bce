/*
 * Filters a table of instance rows by the registry's type and interface revision, then creates and
 * names the instances that remain. The four accessors pair a static table with its length, so
 * callers can pass both on to Create.
 */
#include "registry/calc/CalcIoInstanceRow.h"

#include <string>

#include "registry/RegistryIds.h"

namespace {
namespace calc_io_instance_row {
#include "registry/calc/CalcIoTables.inc"

// The length is deduced from the array type, so it follows the table when rows are added or
// removed.
template <size_t N>
const CalcIoInstanceRow* Table(const CalcIoInstanceRow (&rows)[N], size_t& count) {
    count = N;
    return rows;
}
}  // namespace calc_io_instance_row
}  // namespace

namespace CalcIoInstances {

void Create(IRegistry& registry, RegistryIdType collection, RegistryIdType placeholder, const CalcIoInstanceRow* rows,
            size_t count) {
    RegTypeEnum registryType = static_cast<RegTypeEnum>(0);
    RevEnum interfaceRev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    registry.GetCurrentRegistryType(registryType);
    registry.GetInterfaceRev(interfaceRev, baseRev);
    // Keeps the shift below within the 32 bits of the mask.
    if (registryType < 0 || registryType > 31) return;
    const uint32_t bit = 1u << registryType;
    for (size_t i = 0; i < count; ++i) {
        const CalcIoInstanceRow& row = rows[i];
        // Both revision limits are inclusive. A types mask of 0x18 admits registry types 3 and 4.
        if (!(row.types & bit) || interfaceRev < row.minRev || interfaceRev > row.maxRev) continue;
        RegistryIdType address[MAX_REGISTRY_DEPTH] = {collection, 0, 0, 0, 0};
        registry.CreateSpecificInstance(address, placeholder, static_cast<short>(row.number));
        // The instance id keeps the placeholder's high byte and takes the number as its low byte:
        // 0x12FF with number 5 gives 0x1205. The address held only the collection during creation
        // and now points at the new instance for the attributes.
        address[1] = static_cast<RegistryIdType>((placeholder & 0xFF00) | (row.number & 0xFF));
        std::string name;
        registry.RidToName(row.nameId, name);
        TqlVariant userName(name.c_str()), abbreviation(row.abbreviation);
        registry.SetAttribute(address, ATTR_cvxUserName, userName);
        registry.SetAttribute(address, ATTR_cvxAbbrevName, abbreviation);
    }
}

namespace io = calc_io_instance_row;
const CalcIoInstanceRow* InputFunctions(size_t& count) { return io::Table(io::kInputFunctions, count); }
const CalcIoInstanceRow* OutputFunctions(size_t& count) { return io::Table(io::kOutputFunctions, count); }
const CalcIoInstanceRow* InputLines(size_t& count) { return io::Table(io::kInputLines, count); }
const CalcIoInstanceRow* OutputLines(size_t& count) { return io::Table(io::kOutputLines, count); }

}  // namespace CalcIoInstances
