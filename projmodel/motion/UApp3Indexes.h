// The index objects: the collection node (its instances are the device's
// indexes, which the user adds and deletes offline) with its list page, and
// the node of one index, whose page is vmIndex.
#pragma once
#include "projmodel/motion/MotionKit.h"

class UApp3Index;

class UApp3Indexes : public motion::MotionCollection {
public:
    static constexpr UINT kCaption = 19019;
    static constexpr UINT kCmdNewIndex = 19268, kCmdDeleteIndex = 19275;
    static constexpr UINT kCmdNew = 19250, kCmdDelete = 19251;
    static const motion::InstanceKind kKind;

    UApp3Indexes(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Indexes() override;

    int _Initialize() override;
    int OnCommand(UINT id, LONG data) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    UAppCommonInstance* CreateInstanceNode(int number) override;
    // Adds an index (offline only, once the collection is valid); 1 when one
    // was added.
    int AddIndex();
};

class vmIndexes : public motion::vmMotionInstances {
public:
    vmIndexes(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
};

class UApp3Index : public motion::MotionInstance {
public:
    static constexpr UINT kCmdZoom = 19342;

    UApp3Index(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Index() override;

    int OnCommand(UINT id, LONG data) override;
    int OnUpdateCommand(CCmdUI* ui, int flag) override;
    void Print(PrintJob* job) override;
    // The chart's context-menu extension ("&Zoom").
    TqlOnCmdItem& CommandItems() { return m_commands; }

private:
    TqlOnCmdItem m_commands;
};
