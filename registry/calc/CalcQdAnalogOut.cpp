/*
 * Keeps the scaling of an analog output in step with its source. Invoke attaches units items to
 * the channel's parameters, reads the source, replaces it if the user level does not permit it,
 * and looks up its description. That description comes from kSources or, where the row and the
 * device allow it, from the attributes of the parameter the source reproduces. It is then written
 * to the units items of the channel's offset and scale.
 */
#include "registry/calc/CalcQdAnalogOut.h"

#include "corelib/TqlWinRegistry.h"
#include "registry/calc/CalcMaker.h"
#include "registry/RegistryTypes.h"
#include "registry/VariantInt.h"

namespace {
namespace calc_qd_analog_out {
const bool kRegistered = RegisterCalcClass<CalcQdAnalogOut>(57);

constexpr RegistryIdType kUnits = 0x5100, kAnalogOutput = 0x501C, kChannel = 0xA0FF;
constexpr RegistryIdType kSource = 0x20B7, kScale = 0x2045, kOffset = 0x203A, kMaxUser = 0x21B6, kMinUser = 0x21B7;
constexpr RegistryIdType kPositionGroup = 0x50A5, kVelocityGroup = 0x50AE, kFollowingError = 0x201E,
                         kVelocityCommand = 0x254D, kVelocityFeedback = 0x254E, kPositionFeedback = 0x253B,
                         kOverrideValue = 0x250A, kOverrideRawValue = 0x2509;
#define OWN(id) {kAnalogOutput, kChannel, id, 0, 0}
// Row ids 4 and 5 occur twice, with different device masks and revision ranges, so ROW_MAX_USER
// and ROW_MIN_USER name the same parameter in both cases.
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 25, 32000, 0x3FF, {kUnits, 0, 0, 0, 0}},
    {1, 1, 0, 25, 32000, 0x3FF, OWN(kSource)},
    {2, 0, 0, 25, 32000, 0x3FF, OWN(kScale)},
    {3, 0, 0, 25, 32000, 0x3FF, OWN(kOffset)},
    {4, 0, 0, 28, 29, 0x130, OWN(kMaxUser)},
    {5, 0, 0, 28, 29, 0x130, OWN(kMinUser)},
    {4, 0, 0, 30, 32000, 0x378, OWN(kMaxUser)},
    {5, 0, 0, 30, 32000, 0x378, OWN(kMinUser)},
    {6, 1, 0, 30, 32000, 0x378, {kPositionGroup, kFollowingError, 0, 0, 0}},
    {7, 1, 0, 30, 32000, 0x378, {kVelocityGroup, kVelocityCommand, 0, 0, 0}},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN
enum { ROW_SOURCE = 1, ROW_SCALE = 2, ROW_OFFSET = 3, ROW_MAX_USER = 4, ROW_MIN_USER = 5 };
// Indexed by channel number. Entry 0 is a filler, as Invoke returns before using it, and there is
// room for channels 1 and 2 only.
constexpr RegistryIdType kScaleItems[3] = {0, 0x51B6, 0x51B7}, kOffsetItems[3] = {0, 0x51D6, 0x51D7};

// The quantity of each source: where its own units live (0: none) and the
// units used otherwise.
struct SourceRow {
    int source;
    RegistryIdType group, parameter;  // group 0: the channel's own parameter
    bool alwaysOwn;                   // the channel's own parameters always give their units
    const char* units;
    int min, max, decimals;
};
// A row with parameter 0 has no units of its own and uses the fixed ones. Sources 9 and 10 have no
// row and get an empty description.
const SourceRow kSources[] = {
    {0, 0, kOverrideValue, true, "", 0, 0, 0},
    {1, 0, kOverrideRawValue, true, "", 0, 0, 0},
    {2, kVelocityGroup, kVelocityCommand, false, "rpm", -13000, 13000, 0},
    {3, kVelocityGroup, kVelocityFeedback, false, "rpm", -13000, 13000, 0},
    {4, 0, 0, false, "%cont.", -300, 300, 0},
    {5, 0, 0, false, "%cont.", -300, 300, 0},
    {6, kPositionGroup, kFollowingError, false, "revs", -100000, 100000, 4},
    {7, 0, 0, false, "% cont.", -300, 300, 0},
    {8, 0, 0, false, "% cont.", -300, 300, 0},
    {11, 0, 0, false, "volts", -10000, 10000, 3},
    {12, kPositionGroup, kPositionFeedback, false, "revs", -2147483647, 2147483647, 4},
};
constexpr int kVelocityCommandSource = 2;
}  // namespace calc_qd_analog_out
}  // namespace

CalcQdAnalogOut::CalcQdAnalogOut() : CalcAnalogChannel("CalcQdAnalogOut", 0xA0) {}

bool CalcQdAnalogOut::IsFactorySource(int source) { return source == 0 || source == 1 || source == 7 || source == 8; }

// The level is read anew on each call, so a change of user level takes effect the next time the
// list or the scaling is evaluated.
bool CalcQdAnalogOut::FactorySourcesAllowed() {
    TqlWinRegistry settings;
    return settings.GetAppliedUserLevel("ProgLevel") == USER_LEVEL_SYSTEM;
}

