// A flash-register request: its id is the flash key, its count the number
// of registers, its atom a UInt16 of that count and its address member the
// register number. Its dump shows nothing, so key words never reach a trace.
#pragma once
#include "commhub/FshItemStruct.h"
#include "commhub/MsgItem.h"

class FshItem : public MsgItem {
    CALDX_DECLARE_DYNAMIC(FshItem)

public:
    FshItem() = default;
    // No location: the engine supplies it from its dictionary when queued.
    FshItem(int16_t key, int32_t count);
    explicit FshItem(const FshItemStruct& descriptor);
    FshItem(const FshItem& other) = default;

    std::unique_ptr<CopyItem> NewItem() const override;
    BOOL IsFshItem() const override { return TRUE; }
    void Dump(BOOL) const override {}
};
