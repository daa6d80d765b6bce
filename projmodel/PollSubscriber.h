// A subscriber that only asks the registry to poll what it watches; the
// controls bound to the same nodes show the values. Counted, because the
// registry keeps a reference while it calls it from its own thread: made
// with one reference, which its owner gives back with Release.
#pragma once
#include "corelib/IDataSubscriber.h"

#include <atomic>

class PollSubscriber final : public IDataSubscriber {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (out) *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override { return S_OK; }
    HRESULT OnClose(ULONG) override { return S_OK; }

private:
    std::atomic<ULONG> m_refs{1};
};
