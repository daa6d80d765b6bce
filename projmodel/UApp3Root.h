// The root of the project tree of the module family and its option-module
// and programmable-drive relatives. Its constructor decides from the
// registry type, the module interface revision and the registry objects
// present which top-level branches the project has, and creates one node of
// the right class for each (through the node factory: a class not in the
// build leaves its branch out); each branch builds its own subtree.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UApp3Root : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19007;
    static constexpr const char* kDevicesVars = "Devices / Vars";

    UApp3Root(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Root() override;
    int _Initialize() override;

private:
    void AddBranch(UAppNodeBase* parent, const char* className);
};
