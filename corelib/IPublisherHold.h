// Answered by a publisher whose source may go away on another thread (a
// registry node that the registry thread deletes) while a window still holds
// the publisher and has change messages queued for it. A holder keeps the
// publisher object alive between Hold and Let; once its source is gone the
// publisher answers every call with E_FAIL instead of reaching freed memory.
// Found by QueryInterface(IID_IPublisherHold); not reference counted.
#pragma once
#include "corelib/IDataPublisher.h"
#include "platform/com.h"

// {6D36A7AC-3AAB-4AA8-B8B5-49FEF0226E71}
inline constexpr GUID IID_IPublisherHold = {0x6D36A7AC, 0x3AAB, 0x4AA8, {0xB8, 0xB5, 0x49, 0xFE, 0xF0, 0x22, 0x6E, 0x71}};

class IPublisherHold {
public:
    virtual void Hold() = 0;
    // The last Let after the source went deletes the publisher.
    virtual void Let() = 0;

protected:
    ~IPublisherHold() = default;
};

// The hold the publisher offers, or null when it offers none.
inline IPublisherHold* HoldOf(IDataPublisher* publisher) {
    void* p = nullptr;
    if (!publisher || FAILED(publisher->QueryInterface(IID_IPublisherHold, &p))) return nullptr;
    return static_cast<IPublisherHold*>(p);
}
