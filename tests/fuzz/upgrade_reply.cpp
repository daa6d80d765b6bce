// The upgrade player's exchanges with a device, fed fuzzed replies through
// a master (see FuzzMaster.h): the Modbus boot loaders' protocol revision,
// drive-enable, command and status registers, and the registry-packet
// path's enable, flash-status, command and warm-start packets. Input: the
// operation, the device kind, then the replies of its exchanges. Whatever
// the device answers, a step succeeds or ends the run with the player's own
// failure.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "FuzzMaster.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "fwupgrade/FlashProcess.h"
#include "platform/gui/dataexchange.h"

#include <memory>

namespace {

// The transport's master and settings, as the player's own transport has them.
struct TransportAccess : cKor3Transport {
    static auto SetModbus() { return &TransportAccess::_SetModbus; }
    static auto UseCmp() { return &TransportAccess::m_bUseCmp; }
};

FlashProcess::Timing NoWaits() {
    FlashProcess::Timing t;
    t.bootWaitMs = 0;
    t.commandPollMs = 0;
    t.commandLimitMs = 5;
    t.erasePollMs = 0;
    t.modbusTimeoutMs = 5;
    t.eraseTimeoutMs = 5;
    t.warmStartTimeoutMs = 5;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t op = data[0], kind = data[1];
    FlashProcess player(NoWaits());
    cKor3Transport& transport = player.GetTransport();
    transport.m_nSettleMs = 0;
    transport.m_nWarmStartPollMs = 0;
    transport.m_nSignalPollMs = 0;
    transport.m_nVerifyPauseMs = 0;
    transport.m_nVerifyTimeoutMs = 0;
    transport.m_nPriorityRetryPauseMs = 0;
    transport.m_nAddressWaitMs = 0;
    (transport.*TransportAccess::SetModbus())(std::make_unique<fuzz::FuzzMaster>(data + 2, size - 2));
    transport.*TransportAccess::UseCmp() = kind & 0x80 ? 1 : 0;
    FshDevInfo record(1);
    // Subgroups and option modules that choose the registers of the protocol.
    static const WORD kSubgroups[] = {1, 2, 3, 4, 5};
    static const WORD kOptions[] = {1, 4, 7, 8, 9, 134, 255};
    DevInfo identity(1, kSubgroups[kind % 5], 11, kOptions[(kind >> 3) % 7], 0, 0);
    int value = 0;
    try {
        // With the parameter channel on, choosing the device searches its option slots.
        player.SetCurrentDevice(&record, &identity, 1);
        switch (op % 8) {
        case 0: player._mb_VerifyProtoRevs(); break;
        case 1: player._mb_WaitDriveDisabled(); break;
        case 2:
            player._mb_VerifyProtoRevs();
            player._mb_SetUpdateCommand(3);
            break;
        case 3:
            player._mb_VerifyProtoRevs();
            player._mb_SetProgramKeys(TRUE);
            player._mb_SetProgramKeys(FALSE);
            break;
        case 4: player._Reg_GetAxisDriveEnableStatus(value); break;
        case 5: player._Reg_GetFlashStatus(value); break;
        case 6: player._Reg_SendCommand("FLASH"); break;
        case 7: player._Reg_WarmStart(); break;
        }
    } catch (const CUserException&) {
        // the run ends as failed
    } catch (const CDisconnectExceptionBase&) {
        // the device's answer was refused
    }
    return 0;
}
