/*
 * Builds the hardware branch of the project tree: the constructor sets the node's id and page,
 * appends the children in display order, then sets the caption and image. Some children are
 * created by class name through the node factory, the slots directly.
 */
#include "projmodel/hardware/UApp3Hardware.h"

#include "corelib/IRegistry.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/hardware/UApp3Slot.h"

vmHardware::~vmHardware() = default;

UApp3Hardware::UApp3Hardware(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idHardware);
    SetViewManager(new vmHardware(vmHardware::kDialog, this, view, resources));
    auto byName = [&](const char* className) {
        if (UAppNodeBase* node = UAppNodeFactory::Create(className, uapp, view, resources)) AddChild(node);
    };
    byName("UApp3DriveEncoder");
    AddChild(new UApp3Slot1(uapp, view, resources));
    AddChild(new UApp3Slot2(uapp, view, resources));
    RegTypeEnum type{};
    // If the registry is missing or its type cannot be read, slot 3 is left out as well.
    if (IRegistry* reg = _GetRegistryInterface(); reg && SUCCEEDED(reg->GetCurrentRegistryType(type)) && type == REG_XOL4)
        AddChild(new UApp3Slot3(uapp, view, resources));
    byName("UApp3RkMenuParameters");
    byName("UApp3RkInitialize");
    byName("UApp3RkDriveMode");
    _Initialize();
}

UApp3Hardware::~UApp3Hardware() = default;

int UApp3Hardware::_Initialize() {
    // Clearing first keeps a repeated call from adding a second caption.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    return 1;
}
