/*
 * Supplies the steps that the fieldbus maps share when they load and store entries. Resolvers turn
 * handles into registry addresses and back, the two conditional writers leave equal values alone,
 * and the refusal functions say in words why an entry does not fit. Those texts can go into a
 * LoadReport, which ReportLoad shows to the user. Failures come back as false, 0 or a text, not as
 * exceptions thrown here.
 */
#include "projmodel/fieldbus/WordBlockMap.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/DnAssemblyDrop.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "registry/VariantInt.h"

namespace fieldbus {

// The returned function keeps the raw variables pointer without a reference of its own, so the
// interface must outlive it. The address is zeroed first and filled only after a successful
// lookup, so a failure leaves it all zero.
AddressOfHandle AddressResolver(IKor3Variables* variables, unsigned depth) {
    return [variables, depth](int handle, RegAddress& address) {
        address = {};
        if (!variables || handle == 0 || handle == -1 || !IsKnownDepth(depth)) return false;
        RegistryIdType ids[5] = {};
        if (FAILED(variables->GetVarHandleRegAddr(handle, ids, static_cast<short>(depth)))) return false;
        for (unsigned i = 0; i < depth; ++i) address[i] = ids[i];
        return address[0] != 0;
    };
}

// A failed lookup and the handle -1 both come back as 0, so callers have one value to test for "no
// variable". The pointer must outlive the function here too.
HandleOfAddress HandleResolver(IKor3Variables* variables) {
    return [variables](const RegAddress& address) {
        int handle = 0;
        if (!variables || address[0] == 0 || FAILED(variables->GetVarHandle(address.data(), handle))) return 0;
        return handle == -1 ? 0 : handle;
    };
}

// Stops at the first zero id: 0x503B, 0x514F, 0x21F0, 0, 0 gives "20539.20815.8688". An address
// that starts with zero gives "0".
std::string AddressText(const RegAddress& address) {
    std::string text;
    for (RegistryIdType id : address) {
        if (id == 0) break;
        if (!text.empty()) text += '.';
        text += std::to_string(id);
    }
    return text.empty() ? "0" : text;
}

bool WriteIntIfChanged(IRegistry* registry, const RegistryIdType* address, int64_t value) {
    int64_t held = 0;
    // A failed read counts as a difference, so the value is written.
    if (ReadRegistryInt(registry, address, held) && held == value) return true;
    return WriteRegistryInt(registry, address, static_cast<int>(value));
}

bool WriteTextIfChanged(IRegistry* registry, const RegistryIdType* address, const std::string& text) {
    if (!registry) return false;
    RegistryIdType a[5] = {};
    // Copies up to the first zero into a zero-filled array, so the caller's address may be shorter
    // than five ids if a zero ends it.
    for (int i = 0; i < 5 && address[i]; ++i) a[i] = address[i];
    TqlVariant held;
    if (SUCCEEDED(registry->GetAttribute(a, ATTR_cvxValue, held)) && held.vt == VT_BSTR) {
        // A short text is held blank-padded to its full length.
        std::string current = held.GetText();
        // For a text of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so
        // the whole text is erased.
        current.erase(current.find_last_not_of(' ') + 1);
        if (current == text) return true;
    }
    TqlVariant v(text.c_str());
    return SUCCEEDED(registry->SetAttribute(a, ATTR_cvxValue, v));
}

namespace {

// Gives -1 when the interface is absent, the query fails or the value is not an integer.
int VariableInt(IKor3Variables* variables, int handle, AttributeIdEnum attribute) {
    TqlVariant v;
    int64_t value = -1;
    if (!variables || FAILED(variables->GetVarHandleAttribute(handle, attribute, v)) || !VariantToInt64(v, value))
        return -1;
    return static_cast<int>(value);
}

// An empty result means the sizes agree. A 32-bit variable stored with size 16 gives "a variable
// of 32 bits is stored as 16 bits".
std::string SizeRefusal(int typeBits, uint16_t size) {
    if (typeBits == size) return {};
    return "a variable of " + (typeBits > 0 ? std::to_string(typeBits) + " bits" : std::string("no block size")) +
           " is stored as " + std::to_string(size) + " bits";
}

}  // namespace

std::string ModuleEntryRefusal(IKor3Variables* variables, int direction, int handle, uint16_t size) {
    const int type = VariableInt(variables, handle, ATTR_AtomicDataType);
    const int access = VariableInt(variables, handle, ATTR_DataAccess);
    // Type and access are judged before the size, so an entry wrong in both ways is reported for
    // its direction.
    if (!module_rules::TakesVariable(direction, type, access))
        return direction == 1 ? "the master cannot write this variable (data type " + std::to_string(type) +
                                    ", access " + std::to_string(access) + ")"
                              : "the master cannot read this variable (data type " + std::to_string(type) + ")";
    return SizeRefusal(module_rules::BitsOfType(type), size);
}

std::string AssemblyEntryRefusal(IKor3Variables* variables, int handle, uint16_t size) {
    const int type = VariableInt(variables, handle, ATTR_AtomicDataType);
    const int bits = [&] {
        switch (dn_drop::SizeOf(type)) {
        case dn_drop::kBit: return 1;
        case dn_drop::kWord: return 16;
        case dn_drop::kTwoWords: return 32;
        // 0 makes SizeRefusal say "no block size" for types that have no place in an assembly.
        default: return 0;
        }
    }();
    return SizeRefusal(bits, size);
}

bool HaveVariables(IKor3Variables* variables, int& ok, std::string& error) {
    if (variables) return true;
    ok = 0;
    error = "Internal error: Must have a valid IVariable pointer";
    return false;
}

void ReportLoad(CUApp* uapp, const std::string& mapName, const LoadReport& report) {
    if (report.dropped.empty()) return;
    std::string text = "The " + mapName + " map stored in this project holds mappings that cannot be kept:\n";
    // At most 12 lines are listed to keep the box readable: with 15 dropped entries, 12 are shown,
    // followed by "... and 3 more".
    const size_t shown = report.dropped.size() < 12 ? report.dropped.size() : 12;
    for (size_t i = 0; i < shown; ++i) text += "\n" + report.dropped[i];
    if (shown < report.dropped.size())
        text += "\n... and " + std::to_string(report.dropped.size() - shown) + " more";
    text += "\n\nThey were left out of the map. Save the project to keep the map as it is now.";
    plat::MessageBox(text, mapName, MB_OK | MB_ICONWARNING);
    if (uapp) uapp->SetModified(1);
}

}  // namespace fieldbus
