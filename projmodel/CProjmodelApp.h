// The user-application library's application object and in-process server.
// Loading the library constructs its static objects (the registered window
// messages, the class factory of CoUApp3Program, the application object)
// and runs InitInstance, which takes one application lock and registers the
// class factories; unloading runs ExitInstance and destroys them in reverse.
#pragma once
#include "platform/OleObjectFactory.h"
#include "viewkit/ViewkitTypes.h"

#include <string>

class CProjmodelApp {
public:
    static constexpr UINT kHelpContext = 0x0001;  // WinHelp's HELP_CONTEXT

    static CProjmodelApp& Get();

    BOOL InitInstance();
    int ExitInstance();
    BOOL IsInitialized() const { return m_initialized; }

    // Shows the help page of a context id: the main window routes it to the
    // current document's help file.
    void WinHelp(DWORD data, UINT command);

    // The family's resource module, made current for the library's calls.
    void SetResourceModule(HINSTANCE module) { m_module = module; }
    HINSTANCE GetResourceModule() const { return m_module; }
    // The module current on this thread (null outside the library's calls).
    static HINSTANCE CurrentModule();

    // Makes the library's module current for its lifetime and restores the
    // one before.
    class ModuleState {
    public:
        ModuleState();
        ~ModuleState();
        ModuleState(const ModuleState&) = delete;
        ModuleState& operator=(const ModuleState&) = delete;

    private:
        HINSTANCE m_previous;
    };

    OleServerState& Server() { return m_server; }

private:
    CProjmodelApp() = default;
    OleServerState m_server;
    HINSTANCE m_module = nullptr;
    BOOL m_initialized = FALSE;
};

// The window-message ids the library registered at load, by name.
struct ProjmodelMessages {
    UINT findHelp, addClient, removeClient, flashExit, changeToolbar, restoreToolbar, showAdvancedTab, sysTimer;
    UINT setAttribute, getAttribute, attributeChanged, closeAttribute, subscribe, unsubscribe;
};
const ProjmodelMessages& ProjmodelRegisteredMessages();

// The library's in-process server entries.
namespace projmodel {
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT DllCanUnloadNow();
// Registers every class of the library; the real outcome of writing it.
HRESULT DllRegisterServer();
// The file of the loaded library (empty when it cannot be told).
std::string LibraryPath();
}  // namespace projmodel
