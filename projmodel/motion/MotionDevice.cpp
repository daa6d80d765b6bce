/*
 * Carries the motion pages' direct reads and commands to the device and turns failures into text
 * for the user or the trace. MakeFlagHold ties a PressAndHold to a device flag: start writes 1,
 * stop writes 0, and the page's FlagOf supplies the address both times. QueueStopOnDelete covers a
 * page destroyed while its flag may still be set.
 */
#include "projmodel/motion/MotionDevice.h"

#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/motion/MotionKit.h"
#include "trace/tqlTraceDlg.h"

namespace motion {

bool ReadFromDevice(IRegistry* reg, const RegistryIdType address[5], TqlVariant& value, std::string* error) {
    std::string why;
    if (!reg) {
        why = "There is no connection to the device.";
    } else {
        try {
            const HRESULT r = reg->ReadDirect(address, value, static_cast<OnlineValueStorageEnum>(0), 0);
            // Only S_OK counts as a value read; other success codes end as an error too. The
            // online check that picks the text is inside the try, so an exception from it is also
            // caught.
            if (r == S_OK) return true;
            why = reg->IsOnline() == S_OK ? "The device did not answer the read." : "The device is not online.";
        } catch (const std::exception& e) {
            why = std::string("The connection to the device was lost: ") + e.what();
        } catch (...) {
            why = "The connection to the device was lost.";
        }
    }
    tqlTraceDlg::PostMsg("[motion::ReadFromDevice] %04X.%04X.%04X: %s", unsigned(address[0]), unsigned(address[1]),
                         unsigned(address[2]), why.c_str());
    if (error) *error = why;
    return false;
}

bool CommandOrSay(IRegistry* reg, std::initializer_list<RegistryIdType> ids, long value, const char* what) {
    // Ids left out stay 0, and ids beyond the fifth are dropped.
    RegistryIdType a[5] = {0, 0, 0, 0, 0};
    int i = 0;
    for (RegistryIdType id : ids)
        if (i < 5) a[i++] = id;
    std::string error;
    if (WriteCommand(reg, a, value, &error)) return true;
    plat::MessageBox(CommandNotDone(what, error), {}, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::unique_ptr<PressAndHold> MakeFlagHold(BaseViewManager& page, FlagOf flagOf, FlagHoldTexts texts,
                                           std::function<void(const std::string&)> report) {
    PressAndHold::Device device;
    device.report = std::move(report);
    device.start = [&page, flagOf, texts = std::move(texts)](int command) {
        RegistryIdType a[5] = {};
        // No flag for this command means nothing was written, which is reported as NotSent and not
        // as Failed.
        if (!flagOf(command, a)) return PressAndHold::Start::NotSent;
        std::string error;
        if (WriteCommand(page._GetRegistryInterface(), a, 1, &error)) return PressAndHold::Start::Done;
        // The user is told why nothing moves; posted, as the button's own
        // handler runs. A write that failed may still have reached the
        // device: it is stopped all the same.
        if (IsOnline(page)) {
            std::string text = CommandNotDone(texts.what, error);
            if (CUApp* uapp = page.GetpUApp(); uapp && !uapp->IsDriveEnabled() && !texts.disabledNote.empty())
                text += "\n\n" + texts.disabledNote;
            plat::MessageBoxRequest box;
            box.text = text;
            box.caption = texts.caption;
            box.type = MB_OK | MB_ICONEXCLAMATION;
            plat::PostMessageBox(box);
        }
        return PressAndHold::Start::Failed;
    };
    // The hold is asked for its command when it stops: the flag it set.
    auto self = std::make_shared<PressAndHold*>(nullptr);
    // The callbacks must exist before the hold does, so stop reaches it through a shared slot that
    // is filled in below. The hold lives on the heap, so its address stays valid when the
    // unique_ptr is moved.
    device.stop = [&page, flagOf, self] {
        RegistryIdType a[5] = {};
        // With no flag to clear there is nothing left to stop, so this counts as success.
        if (!*self || !flagOf((*self)->GetCommand(), a)) return true;
        return WriteCommand(page._GetRegistryInterface(), a, 0);
    };
    auto hold = std::make_unique<PressAndHold>(std::move(device));
    *self = hold.get();
    return hold;
}

void QueueStopOnDelete(BaseViewManager& page, const PressAndHold& hold, const FlagOf& flagOf) {
    const PressAndHold::State state = hold.GetState();
    // Only these two states can leave the flag set on the device; in the others there is nothing
    // to write.
    if (state != PressAndHold::State::Running && state != PressAndHold::State::StopFailed) return;
    RegistryIdType a[5] = {};
    IRegistry* reg = page._GetRegistryInterface();
    if (!reg || !flagOf(hold.GetCommand(), a)) return;
    // Starts as a failure so that an exception from the write leaves it failed and the trace gives
    // the reason.
    HRESULT r = E_FAIL;
    const char* refused = "not queued: the device is not online";
    try {
        TqlVariant zero(0L);
        r = reg->WriteDirect(a, zero, 0);
    } catch (...) {
        // The page is going away: the failed write is reported and the page still closes.
        refused = "not queued: the write failed";
    }
    tqlTraceDlg::PostMsg("[motion::QueueStopOnDelete] %04X.%04X = 0 %s", unsigned(a[0]), unsigned(a[1]),
                         SUCCEEDED(r) ? "queued" : refused);
}

bool IsOnline(const BaseViewManager& page) { return UAppIsOnline(page.GetpUApp()); }

}  // namespace motion
