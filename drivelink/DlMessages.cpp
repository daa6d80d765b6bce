#include "drivelink/DlMessages.h"

#include <algorithm>
#include <iterator>

namespace drivelink {
namespace {
struct Message {
    UINT id;
    const char* text;
};
// Sorted by id.
constexpr Message kMessages[] = {
    {14199, "Missing modbus address."},
    {14200, "Received invalid packet."},
    {14206, "During a broadcast, a device [address %1] failed to acknowledge."},
    {14239, "Modbus message had exception error."},
    {14245, "Flash checksum exception occurred."},
    {14246, "Flash hardware exception occurred."},
    {14247, "Flash read exception occurred."},
    {14248, "Flash start update exception occurred."},
    {14249, "Flash write exception occurred."},
    {14284, "Message had CRC error."},
    {14319, "No response from device."},
    {14326, "No errors."},
    {14341, "Query diagnostic counter failed."},
    {14342, "Unable to read from PC hardware port."},
    {14359, "Time-out while waiting for device response."},
    {14367, "Undefined error code."},
    {14368, "Unknown"},
    {14389, "Unable to write to PC hardware port."},
    {14395, "Clear diagnostic counters failed."},
    {14439, "Stream protocol severe error."},
    {14445, "Flash command timeout."},
};
}  // namespace

bool LoadMessage(UINT id, std::string& text) {
    auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), id,
                               [](const Message& m, UINT v) { return m.id < v; });
    if (it == std::end(kMessages) || it->id != id) return false;
    text = it->text;
    return true;
}
}  // namespace drivelink