// Invoke asks this virtual method, but CalcQdAnalOutSelect asks the static one. An override here
// changes the scaling and not the list of sources.
int CalcQdAnalogOut::_ProgLevel() const {
    return FactorySourcesAllowed() ? USER_LEVEL_SYSTEM : USER_LEVEL_NONE;
}

// Fails only when the unit string attribute cannot be read. A limit or digit count that is missing
// or not an integer becomes 0 and the call still succeeds.
bool CalcQdAnalogOut::_UnitsOf(const RegistryIdType* address, Description& out) {
    TqlVariant units, min, max, digits;
    int64_t n = 0;
    if (FAILED(m_pIRegistry->GetAttribute(address, ATTR_UnitString, units))) return false;
    try {
        out.units = units.GetText();
    } catch (...) {
        // A unit attribute that has no usable text counts as empty units, not as a failure, so the
        // limits are still read.
        out.units.clear();
    }
    out.min = SUCCEEDED(m_pIRegistry->GetAttribute(address, ATTR_Min, min)) && VariantToInt64(min, n) ? static_cast<int>(n) : 0;
    out.max = SUCCEEDED(m_pIRegistry->GetAttribute(address, ATTR_Max, max)) && VariantToInt64(max, n) ? static_cast<int>(n) : 0;
    out.decimals =
        SUCCEEDED(m_pIRegistry->GetAttribute(address, ATTR_LSBDigits, digits)) && VariantToInt64(digits, n) ? static_cast<int>(n) : 0;
    return true;
}

CalcQdAnalogOut::Description CalcQdAnalogOut::_DescriptionOf(int source, bool ownUnits) {
    using namespace calc_qd_analog_out;
    Description out{"", 0, 0, 0};
    for (const SourceRow& row : kSources) {
        if (row.source != source) continue;
        out = {row.units, row.min, row.max, row.decimals};
        if (row.parameter != 0 && (row.alwaysOwn || ownUnits)) {
            // A row with a group gives the address {group, parameter}; group 0 gives
            // {kAnalogOutput, m_nInstance, parameter}, the parameter of this very channel.
            const RegistryIdType address[5] = {row.group ? row.group : kAnalogOutput,
                                               row.group ? row.parameter : m_nInstance,
                                               row.group ? 0u : row.parameter, 0, 0};
            Description own{"", 0, 0, 0};
            // When the lookup fails, an alwaysOwn row still takes the empty description, while the
            // others keep their fixed one: source 2 falls back to "rpm", -13000 to 13000.
            if (_UnitsOf(address, own) || row.alwaysOwn) out = own;
        }
        return out;
    }
    return out;  // a source without a quantity has no units
}

int CalcQdAnalogOut::Invoke() {
    using namespace calc_qd_analog_out;
    if (_EnterInvoke()) return 0;
    const int channel = _Channel();
    if (channel == 0 || !m_pIRegistry) return 0;  // not an output channel: inert for good
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);

    _Attach(ROW_SCALE, kScaleItems[channel]);
    _Attach(ROW_OFFSET, kOffsetItems[channel]);
    const RegistryIdType maxUser[5] = {kAnalogOutput, kChannel, kMaxUser, 0, 0};
    RegistryIdType converted[5] = {};
    // The user limits are attached only where their address resolves on this registry. They share
    // the offset's units item because they are in the source's quantity, not in that quantity per
    // volt.
    if (m_pIRegistry->ConvertInstance(maxUser, converted, 1) == S_OK) {
        _Attach(ROW_MAX_USER, kOffsetItems[channel]);
        _Attach(ROW_MIN_USER, kOffsetItems[channel]);
    }
    int source = 0;
    _Read(ROW_SOURCE, source, ATTR_cvxValue);
    // This must come before the description is looked up, and the new value is written back so
    // that the stored source matches the scaling. Below the system level source 7 is stored as 2
    // and described as the velocity command.
    if (_ProgLevel() != USER_LEVEL_SYSTEM && IsFactorySource(source)) {
        source = kVelocityCommandSource;
        _Write(ROW_SOURCE, source, ATTR_cvxValue);
    }
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    m_pIRegistry->GetCurrentRegistryType(type);
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    // From revision 30 these four registry types use the units of the reproduced parameter.
    // Elsewhere the fixed units of kSources apply, except for the alwaysOwn rows.
    const bool ownUnits = rev >= 30 && (type == REG_KORWYI || type == REG_KORWYIDN || type == REG_VYXI ||
                                        type == REG_VYXIDN);
    const Description d = _DescriptionOf(source, ownUnits);
    // The maximum goes before the minimum here, the reverse of their order in Description.
    _Describe(kOffsetItems[channel], d.units, d.decimals, d.max, d.min);
    // Source 2 with its fixed units gives "rpm/volt". The scale takes the source's decimals but
    // not its limits, which bound the quantity itself.
    _Describe(kScaleItems[channel], d.units + "/volt", d.decimals, 2147483647, -2147483647);
    _ExitInvoke();
    return 1;
}
