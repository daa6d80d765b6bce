/*
 * Registers both graph nodes with the factory and gives UApp3Graph its page and tree entry. The
 * public constructor delegates to the NoPage one, which sets up the base alone, then picks a page
 * by registry type and fills the entry. A derived node with a page of its own starts from the
 * NoPage constructor and does both steps itself.
 */
#include "projmodel/diag/UApp3Graph.h"

#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeFactory.h"
#include "projmodel/diag/UApp3GraphVyxP.h"
#include "projmodel/diag/vmGraph.h"
#include "projmodel/diag/vmGraphXol4.h"

namespace {

const UAppNodeFactory::Scoped* RegisterGraphNodes() {
    static UAppNodeFactory::Scoped graph{"UApp3Graph", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                             return new UApp3Graph(u, v, r);
                                         }};
    static UAppNodeFactory::Scoped vyxp{"UApp3GraphVyxP", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                            return new UApp3GraphVyxP(u, v, r);
                                        }};
    return &vyxp;
}
[[maybe_unused]] const UAppNodeFactory::Scoped* const g_graphNodesRegistered = RegisterGraphNodes();

}  // namespace

UApp3Graph::UApp3Graph(CUApp* uapp, CSoftView* view, HINSTANCE resources, NoPage)
    : UApp3GraphBase(uapp, view, resources) {}

UApp3Graph::UApp3Graph(CUApp* uapp, CSoftView* view, HINSTANCE resources) : UApp3Graph(uapp, view, resources, NoPage{}) {
    const int t = RegistryType();
    // Types 7, 21 and 22 are taken first, so the range below comes down to 1 to 6, 8, 9, 16, 17
    // and 20. Type 0, meaning no registry, gets no page.
    if (t == 7 || t == 21 || t == 22)
        SetViewManager(new vmGraphXol4(vmGraph::kDialog, this, view, resources));
    else if (t >= 1 && t <= 22 && !(t >= 10 && t <= 15) && t != 18 && t != 19)
        SetViewManager(new vmGraph(vmGraph::kDialog, this, view, resources));
    _Initialize();
}

UApp3Graph::~UApp3Graph() { ClosePopups(); }

int UApp3Graph::RegistryType() const {
    IRegistry* reg = _GetRegistryInterface();
    RegTypeEnum type{};
    if (!reg || FAILED(reg->GetCurrentRegistryType(type))) return 0;
    return static_cast<int>(type);
}

int UApp3Graph::_Initialize() {
    // Empties the entry first, so a repeated call does not add the caption twice.
    RemoveAll();
    Add(TqlRes<std::string>(LoadStringA(kCaption)));
    SetColumnAttribute(kAttrImage, kImage);
    SetColumnAttribute(kAttrHelpId, kHelpIdBase + vmGraph::kDialog);
    return 1;
}
