// A progress bar showing a parameter's value over its minimum and maximum,
// or a position a page drives through IControlData. Never writes.
#pragma once
#include "viewkit/SvcSoftControl.h"

class QProgressBar;

class CoSvcProgressCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcProgressCtrl() = default;
    ~CoSvcProgressCtrl() override;

    QProgressBar* Bar() const;

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    // The calls answered here with E_NOTIMPL do so whether or not a widget is attached, unlike
    // those in the source file, which return E_FAIL first.
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;
    // Replaces the range and does not widen it: after 0 to 50, adding 50 to 100 leaves 50 to 100.
    HRESULT DataAddRange(short first, short end) override { return DataSetRange(first, end); }
    HRESULT DataSetRange(short minimum, short maximum) override;
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetPos(short pos) override;
    HRESULT DataSetPos(WORD pos) override;

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override;

private:
    // The limits last given to the bar by Update or DataSetRange, kept for the checks in
    // DataSetPos.
    short m_min = 0;
    short m_max = 100;
};
