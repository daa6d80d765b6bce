// The root of the register-mapped families' node tree, and the plain folder
// node that groups the I/O, motion and DeviceNet nodes. The tree-building
// constructor creates every node of the project at once, chosen by the
// registry type and the module interface revision.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>

class UAppQdRoot : public UAppNodeBase {
public:
    static constexpr UINT kRootDialog = 4401;
    static constexpr UINT kHelpId = 0x20FCC;
    static constexpr UINT kIoCaption = 19011;
    static constexpr UINT kMotionCaption = 19017;
    static constexpr UINT kDeviceNetCaption = 19027;

    // Builds the whole tree.
    UAppQdRoot(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    // A folder: the root page with the dialog given, no caption.
    UAppQdRoot(CUApp* uapp, CSoftView* view, HINSTANCE resources, UINT dialog);
    ~UAppQdRoot() override;
    int _Initialize() override;
};

// A folder node with one column: the caption, the image and shown expanded.
UAppQdRoot* CreateFolderNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, UINT dialog, const std::string& caption,
                             int image);
