// A lamp that keeps what it was told last: its colours and its blinking.
#pragma once
#include "viewkit/ILed.h"

// Reference counts are constant, so Release never deletes the lamp and its creator must keep it
// alive while controls use it.
class FakeLed : public ILed {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetState(BOOL) override { return S_OK; }
    HRESULT SetOnColor(COLORREF c) override {
        on = c;
        return S_OK;
    }
    HRESULT SetOffColor(COLORREF c) override {
        off = c;
        return S_OK;
    }
    HRESULT SetBlink(BOOL b, UINT p) override {
        blink = b;
        period = p;
        return S_OK;
    }
    HRESULT SetBackColor(COLORREF) override { return S_OK; }
    COLORREF on = 1, off = 1;
    // Starts as neither TRUE nor FALSE, so a test can tell that SetBlink has not been called.
    BOOL blink = -1;
    UINT period = 0;
};
