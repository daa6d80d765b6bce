// Where the data of a request lives on the device: start register, count,
// width of one register in bytes and the packet time-out.
#pragma once
#include "platform/CopyItem.h"

#include <string>

class ProtocolDataItem : public CopyItem {
    CALDX_DECLARE_DYNAMIC(ProtocolDataItem)

public:
    ~ProtocolDataItem() override = default;

    // Widens this range to the union with other's.
    virtual void Combine(const ProtocolDataItem& other) = 0;
    // TRUE when the two locations may go out as one request.
    virtual BOOL Compare(const ProtocolDataItem& other, int gap, BOOL overlapAllowed) const = 0;
    virtual BOOL IsWriteable() const = 0;
    virtual BOOL ValidateType(const class Atom& atom) const = 0;

    std::string m_strName;
    int32_t m_nPacketTimeout = 850;  // ms
    int32_t m_nStartRegister = 0;    // registers count from 1
    int32_t m_nCount = 1;
    uint16_t m_nRegisterWidth = 1;   // bytes

protected:
    ProtocolDataItem() = default;
    ProtocolDataItem(const ProtocolDataItem&) = default;
    ProtocolDataItem& operator=(const ProtocolDataItem&) = default;
};
