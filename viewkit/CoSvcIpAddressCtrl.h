// Edits an IPv4 address kept in a 32-bit integer parameter (the value of a
// parameter of data type 2 or 4) or in a text parameter (type 8) as the
// dotted text "a.b.c.d". The address is written when the user commits a
// field, and only to such a binding.
#pragma once
#include "viewkit/SvcIpAddressEdit.h"
#include "viewkit/SvcSoftControl.h"

#include <QPointer>

class CoSvcIpAddressCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kInnerId = 1001;

    CoSvcIpAddressCtrl() = default;
    ~CoSvcIpAddressCtrl() override;

    SvcIpAddressEdit* Inner() const { return m_inner.data(); }
    BOOL UpdateAddress();
    // Writes the shown address; TRUE when it was stored.
    BOOL WriteAddress();
    void ClosePublisher() { DropBinding(); }

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT SetValue(short) override { return E_NOTIMPL; }
    HRESULT SetValue(LONG value) override;
    HRESULT SetValue(double) override { return E_NOTIMPL; }
    HRESULT SetValue(const char*) override { return E_NOTIMPL; }
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT DataAddString(const std::string&, WORD) override { return E_NOTIMPL; }
    HRESULT DataAddRange(short, short) override { return E_NOTIMPL; }
    HRESULT DataSetStrings(const WORD*, const char* const*) override { return E_NOTIMPL; }
    HRESULT DataSelectValue(int) override { return E_NOTIMPL; }
    HRESULT DataSetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT DataSetRange(short, short) override { return E_NOTIMPL; }
    HRESULT DataSetValue(TqlVariant*) override { return E_NOTIMPL; }
    HRESULT DataSetText(const std::string&) override { return E_NOTIMPL; }
    HRESULT DataSetPos(short) override { return E_NOTIMPL; }
    HRESULT DataSetPos(WORD) override { return E_NOTIMPL; }

protected:
    void OnAttached() override;
    void OnDetaching() override;

private:
    // What the binding keeps the address in: the value of a 32-bit
    // parameter, the value of a text parameter, or neither.
    enum class Kept { None, Number, Text };
    Kept AddressBinding();

    QPointer<SvcIpAddressEdit> m_inner;
    BOOL m_busy = FALSE;
    uint32_t m_shown = 0;
};
