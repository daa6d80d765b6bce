/*
 * Writes a constant opcode to each of eight motion commands. Invoke first tests the device and the
 * revision against a single descriptor row, then sets the values directly; it reads nothing, so no
 * publishers are acquired.
 */
#include "registry/calc/CalcQdMotionCommands.h"

#include "registry/calc/CalcMaker.h"
#include "registry/calc/CalcRids.h"

CALDX_IMPLEMENT_SERIAL(CalcQdMotionCommands, KorBaseCalculationObject, 0xFFFF)

namespace {
namespace calc_qd_motion_commands {
const bool kRegistered = RegisterCalcClass<CalcQdMotionCommands>(62);

constexpr RegistryIdType kMotionCommand = 0x50A1, kInstance = 0x9AFF, kOpcode = 0x2385;
// The row only tells on which devices the table exists.
const CalcPublisherItem kDevices = {0, 0, 0, 28, 32000, 0x248, {kMotionCommand, kInstance, kOpcode, 0, 0}};
// The opcode of each of the eight commands, by instance number.
constexpr int kOpcodes[8] = {3, 1, 2, 6, 7, 8, 9, 0};
}  // namespace calc_qd_motion_commands
}  // namespace

CalcQdMotionCommands::CalcQdMotionCommands() { m_strClassName = "CalcQdMotionCommands"; }

int CalcQdMotionCommands::Invoke() {
    using namespace calc_qd_motion_commands;
    if (_EnterInvoke()) return 0;
    if (m_pIRegistry && _IsSupportedByDevice(&kDevices) && _IsSupportedByRev(&kDevices)) {
        for (unsigned n = 0; n < 8; ++n) {
            // The instance number replaces the low byte of the placeholder: 0x9AFF becomes 0x9A00
            // for the first command and 0x9A07 for the last. The position in kOpcodes therefore
            // decides which command gets which opcode.
            RegistryIdType address[5] = {kMotionCommand, static_cast<RegistryIdType>((kInstance & 0xFF00) | n),
                                         kOpcode, 0, 0};
            TqlVariant opcode(kOpcodes[n]);
            m_pIRegistry->SetAttribute(address, ATTR_cvxValue, opcode);
        }
    }
    _ExitInvoke();
    return 1;
}
