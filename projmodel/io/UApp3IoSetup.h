// The I/O Setup branch: the node under which every input/output page of a
// project hangs. It decides once, when it is built, which I/O children the
// project gets from the registry type, the module interface revision and
// the objects the registry holds.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/io/IoCommon.h"

// The branch's page: the plain container page.
class vmIoSetup : public BaseViewManager {
public:
    using BaseViewManager::BaseViewManager;
    ~vmIoSetup() override;
};

class UApp3IoSetup : public io::IoNode {
public:
    static constexpr UINT kCaption = 19011;
    static constexpr int kImage = 19;
    static constexpr RegistryIdType kDriveAnalogInput = 20533;
    static constexpr RegistryIdType kDriveAnalogOutput = 20508;

    UApp3IoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3IoSetup() override;

private:
    UAppNodeBase* AddByName(const char* className);
    void NameBySide(UAppNodeBase& drive, UAppNodeBase& module) const;
};
