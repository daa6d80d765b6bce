// The fault, error and status nodes of the module family's tree: each owns
// its page and writes its sections of the printed project report.
#pragma once
#include "projmodel/UAppNodeBase.h"

// What the three nodes share: the caption from the family's strings, the
// image and the help id of the page's dialog.
class UApp3DiagNode : public UAppNodeBase {
public:
    ~UApp3DiagNode() override;
    int _Initialize() override;

protected:
    UApp3DiagNode(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID nodeId, UINT caption, int image,
                  UINT dialog);

private:
    UINT m_caption;
    int m_image;
    UINT m_dialog;
};

class UApp3Faults : public UApp3DiagNode {
public:
    static constexpr UINT kCaption = 19010;
    UApp3Faults(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
};

class UApp3Errors : public UApp3DiagNode {
public:
    static constexpr UINT kCaption = 19053;
    UApp3Errors(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
};

class UApp3Status : public UApp3DiagNode {
public:
    static constexpr UINT kCaption = 19056;
    UApp3Status(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    void Print(PrintJob* job) override;
};
