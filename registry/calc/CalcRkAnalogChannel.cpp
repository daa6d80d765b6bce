/*
 * Holds the steps shared by analog channels that take their scaling from an address item. The
 * Channels passed to the constructor supplies the ids, and Invoke attaches the channel's units
 * item to the user limits before it follows the address item.
 */
#include "registry/calc/CalcRkAnalogChannel.h"

namespace {
namespace calc_rk_analog_channel {
constexpr RegistryIdType kUnits = 0x5100, kMaxUser = 0x21B6, kMinUser = 0x21B7;
constexpr int kFirstRev = 21;
enum { ROW_MAX_USER = 2, ROW_MIN_USER = 3 };
}  // namespace calc_rk_analog_channel
}  // namespace

// The rows are built from the argument c because the collection differs per derived class. The
// base gets the high byte of the placeholder, so 0xA0FF would give 0xA0.
CalcRkAnalogChannel::CalcRkAnalogChannel(const char* className, const Channels& c)
    : CalcAnalogChannel(className, c.placeholder >> 8),
      m_channels(c),
      m_table{{0, 0, 0, calc_rk_analog_channel::kFirstRev, 32000, 0x3FF, {calc_rk_analog_channel::kUnits, 0, 0, 0, 0}},
              {1, 1, 0, calc_rk_analog_channel::kFirstRev, 32000, 0x3FF, {c.collection, c.placeholder, c.addressItem, 0, 0}},
              {2, 0, 0, calc_rk_analog_channel::kFirstRev, 32000, 0x3FF, {c.collection, c.placeholder, calc_rk_analog_channel::kMaxUser, 0, 0}},
              {3, 0, 0, calc_rk_analog_channel::kFirstRev, 32000, 0x3FF, {c.collection, c.placeholder, calc_rk_analog_channel::kMinUser, 0, 0}},
              {-1, 0, 0, 0, 0, 0, {}}} {}

int CalcRkAnalogChannel::Invoke() {
    using namespace calc_rk_analog_channel;
    if (_EnterInvoke()) return 0;
    const int channel = _Channel();
    if (channel == 0) return 0;  // not a channel of the collection: inert for good
    if (m_apDataPublishers.empty()) _AquirePublishers(m_table);
    // Channels count from 1 and the array from 0, so the test for channel 0 above also prevents an
    // index of -1.
    const RegistryIdType units = m_channels.unitsItems[channel - 1];
    _Attach(ROW_MAX_USER, units);
    _Attach(ROW_MIN_USER, units);
    const RegistryIdType item[5] = {m_channels.collection, m_nInstance, m_channels.addressItem, 0, 0};
    _FollowAddressItem(item, units, ROW_MAX_USER, ROW_MIN_USER);
    _ExitInvoke();
    return 1;
}
