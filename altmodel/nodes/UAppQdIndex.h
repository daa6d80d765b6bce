// One index of the drive (0 to 15): its move, registration and chaining.
#pragma once
#include "projmodel/UAppNodeBase.h"

class UAppQdIndex : public UAppNodeBase {
public:
    static constexpr UINT kCaption = 19020;
    UAppQdIndex(CUApp* uapp, CSoftView* view, HINSTANCE resources, int index);
    unsigned short GetIndex() const { return m_nIndex; }
    ~UAppQdIndex() override;
    int _Initialize() override;
    void Print(PrintJob* job) override;

private:
    unsigned short m_nIndex = 0;
};
