/*
 * Ties the library's in-process server entries to one application object. DllGetClassObject,
 * DllCanUnloadNow and DllRegisterServer each hold a ModuleState, so the resource module is current
 * on the calling thread while they use the shared server state. Static objects frame this: the
 * application starts once the factory exists and ends while it still does.
 */
#include "projmodel/CProjmodelApp.h"

#include "appframe/MainFrame.h"
#include "platform/gui/CWinApp.h"
#include "platform/winmsg.h"
#include "projmodel/CoUApp3Program.h"

#include "platform/folders.h"

namespace {
thread_local HINSTANCE t_currentModule = nullptr;

ProjmodelMessages RegisterMessages() {
    auto r = [](const char* name) { return ::RegisterWindowMessage(name); };
    // Filled by position into ProjmodelMessages; as the fields are all UINT, a name out of order
    // would compile and silently swap ids.
    return {r("Qd_FIND_HELP"),
            r("Qd_ADD_CLIENT"),
            r("Qd_REMOVE_CLIENT"),
            r("Qd_FLASH_EXIT"),
            r("Qd_CHANGE_TOOLBAR"),
            r("Qd_RESTORE_TOOLBAR"),
            r("Qd_SHOW_ADVANCED_TAB"),
            r("Qd_SYSTIMER"),
            r("CoRegistry::SetAttribute"),
            r("CoRegistry::GetAttribute"),
            r("CoRegistry::AttributeChanged"),
            r("CoRegistry::CloseAttribute"),
            r("CoRegistry::Subscribe"),
            r("CoRegistry::Unsubscribe")};
}

// The library's static objects, in their order of construction: the
// messages, the class factory, then the application object, which is
// initialised once all of them exist and ended before any goes.
const ProjmodelMessages g_messages = RegisterMessages();
COleObjectFactory g_programFactory(CProjmodelApp::Get().Server(), CLSID_CoUApp3Program, CoUApp3Program::CreateForFactory,
                                   FALSE, "CoUApp3Program");
struct AppLifetime {
    AppLifetime() { CProjmodelApp::Get().InitInstance(); }
    ~AppLifetime() { CProjmodelApp::Get().ExitInstance(); }
} g_appLifetime;
}  // namespace

CProjmodelApp& CProjmodelApp::Get() {
    // First reached from g_programFactory's initialiser, so it exists before InitInstance; never
    // deleted, it is still there for ~AppLifetime.
    static CProjmodelApp* app = new CProjmodelApp;  // lives until the process ends
    return *app;
}

BOOL CProjmodelApp::InitInstance() {
    m_server.LockApp();
    // Set before the factories register, so ExitInstance gives the lock back even when
    // registration fails.
    m_initialized = TRUE;
    return COleObjectFactory::RegisterAll(m_server);
}

int CProjmodelApp::ExitInstance() {
    if (m_initialized) m_server.UnlockApp();
    // Cleared so that a repeated call does not unlock twice.
    m_initialized = FALSE;
    return 0;
}

void CProjmodelApp::WinHelp(DWORD data, UINT) {
    CWinApp* app = CWinApp::Get();
    const HWND main = app ? app->GetMainHwnd() : nullptr;
    if (main) ::SendMessage(main, WM_COMMANDHELP, data, data);
}

HINSTANCE CProjmodelApp::CurrentModule() { return t_currentModule; }

// The previous module is saved before the body replaces it, so nested states on a thread unwind in
// order.
CProjmodelApp::ModuleState::ModuleState() : m_previous(t_currentModule) {
    t_currentModule = CProjmodelApp::Get().GetResourceModule();
}

CProjmodelApp::ModuleState::~ModuleState() { t_currentModule = m_previous; }

const ProjmodelMessages& ProjmodelRegisteredMessages() { return g_messages; }

namespace projmodel {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    CProjmodelApp::ModuleState state;
    return COleObjectFactory::GetClassObject(CProjmodelApp::Get().Server(), clsid, iid, out);
}

HRESULT DllCanUnloadNow() {
    CProjmodelApp::ModuleState state;
    return CProjmodelApp::Get().Server().CanUnloadNow();
}

HRESULT DllRegisterServer() {
    CProjmodelApp::ModuleState state;
    return COleObjectFactory::UpdateRegistryAll(CProjmodelApp::Get().Server(), TRUE, LibraryPath());
}

std::string LibraryPath() {
    // The function's own address identifies the module file that contains this code.
    return plat::ModuleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
}

}  // namespace projmodel
