// The page classes of the setup and motion branches, entered in the page
// factory when the library is loaded: a node makes its page by class name.
#include "altmodel/nodes/QdNodeSupport.h"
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
    return true;
}();

}  // namespace
