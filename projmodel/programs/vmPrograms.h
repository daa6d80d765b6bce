// The pages of the three program collections (motion, cyclic and real-time
// programs): instance lists whose dialog is loaded with the collection's
// own context instead of an instance number; and the page of the
// all-programs node, the blank page.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/vmCommonInstances.h"

class vmPrograms : public vmCommonInstances {
public:
    static constexpr UINT kContext = 4;
    vmPrograms(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : vmPrograms(kContext, node, view, resources, "Programs") {}

    int DisplayDialog(UINT instance) override;
    // The list's value is the collection's business: taken as handled.
    int SetValue(UINT controlId, UINT value, DWORD data) override;
    using BaseViewManager::SetValue;

protected:
    vmPrograms(UINT context, UAppNodeBase* node, CSoftView* view, HINSTANCE resources, std::string persistence);

private:
    UINT m_nContext;
};

class vmProgramCyclicCollection : public vmPrograms {
public:
    static constexpr UINT kContext = 6;
    vmProgramCyclicCollection(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : vmPrograms(kContext, node, view, resources, "CyclicPrograms") {}
};

class VmProgramServoCollection : public vmPrograms {
public:
    static constexpr UINT kContext = 5;
    VmProgramServoCollection(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : vmPrograms(kContext, node, view, resources, "ServoPrograms") {}
};

class vmAllPrograms : public BaseViewManager {
public:
    vmAllPrograms(UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
        : BaseViewManager(UAppNodeBase::kBlankPage, node, view, resources) {}
};
