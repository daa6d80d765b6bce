/*
 * Describes an explicit message by finding the map row of its class and attribute and asking the
 * registry about the parameter behind it. Invoke reads the message's fields, looks up data type
 * and user address at instance 0, puts the real instance number into that address, and writes
 * size, name, key data and decimals back. A message that can't be resolved still gets all four,
 * with size 0 and a text giving the reason.
 */
#include "registry/calc/CalcEthernetExplicit.h"

#include <cstdio>

#include "registry/calc/CalcExplicitMessage.h"
#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"
#include "registry/RegistryIds.h"
#include "registry/VariantInt.h"

CALDX_IMPLEMENT_SERIAL(CalcEthernetExplicit, CalcIndex, 0xFFFF)

namespace {
namespace calc_ethernet_explicit {
const bool kRegistered = RegisterCalcClass<CalcEthernetExplicit>(38);

using namespace calc_rid;
constexpr RegistryIdType kEthernet = 0x506F, kExplicit = 0x5168, kInstance = 0x8EFF;
constexpr RegistryIdType kSize = 0x2F10, kClass = 0x2F11, kCipInstance = 0x2F12, kAttribute = 0x2F13,
                         kParameterName = 0x2F14, kOperation = 0x2F15;
#define OWN(id) {kEthernet, kExplicit, kInstance, id, 0}
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 20, 32000, 0x83, OWN(kSize)},
    {1, 1, 0, 20, 32000, 0x83, OWN(kClass)},
    {2, 1, 0, 20, 32000, 0x83, OWN(kCipInstance)},
    {3, 1, 0, 20, 32000, 0x83, OWN(kAttribute)},
    {4, 0, 0, 20, 32000, 0x83, OWN(kParameterName)},
    {5, 0, 0, 20, 32000, 0x83, OWN(RID_Value)},
    {6, 1, 0, 20, 32000, 0x83, OWN(Decimal)},
    {7, 0, 0, 20, 32000, 0x83, OWN(Initiate)},
    {8, 1, 0, 20, 32000, 0x83, OWN(kOperation)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN
// Row names of this table; the index rows of the base are not used.
enum { X_SIZE, X_CLASS, X_INSTANCE, X_ATTRIBUTE, X_NAME, X_VALUE, X_DECIMAL, X_INITIATE, X_OPERATION };
constexpr int kGet = 1;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so replacing "0" with "10" does not find its own
    // zero again and loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The address ends at its first zero id or at the depth limit; an id with bit 0x8000 set, such as
// 0x8EFF, stands for an instance.
bool HasPlaceholder(const RegistryIdType* address) {
    for (unsigned i = 0; i < MAX_REGISTRY_DEPTH && address[i]; ++i)
        if (address[i] & 0x8000) return true;
    return false;
}
}  // namespace calc_ethernet_explicit
}  // namespace

CalcEthernetExplicit::CalcEthernetExplicit() { m_strClassName = "CalcEthernetExplicit"; }

int CalcEthernetExplicit::SizeOfDataType(int dataType) {
    switch (dataType) {
    case 2:
    case 4: return 4;
    case 1:
    case 3:
    case 5:
    case 6:
    case 7:
    case 10: return 2;
    default: return 0;
    }
}

int CalcEthernetExplicit::Invoke() {
    using namespace calc_ethernet_explicit;
    if (_EnterInvoke()) return 0;
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);
    unsigned short cipClass = 0, cipInstance = 0, cipAttribute = 0;
    int operation = 0;
    _Read(X_CLASS, cipClass, ATTR_cvxValue);
    _Read(X_INSTANCE, cipInstance, ATTR_cvxValue);
    _Read(X_ATTRIBUTE, cipAttribute, ATTR_cvxValue);
    _Read(X_OPERATION, operation, ATTR_cvxValue);
    // CIP instances count from 1 and the registry's from 0, so CIP instance 5 is number 4.
    const int number = static_cast<int>(cipInstance) - 1;  // the registry's instance number

    std::string description = "Parameter: No explicit definition";
    int size = 0;
    if (const CalcExplicitMessage* row = CalcFindExplicitMessage(cipClass, cipAttribute); row && m_pIRegistry) {
        RegistryIdType first[MAX_REGISTRY_DEPTH] = {};
        m_pIRegistry->ConvertInstance(row->address, first, 0);
        TqlVariant dataType;
        int64_t type = 0;
        // A zero first id marks a map row whose parameter this system does not know; it is treated
        // like a parameter without a readable data type.
        if (row->address[0] == 0 || FAILED(m_pIRegistry->GetAttribute(first, ATTR_AtomicDataType, dataType)) ||
            !VariantToInt64(dataType, type)) {
            description = "Parameter: Not supported";
        } else {
            size = SizeOfDataType(static_cast<int>(type));
            TqlVariant userAddress;
            description.clear();
            if (SUCCEEDED(m_pIRegistry->GetAttribute(first, ATTR_cvxUserAddr, userAddress))) {
                try {
                    description = userAddress.GetText();
                } catch (...) {
                    description.clear();
                }
            }
            const std::string n = std::to_string(number);
            // The user address was read for instance 0, so its zeros are where the number belongs.
            // Addresses starting with "Var." or "Bit." have each 0 replaced, others just a 0 right
            // after a dot: for number 4, "X0.Y.0" becomes "X0.Y.4".
            if (description.rfind("Var.", 0) == 0 || description.rfind("Bit.", 0) == 0) ReplaceAll(description, "0", n);
            else ReplaceAll(description, ".0", "." + n);
            if (operation == kGet && HasPlaceholder(row->address)) {
                RegistryIdType target[MAX_REGISTRY_DEPTH] = {};
                // Existence is checked for a get on an address with a placeholder; a set, or a
                // fixed address, skips it. The test is against S_OK, so a success code such as
                // S_FALSE also counts as not existing.
                if (m_pIRegistry->ConvertInstance(row->address, target, static_cast<unsigned short>(number)) != S_OK)
                    description += " - doesn't exist";
            }
        }
    }
    _Write(X_SIZE, size, ATTR_cvxValue);
    // The name is written as a byte array without a closing zero, not as a string.
    CByteArray bytes(description.begin(), description.end());
    TqlVariant name;
    name = bytes;
    _Write(X_NAME, name, ATTR_cvxValue);

    char key[160];
    // An operation other than 1 is shown as Set. The longest result, with three numbers of five
    // digits, fits the buffer easily.
    std::snprintf(key, sizeof key, "Explicit %d: Class=%d,Inst=%d,Attr=%d,Opr=%s", m_nInstance & 0xFF, cipClass,
                  cipInstance, cipAttribute, operation == kGet ? "Get" : "Set");
    _Write(X_INITIATE, key, ATTR_cvxKeyData);
    int decimals = 0;
    _Read(X_DECIMAL, decimals, ATTR_cvxValue);
    _Write(X_VALUE, decimals, ATTR_LSBDigits);
    _ExitInvoke();
    return 1;
}
