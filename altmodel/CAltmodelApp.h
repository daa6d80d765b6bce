// The application object of the register-mapped families' library. Loading
// the library constructs it and runs its initialisation, which has nothing
// of its own to set up and reports success.
#pragma once
#include "viewkit/ViewkitTypes.h"

class CAltmodelApp {
public:
    static CAltmodelApp& Get();
    BOOL InitInstance();
    BOOL IsInitialized() const { return m_initialized; }

private:
    CAltmodelApp() = default;
    BOOL m_initialized = FALSE;
};
