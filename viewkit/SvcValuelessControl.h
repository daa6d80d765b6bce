// Base of the controls that show no value of their own (sheet tabs, button
// grid): value, check and update operations answer E_NOTIMPL while attached,
// read-only is accepted and ignored, and a control with no window answers
// E_FAIL as every control does.
#pragma once
#include "viewkit/SvcSoftControl.h"

class SvcValuelessControl : public SvcSoftControl {
public:
    HRESULT Update() override { return NotImplemented(); }
    HRESULT SetValue(short) override { return NotImplemented(); }
    HRESULT SetValue(LONG) override { return NotImplemented(); }
    HRESULT SetValue(double) override { return NotImplemented(); }
    HRESULT SetValue(const char*) override { return NotImplemented(); }
    HRESULT SetCheck(BOOL) override { return NotImplemented(); }
    HRESULT Reserved(void*) override { return NotImplemented(); }
    HRESULT GetWindowText(std::string&) override { return NotImplemented(); }
    HRESULT SetReadOnly(BOOL) override { return IsAttached() ? S_OK : E_FAIL; }

protected:
    bool HasControlData() const override { return false; }
    HRESULT NotImplemented() const { return IsAttached() ? E_NOTIMPL : E_FAIL; }
};
