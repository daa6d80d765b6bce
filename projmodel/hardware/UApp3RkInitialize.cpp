/*
 * Implements the two special program nodes as one shared class that differs by instance, compile
 * kind and trace name. Both class names are registered with the node factory during static
 * initialisation, so a node can be created by name. Loading first proves that the program's
 * instance can be addressed and read in the registry, then lets the program base read the text.
 * Validation uses the same address test to choose between the full program check and the plain
 * node check.
 */
#include "projmodel/hardware/UApp3RkInitialize.h"

#include "appframe/PrintJob.h"
#include "corelib/IRegistry.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/vmRkInitialize.h"

namespace rk_programs {

const UAppNodeFactory::Scoped* Register() {
    // The function-local statics are built once, on the first call, and live until the program
    // ends, so the registrations stay in force.
    static UAppNodeFactory::Scoped init{"UApp3RkInitialize", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3RkInitialize(u, v, r);
                                        }};
    static UAppNodeFactory::Scoped mode{"UApp3RkDriveMode", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3RkDriveMode(u, v, r);
                                        }};
    return &init;
}
// Initialising this pointer is what runs Register; without it neither name would reach the
// factory.
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace rk_programs

UApp3RkSpecialProgram::UApp3RkSpecialProgram(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID type,
                                             int instance, int kind, const char* traceName)
    : UApp3ProgramBase(uapp, view, resources), m_nInstance(instance), m_nKind(kind), m_pTraceName(traceName) {
    SetNodeID(type);
    SetViewManager(new vmRkInitialize(kDialog, this, view, resources));
    // A virtual call in a constructor reaches no further than the class being built, so this runs
    // the version below. The instance is already stored by then, as that version needs it.
    _Initialize();
}

UApp3RkInitialize::UApp3RkInitialize(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3RkSpecialProgram(uapp, view, resources, idRkInitialize, 0, kInitialiseKind, "UApp3RkInitialize") {}

UApp3RkDriveMode::UApp3RkDriveMode(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UApp3RkSpecialProgram(uapp, view, resources, idRkDriveMode, 1, kDriveModeKind, "UApp3RkDriveMode") {}

vmRkInitialize* UApp3RkSpecialProgram::Page() const { return dynamic_cast<vmRkInitialize*>(m_pView); }

int UApp3RkSpecialProgram::_Initialize() {
    EnsureColumns();
    SetCaption(LoadStringA(kCaption));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpId);
    BindVariables();
    UApp3ProgramBase::_Initialize();
    m_bInitialized = 1;
    // The instance is selected last, after the variables are bound and the base is initialised.
    SetInstance(m_nInstance);
    return 1;
}

std::string UApp3RkSpecialProgram::ValidityErrorMessage() {
    return IsInitialiseProgram() ? GetCaption() + " has marked Errors.\n" : "Drive Mode program has marked Errors.\n";
}

int UApp3RkSpecialProgram::GetToolBarId(int* id) {
    if (id) *id = kToolBar;
    return 1;
}

int UApp3RkSpecialProgram::OnEditorNotify(UINT id, UINT code) {
    if (id != kToolBarNotify) return 0;
    switch (code) {
    case kCmdRun:
    case kCmdStop:
    case kCmdIoPicker:
    case kCmdVariablesTree:
    // Answering 1 marks the command as handled, so it never reaches the program base, which gets
    // the remaining codes.
    case kCmdOperatorPicker: return 1;  // these programs have no task and no pick lists
    default: return UApp3ProgramBase::OnEditorNotify(id, code);
    }
}

void UApp3RkSpecialProgram::CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) {
    InstanceLoadFromRegistry(ok, messages, continueOnFailure);
}

void UApp3RkSpecialProgram::InstanceLoadFromRegistry(int& ok, std::string& messages, int) {
    IRegistry* registry = _GetRegistryInterface();
    const RegistryIdType templ[5] = {kObject, kPlaceholder, kItemName, 0, 0};
    RegistryIdType at[5] = {};
    // The test is for S_OK exactly, so another success code also counts as a missing instance.
    // Error #1 means the address could not be formed, #2 that the name could not be read.
    if (!registry || registry->ConvertInstance(templ, at, static_cast<unsigned short>(m_nInstance)) != S_OK) {
        ok = 0;
        messages += std::string("Internal Error: #1, ") + m_pTraceName + "::InstanceLoadFromRegistry.";
        return;
    }
    // The name itself is not used; reading it just proves that the instance answers.
    TqlVariant name;
    if (FAILED(registry->GetAttribute(at, ATTR_cvxValue, name))) {
        ok = 0;
        messages += std::string("Internal Error: #2, ") + m_pTraceName + "::InstanceLoadFromRegistry.";
        return;
    }
    _LoadProgramFromRegistry();
}

// Weaker than the load check: it asks whether the address converts and reads no value.
bool UApp3RkSpecialProgram::InstanceExists() const {
    IRegistry* registry = _GetRegistryInterface();
    const RegistryIdType templ[5] = {kObject, kPlaceholder, kItemName, 0, 0};
    RegistryIdType at[5] = {};
    return registry && registry->ConvertInstance(templ, at, static_cast<unsigned short>(m_nInstance)) == S_OK;
}

void UApp3RkSpecialProgram::AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) {
    if (InstanceExists()) UApp3ProgramBase::AmIValid(ok, flags, messages, continueOnFailure);
    else UAppNodeBase::AmIValid(ok, flags, messages, continueOnFailure);
}

void UApp3RkSpecialProgram::Print(PrintJob* job) {
    if (job) {
        // The page, header and footer must be set up before the base prints the program into them.
        job->CreateNewPage();
        job->AddSectionHeader(GetCaption(), nullptr, 0);
        job->PrintFooter();
    }
    UApp3ProgramBase::Print(job);
}
