/*
 * Initialises the one application object during static construction: g_appLifetime calls Get,
 * which creates the object on first use, then InitInstance.
 */
#include "altmodel/CAltmodelApp.h"

namespace {
struct AppLifetime {
    AppLifetime() { CAltmodelApp::Get().InitInstance(); }
} g_appLifetime;
}  // namespace

CAltmodelApp& CAltmodelApp::Get() {
    static CAltmodelApp* app = new CAltmodelApp;  // lives until the process ends
    return *app;
}

BOOL CAltmodelApp::InitInstance() {
    m_initialized = TRUE;
    return TRUE;
}
