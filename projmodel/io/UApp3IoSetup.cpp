#include "projmodel/io/UApp3IoSetup.h"

#include "corelib/IRegistry.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/io/DriveIoSetup.h"

namespace iosetup {

const UAppNodeFactory::Scoped* Register() {
    static UAppNodeFactory::Scoped branch{"UApp3IoSetup", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                              return new UApp3IoSetup(u, v, r);
                                          }};
    return &branch;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_registered = Register();

}  // namespace iosetup

vmIoSetup::~vmIoSetup() = default;

UApp3IoSetup::UApp3IoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : IoNode(uapp, view, resources, idIoSetup, kCaption, kImage, 0) {
    SetViewManager(new vmIoSetup(kBlankPage, this, view, resources));
    const int type = io::RegistryType(_GetRegistryInterface());
    if (io::IsModuleFamily(type) || io::IsVyxP(type)) {
        for (const char* child : {"UApp3Assignments", "UApp3Selector", "UApp3Input", "UApp3Output"}) AddByName(child);
    } else if (io::IsOptionModule(type)) {
        for (const char* child : {"UApp3Assignments", "UApp3Selector", "UApp3DriveIoSetup", "UApp3ModuleIoSetup"})
            AddByName(child);
    }
    const RegistryIdType analogIn[5] = {kDriveAnalogInput, 0, 0, 0, 0};
    UAppNodeBase* driveAnalogIn = DoesAddressExist(analogIn) == 1 ? AddByName("UApp3AnalogIn") : nullptr;
    // Only the module revision counts; without a registry there is none.
    const int revision = _GetRegistryInterface() ? GetRegistryRev() : 0;
    const RegistryIdType analogOut[5] = {kDriveAnalogOutput, 0, 0, 0, 0};
    if (revision >= 25 && !io::IsOptionModule(type) && DoesAddressExist(analogOut) == 1) AddByName("UApp3Analog");
    if (revision >= 21 && io::IsOptionModule(type)) {
        UAppNodeBase* moduleAnalogIn = AddByName("UAppXol4AnalogIn");
        AddByName("UAppXol4AnalogOut");
        if (driveAnalogIn && moduleAnalogIn) NameBySide(*driveAnalogIn, *moduleAnalogIn);
    }
    _Initialize();
}

// Derived: the drive's analog input and the option module's analog inputs
// have one caption, so that a branch holding both showed it twice for two
// different pages. Each is named by whose inputs it sets up, with the first
// word of the I/O setup node of the same side ("Drive I/O Setup", "Module
// I/O Setup"): "Drive Analog Input" and "Module Analog Input".
void UApp3IoSetup::NameBySide(UAppNodeBase& drive, UAppNodeBase& module) const {
    auto* driveNode = dynamic_cast<io::IoNode*>(&drive);
    auto* moduleNode = dynamic_cast<io::IoNode*>(&module);
    auto side = [this](UINT setupCaption) {
        const std::string words = LoadStringA(setupCaption);
        return words.substr(0, words.find(' '));
    };
    const std::string driveSide = side(UApp3DriveIoSetup::kCaption), moduleSide = side(UApp3ModuleIoSetup::kCaption);
    if (!driveNode || !moduleNode || driveSide.empty() || moduleSide.empty() || driveSide == moduleSide) return;
    driveNode->SetSide(driveSide);
    moduleNode->SetSide(moduleSide);
}

UApp3IoSetup::~UApp3IoSetup() = default;

UAppNodeBase* UApp3IoSetup::AddByName(const char* className) {
    UAppNodeBase* node = UAppNodeFactory::Create(className, m_pUApp, m_pSoftView, m_hResources);
    if (node) AddChild(node);
    return node;
}
