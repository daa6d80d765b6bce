// The jog objects: the collection node (the device's fixed set of jogs,
// rebuilt from the registry; none is added or deleted here) with its list
// page, and the node of one jog, whose page is vmJog.
#pragma once
#include "projmodel/motion/MotionKit.h"

class vmJogs;

class UApp3Jog : public motion::MotionInstance {
public:
    UApp3Jog(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Jog() override;
    void Print(PrintJob* job) override;
};

class UApp3Jogs : public motion::FixedCollection<UApp3Jog, vmJogs> {
public:
    static constexpr UINT kCaption = 19021;
    static const motion::InstanceKind kKind;

    UApp3Jogs(CUApp* uapp, CSoftView* view, HINSTANCE resources);
};

class vmJogs : public motion::vmMotionInstances {
public:
    using vmMotionInstances::vmMotionInstances;
};
