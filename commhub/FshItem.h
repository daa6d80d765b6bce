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
    FshItem& operator=(const FshItem& other) = default;
    using MsgItem::operator=;

    std::unique_ptr<CopyItem> NewItem() const override;
    BOOL IsFshItem() const override { return TRUE; }
    void Dump(BOOL) const override {}

    // The location's register count (nothing without a location).
    void SetProtocolRange(int32_t count);
    // The location becomes the holding register of a five-digit 4xxxx address.
    void SetProtocol(DWORD address, int32_t count);
    // The address member and the location move to a five-digit address; the
    // location keeps its count (1 when there was none).
    void SetProtocolAddress(DWORD address);
    // Copies up to count values of the atom; the number copied.
    int GetData(WORD* buffer, int count) const;
};
