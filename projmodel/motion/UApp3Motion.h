// The Motion branch of a project's tree: a pure container under which the
// motion objects hang (jogs, homes, indexes, gearing, cams, torque mode,
// profiles). It decides once, when it is built, which of them the project's
// registry offers; the node base then passes commands, validation, loading,
// sending, printing and the online state to the children in their order.
// The children are made by class name through the node factory, so that a
// motion object whose classes are not in the build is simply left out.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/UAppNodeBase.h"

#include <string>
#include <vector>

class UApp3Motion : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19017;
    static constexpr UINT kDialog = 4012;
    static constexpr DWORD kImage = 18;

    UApp3Motion(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Motion() override;
    int _Initialize() override;

    // The class names of the children a registry gets, in tree order: jogs,
    // homes and indexes always; gearing when the gear ratio exists; cams
    // when the cam object exists; torque mode when its object exists and
    // the type is not a Kor-3 or Kor-4 module (1 to 6); profiles above
    // module interface revision 12 on the types that have them.
    static std::vector<std::string> ChildClasses(IRegistry* reg);
};

// The branch's page: the blank dialog 4012, bound like any page.
class vmMotion : public BaseViewManager {
public:
    vmMotion(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};
