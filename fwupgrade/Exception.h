// The choice of the flash exception dialog, thrown out of a failed step:
// 1 abort the whole upgrade, 2 abort this device.
#pragma once

class Exception {
public:
    enum { kAbortAll = 1, kAbort = 2 };
    explicit Exception(int code) : m_nCode(code) {}
    int GetCode() const { return m_nCode; }
    bool IsAbortAll() const { return m_nCode == kAbortAll; }

private:
    int m_nCode;
};
