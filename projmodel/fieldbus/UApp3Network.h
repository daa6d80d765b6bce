// The Network branch: the node under which the fieldbus and network pages of
// a device hang. It holds no parameters; its constructor decides once, from
// the registry type, the module interface revision and the fieldbus modules
// the container reports, which children the project gets. A child class
// that is not part of the build is left out (node factory).
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>
#include <vector>

class UApp3Network : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19027;
    static constexpr int kImage = 40;

    UApp3Network(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;

    // The class names of the children, in order, for a registry type, an
    // interface revision and the modules present.
    static std::vector<std::string> ChildClasses(int registryType, int revision, bool deviceNet, bool profibus,
                                                 bool ethernet);
};
