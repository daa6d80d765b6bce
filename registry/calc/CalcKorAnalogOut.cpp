#include "registry/calc/CalcKorAnalogOut.h"

#include "registry/calc/CalcMaker.h"
#include "registry/RegistryTypes.h"

namespace {
namespace calc_kor_analog_out {
const bool kRegistered = RegisterCalcClass<CalcKorAnalogOut>(47);

constexpr RegistryIdType kUnits = 0x5100, kAnalogOutput = 0x501C, kChannel = 0xA0FF;
constexpr RegistryIdType kModuleSource = 0x21BC, kCustomSourceVariable = 0x23D7, kSource = 0x20B7,
                         kMaxUser = 0x21B6, kMinUser = 0x21B7;
#define OWN(id) {kAnalogOutput, kChannel, id, 0, 0}
const CalcPublisherItem kTable[] = {
    {0, 0, 0, 25, 32000, 0x3FF, {kUnits, 0, 0, 0, 0}},
    {1, 1, 0, 25, 32000, 0x3, OWN(kModuleSource)},
    {1, 1, 0, 28, 32000, 0x80, OWN(kCustomSourceVariable)},
    {2, 0, 0, 25, 32000, 0x3FF, OWN(kSource)},
    {3, 0, 0, 25, 32000, 0x3FF, OWN(kMaxUser)},
    {4, 0, 0, 25, 32000, 0x3FF, OWN(kMinUser)},
    {-1, 0, 0, 0, 0, 0, {}},
};
#undef OWN
enum { ROW_SOURCE = 2, ROW_MAX_USER = 3, ROW_MIN_USER = 4 };
constexpr RegistryIdType kUnitsItems[3] = {0, 0x5180, 0x5181};

// The parameter each source value reproduces, as the sources name it.
struct SourceName {
    int source;
    const char* name;
};
const SourceName kSourceNames[] = {
    {1, "FollowingError"}, {2, "TorqueCommand"}, {3, "TorqueCommandLimited"},
    {5, "VelFeedback"},    {6, "VelCommand"},    {7, "DriveAnalogInput.RawValue"},
};
constexpr int kFirstRev = 25;
}  // namespace calc_kor_analog_out
}  // namespace

std::string CalcKorAnalogOut::SourceVariable(long source) {
    using namespace calc_kor_analog_out;
    for (const SourceName& s : kSourceNames) {
        if (s.source != source) continue;
        // Derived: the sources name the motor's quantities by a bare item
        // name ("FollowingError"), which names no variable of the registry
        // (the variables are named from their object down); such a name is
        // the motor axis's (MotorAxis) item of that name. A dotted name is
        // a full name already.
        const std::string name = s.name;
        return name.find('.') == std::string::npos ? "MotorAxis." + name : name;
    }
    return {};
}

CalcKorAnalogOut::CalcKorAnalogOut() : CalcAnalogChannel("CalcKorAnalogOut", 0xA0) {}

int CalcKorAnalogOut::Invoke() {
    using namespace calc_kor_analog_out;
    RevEnum rev = static_cast<RevEnum>(0);
    unsigned short baseRev = 0;
    if (!m_pIRegistry) return 1;
    m_pIRegistry->GetInterfaceRev(rev, baseRev);
    if (rev < kFirstRev) return 1;
    if (_EnterInvoke()) return 0;
    const int channel = _Channel();
    if (channel == 0) return 0;  // not an output channel: inert for good
    if (m_apDataPublishers.empty()) _AquirePublishers(kTable);

    _Attach(ROW_MAX_USER, kUnitsItems[channel]);
    _Attach(ROW_MIN_USER, kUnitsItems[channel]);
    int source = 0;
    _Read(ROW_SOURCE, source, ATTR_cvxValue);
    const std::string name = SourceVariable(source);
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    m_pIRegistry->GetCurrentRegistryType(type);
    RegistryIdType item[5] = {kAnalogOutput, m_nInstance, 0, 0, 0};
    if ((type >= 1 && type <= 6) || type == 8 || type == 9) item[2] = kModuleSource;
    else if (type == REG_VYXP || type == REG_VYXPDN || type == REG_VYXPPB) item[2] = kCustomSourceVariable;
    const bool hasItem = item[2] != 0;
    if (hasItem && !name.empty()) _SetAddressParameter(item, TqlVariant(name));
    _FollowAddressItem(hasItem ? item : nullptr, kUnitsItems[channel], ROW_MAX_USER, ROW_MIN_USER);
    _ExitInvoke();
    return 1;
}
