// A Kor-3 registry built from the shipped description data, its container
// and the container's variable dictionary, for the drag-tree tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "corelib/IKor3Variables.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "projmodel/programs/DragDataNode.h"
#include "registry/CoRegistry.h"

struct Kor3Dictionary {
    std::unique_ptr<CoRegistry> registry = std::make_unique<CoRegistry>();
    CUApp app;
    ZentarVariables dict;

    explicit Kor3Dictionary(int rev = 36) {
        EXPECT_TRUE(SUCCEEDED(registry->Create(REG_KOR3, static_cast<RevEnum>(rev))));
        registry->_SetCreated();
        app.Initialize(registry->GetRegistryInterface(), nullptr, nullptr, nullptr);
        EXPECT_EQ(dict.SetupZentarVariables(&app), 1);
    }
    // Makes instance `number` of an object (placeholder: its instance id with 0xFF in the low byte).
    void Instance(RegistryIdType object, RegistryIdType placeholder, short number) {
        const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, 0, 0, 0, 0};
        ASSERT_EQ(registry->CreateSpecificInstance(at, placeholder, number), S_OK);
    }
};

// A built tree that deletes itself.
struct DragTree {
    DragDataNode* root = new DragDataNode(nullptr, USER_LEVEL_EASY, EnumUserLevelGroup{}, DRAGFILTER_NORMAL);
    DragDataNode* top = nullptr;

    DragTree(ZentarVariables& dict, const tagTreeItem* table, EnumUserLevel level,
             EnumFilterDragDataNode filter = DRAGFILTER_NORMAL) {
        top = root->CreateRoot(&dict, level, EnumUserLevelGroup{}, table, filter);
        if (!top) delete root;
    }
    ~DragTree() {
        if (top) top->DeleteMeAndMySiblings();
    }
    DragTree(const DragTree&) = delete;
    DragTree& operator=(const DragTree&) = delete;

    // Every node depth first as "<level> <text>".
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        Walk(top, [&](DragDataNode* n) { out.push_back(std::to_string(n->GetTreeLevel()) + " " + n->GetText()); });
        return out;
    }
    template <typename F>
    static void Walk(DragDataNode* node, F&& f) {
        for (DragDataNode* n = node ? static_cast<DragDataNode*>(node->FindHead()) : nullptr; n; n = n->Next()) {
            f(n);
            Walk(n->FirstChild(), f);
        }
    }
};
