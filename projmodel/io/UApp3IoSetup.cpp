#include "projmodel/io/UApp3IoSetup.h"

#include "corelib/IRegistry.h"
#include "projmodel/UAppNodeFactory.h"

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
    if (DoesAddressExist(analogIn) == 1) AddByName("UApp3AnalogIn");
    // Only the module revision counts; without a registry there is none.
    const int revision = _GetRegistryInterface() ? GetRegistryRev() : 0;
    const RegistryIdType analogOut[5] = {kDriveAnalogOutput, 0, 0, 0, 0};
    if (revision >= 25 && !io::IsOptionModule(type) && DoesAddressExist(analogOut) == 1) AddByName("UApp3Analog");
    if (revision >= 21 && io::IsOptionModule(type)) {
        AddByName("UAppXol4AnalogIn");
        AddByName("UAppXol4AnalogOut");
    }
    _Initialize();
}

UApp3IoSetup::~UApp3IoSetup() = default;

void UApp3IoSetup::AddByName(const char* className) {
    if (UAppNodeBase* node = UAppNodeFactory::Create(className, m_pUApp, m_pSoftView, m_hResources)) AddChild(node);
}
