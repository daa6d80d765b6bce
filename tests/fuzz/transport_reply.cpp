// The drive link's transport fed fuzzed replies through a master (see
// FuzzMaster.h): drive parameters as registers, the CMP parameter channel,
// registry stream messages in numbered blocks, the identity block and the
// ratings read over CMP, the option-slot search, firmware signals and the
// steps of a file transfer to the motion module.
// Input: operation, parameter, then the replies of its exchanges.
// Whatever the device answers, an operation succeeds or fails with the
// drive link's own exception.
#include "FuzzFiles.h"
#include "FuzzTransport.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/cKor3Transport.h"

#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint8_t image[250] = {1, 2, 3};
    fuzz::WriteFile(fuzz::Path("image.bin"), image, sizeof image);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t op = data[0], param = data[1];
    fuzz::FuzzTransport t;
    t.Use(std::make_unique<fuzz::FuzzMaster>(data + 2, size - 2), param & 0x80, param & 3);
    const BYTE menu = static_cast<BYTE>(param & 0x3F), parameter = static_cast<BYTE>(1 + (param >> 2));
    UINT type = 0;
    try {
        switch (op % 12) {
        case 0: t.ReadParameterMB(1, menu, parameter); break;
        case 1: t.WriteParameterMB(1, menu, parameter, 0x1234); break;
        case 2: t.ReadParameter(1, param & 3, menu, parameter, type); break;
        case 3: t.WriteParameter(1, param & 3, menu, parameter, 0x12345678); break;
        case 4: {
            std::vector<BYTE> message(static_cast<size_t>(param) * 3, 0x5A), reply;
            t.SendRegistryPacket(message, reply);
            break;
        }
        case 5: std::unique_ptr<DevInfo>(t.GetDeviceInfo(1)); break;
        case 6: t.WarmStart(); break;
        case 7: t.SignalFirmware(param & 1); break;
        case 8: t.Transfer(fuzz::Path("image.bin"), "IMAGE.BIN", 4); break;
        case 9: t.FindXol4SlotForDevice(1, 0); break;
        case 10:
            t.RequestReadParameter(menu, parameter);
            t.GetCCmpItem()->ReadParameter(1);
            break;
        case 11: t.DoesDeviceExist(1); t.ResetStreamIds(); break;
        }
    } catch (const CDisconnectExceptionBase&) {
        // the device's answer was refused
    }
    return 0;
}
