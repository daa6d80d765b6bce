// The soft control of a trackbar item: shows an integer or Boolean value as
// the thumb position over the parameter's range and writes the position
// when the user has placed the thumb (the end of a drag, a click or a key),
// never the positions passed on the way. A refused position is reported and
// the thumb goes back to the stored value.
#pragma once
#include "viewkit/SvcSoftControl.h"

class QSlider;

class CoSvcSliderCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcSliderCtrl() = default;
    ~CoSvcSliderCtrl() override;

    BOOL UpdateSlider();
    BOOL UpdateRegistry();
    void ClosePublisher() { DropBinding(); }
    QSlider* Slider() const;

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT SetValue(short) override { return m_attached ? S_OK : E_FAIL; }
    HRESULT SetValue(LONG) override { return m_attached ? S_OK : E_FAIL; }
    HRESULT SetValue(double) override { return m_attached ? S_OK : E_FAIL; }
    HRESULT SetValue(const char*) override { return m_attached ? E_NOTIMPL : E_FAIL; }
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT SetReadOnly(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string& text) override;
    HRESULT DataSetValue(TqlVariant*) override { return m_attached ? S_OK : E_FAIL; }

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    UINT m_dataType = 0;
    unsigned short m_decimals = 0;
    std::string m_valueText;
    bool m_programChange = false;
};
