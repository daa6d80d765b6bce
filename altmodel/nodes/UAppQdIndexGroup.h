// The index group: the parent of the sixteen index nodes and the settings common to all indexes.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdIndex;

class UAppQdIndexGroup : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19019;
    UAppQdIndexGroup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppQdIndexGroup() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;

    // One item per index node below: text and attribute 1 the index number
    // (a 32-bit attribute cannot hold a node's address; GetIndexNode finds it).
    int GetIndexList(TqlArray<TqlRes<std::string>>& list);
    UAppQdIndex* GetIndexNode(DWORD index);
};
