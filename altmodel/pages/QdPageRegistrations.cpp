// What the page library sets up when it is loaded: the page classes of the
// setup, motion and I/O branches entered in the page factory (a node makes its
// page by class name), and the system's registered messages, which the
// library registers by name once for all its sources and never uses itself.
#include "altmodel/nodes/QdNodeSupport.h"
#include "altmodel/pages/vmQdAnalogInput.h"
#include "altmodel/pages/vmQdAnalogInputWyb.h"
#include "altmodel/pages/vmQdAnalogOutput.h"
#include "altmodel/pages/vmQdAnalogOutputWyb.h"
#include "altmodel/pages/vmQdDeviceNet.h"
#include "altmodel/pages/vmQdFaults.h"
#include "altmodel/pages/vmQdGraph.h"
#include "altmodel/pages/vmQdIndex.h"
#include "altmodel/pages/vmQdIndexGroup.h"
#include "altmodel/pages/vmQdIoPages.h"
#include "platform/winmsg.h"
#include "altmodel/pages/vmQdDrivePages.h"
#include "altmodel/pages/vmQdHome.h"
#include "altmodel/pages/vmQdJog.h"
#include "altmodel/pages/vmQdMotionPages.h"
#include "altmodel/pages/vmQdMotor.h"
#include "altmodel/pages/vmQdSetup.h"

namespace {

template <typename Page>
void RegisterPage(const char* name) {
    qd::PageFactory::Register(name, [](UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE res) {
        return static_cast<BaseViewManager*>(new Page(dialog, node, view, res));
    });
}

[[maybe_unused]] const bool kMessagesRegistered = [] {
    for (const char* name : {"Qd_FIND_HELP", "Qd_ADD_CLIENT", "Qd_REMOVE_CLIENT", "Qd_FLASH_EXIT", "Qd_CHANGE_TOOLBAR",
                             "Qd_RESTORE_TOOLBAR", "Qd_SHOW_ADVANCED_TAB", "Qd_SYSTIMER"})
        RegisterWindowMessage(name);
    return true;
}();

[[maybe_unused]] const bool kPagesRegistered = [] {
    RegisterPage<vmQdJog>("vmQdJog");
    RegisterPage<vmQdHome>("vmQdHome");
    RegisterPage<vmQdPosition>("vmQdPosition");
    RegisterPage<vmQdVelocity>("vmQdVelocity");
    RegisterPage<vmQdTorque>("vmQdTorque");
    RegisterPage<vmQdRamps>("vmQdRamps");
    RegisterPage<vmQdTeach>("vmQdTeach");
    RegisterPage<vmQdSetup>("vmQdSetup");
    RegisterPage<vmQdSetupWyb>("vmQdSetupWyb");
    RegisterPage<vmQdMotor>("vmQdMotor");
    RegisterPage<vmQdTuning>("vmQdTuning");
    RegisterPage<vmQdShunt>("vmQdShunt");
    RegisterPage<vmQdUserUnits>("vmQdUserUnits");
    RegisterPage<vmQdStatus>("vmQdStatus");
    RegisterPage<vmQdAnalogInput>("vmQdAnalogInput");
    RegisterPage<vmQdAnalogInputWyb>("vmQdAnalogInputWyb");
    RegisterPage<vmQdAnalogOutput>("vmQdAnalogOutput");
    RegisterPage<vmQdAnalogOutputWyb>("vmQdAnalogOutputWyb");
    RegisterPage<vmQdIndexGroup>("vmQdIndexGroup");
    RegisterPage<vmQdFaults>("vmQdFaults");
    RegisterPage<vmQdDeviceNet>("vmQdDeviceNet");
    RegisterPage<vmQdIndex>("vmQdIndex");
    RegisterPage<vmQdInput>("vmQdInput");
    RegisterPage<vmQdOutput>("vmQdOutput");
    RegisterPage<vmQdGraph>("vmQdGraph");
    return true;
}();

}  // namespace
