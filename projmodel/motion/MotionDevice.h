// What the gearing, torque-mode, virtual-master and cam pages send straight
// to the device besides motion::WriteCommand (MotionKit.h): a parameter read
// back from the device (a cam table from RAM), and the buttons that hold a
// serial flag of the device (gear and torque-mode activate, the virtual
// master's jogs and stop).
//
// Like WriteCommand, a read never throws into a page: a refused read, a
// device that does not answer within the registry's direct-command time-out
// (Commhub DirectReadTimeout; the GUI keeps its events running meanwhile)
// and a lost link all come back as false with the reason.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "projmodel/PressAndHold.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class BaseViewManager;
class IRegistry;

namespace motion {

// Reads a parameter from the device into the project (storage 0) and answers it.
bool ReadFromDevice(IRegistry* reg, const RegistryIdType address[5], TqlVariant& value, std::string* error = nullptr);
// WriteCommand that tells the user when the device did not take the command
// (CommandNotDone: what was not done, and why).
bool CommandOrSay(IRegistry* reg, std::initializer_list<RegistryIdType> address, long value, const char* what);

// One serial flag of the device held by a button: the press writes 1 to the
// flag of its command, and whatever ends the hold writes 0 to it (the fail
// safe of PressAndHold). The flag of each command is found through `flagOf`
// (false: the command has no flag). A press the device refuses, or that does
// not reach it while the page is online, is told to the user (CommandNotDone
// with `what`, the caption `caption`; `disabledNote` follows when the drive
// reports itself disabled, empty: none). `report` tells of a flag the device
// did not clear (empty: PressAndHold's warning that the axis may still move).
using FlagOf = std::function<bool(int command, RegistryIdType address[5])>;
struct FlagHoldTexts {
    std::string what;
    std::string caption;
    std::string disabledNote;
};
std::unique_ptr<PressAndHold> MakeFlagHold(BaseViewManager& page, FlagOf flagOf, FlagHoldTexts texts,
                                           std::function<void(const std::string&)> report = {});

// The end of a flag hold whose page is being deleted: while the hold still
// runs or its stop was not acknowledged, the flag's 0 is queued to the device
// without awaiting the answer (a wait runs the event loop, and nothing may
// run while the page's tree is taken down). The registry's thread sends it.
void QueueStopOnDelete(BaseViewManager& page, const PressAndHold& hold, const FlagOf& flagOf);

// The page's online state: 1 while the user application is online.
bool IsOnline(const BaseViewManager& page);

}  // namespace motion
