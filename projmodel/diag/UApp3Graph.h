// The graph nodes of the module and option-module families (UApp3Graph) and
// of the programmable drives (UApp3GraphVyxP): each picks its page from the
// registry type and sets its tree entry.
#pragma once
#include "projmodel/diag/UApp3GraphBase.h"

class UApp3Graph : public UApp3GraphBase {
public:
    static constexpr UINT kCaption = 19060;
    static constexpr int kImage = 61;

    UApp3Graph(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Graph() override;
    int _Initialize() override;

protected:
    // The registry type the page is chosen by; 0 without a registry.
    int RegistryType() const;
    // For the nodes that choose another page.
    struct NoPage {};
    UApp3Graph(CUApp* uapp, CSoftView* view, HINSTANCE resources, NoPage);
};
