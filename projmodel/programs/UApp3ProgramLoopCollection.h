// The collection of one kind of program the control loop runs (cyclic or
// real-time): as many programs as the registry defines, neither added nor
// deleted from the tree, with the registry object of the node's kind.
#pragma once
#include "projmodel/programs/UApp3ProgramBaseCollection.h"

#include <new>

template <class Node>
class UApp3ProgramLoopCollection : public UApp3ProgramBaseCollection {
public:
    UApp3ProgramLoopCollection(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID nodeType,
                               UINT captionString, int image)
        : UApp3ProgramBaseCollection(uapp, view, resources, nodeType), m_caption(captionString), m_image(image) {
        UApp3ProgramLoopCollection::_Initialize();
    }

    UAppCommonInstance* CreateInstanceNode(int number) override {
        return AdoptLoopProgram(new (std::nothrow) Node(m_pUApp, m_pSoftView, m_hResources), number);
    }
    RegistryIdType GetRegistryObjectId() const override { return Node::kKind.object; }
    RegistryIdType GetInstanceParameterId() const override { return Node::kKind.placeholder; }
    int OnUpdateCommand(CCmdUI*, int) override { return 0; }
    int _Initialize() override { return InitializeOnce(m_caption, m_image); }

private:
    UINT m_caption;
    int m_image;
};
