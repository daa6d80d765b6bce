// A round lamp. Bound to an event or Boolean parameter it shows the
// device-side value (which the registry then polls); a page can also drive
// it through ILed: state, the two colours and blinking. Never writes.
#pragma once
#include "viewkit/ILed.h"
#include "viewkit/SvcSoftControl.h"

#include <QTimer>

#include <memory>

class CoSvcLedCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr UINT kBlinkTimer = 101;

    CoSvcLedCtrl();
    ~CoSvcLedCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ILed* GetLedInterface();

    // ILed.
    HRESULT SetState(BOOL state);
    HRESULT SetOnColor(COLORREF color);
    HRESULT SetOffColor(COLORREF color);
    HRESULT SetBlink(BOOL blink, UINT periodMs);
    HRESULT SetBackColor(COLORREF color);

    // Whether the lamp is drawn lit now.
    bool IsLit() const;
    COLORREF LampColour() const { return IsLit() ? m_onColor : m_offColor; }
    int State() const { return m_state; }
    bool BlinkTimerActive() const { return m_blinkTimer.isActive(); }

    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT SetValue(short) override { return E_NOTIMPL; }
    HRESULT SetValue(LONG) override { return E_NOTIMPL; }
    HRESULT SetValue(double) override { return E_NOTIMPL; }
    HRESULT SetValue(const char*) override { return E_NOTIMPL; }
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT GetToolTipText(std::string& text) override;

protected:
    bool HasControlData() const override { return false; }
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XLedCls;
    BOOL _Update();
    void Repaint();
    void OnBlink();

    std::unique_ptr<XLedCls> m_xLed;
    COLORREF m_onColor;
    COLORREF m_offColor;
    COLORREF m_backColor;
    UINT m_blinkPeriod = 500;
    BOOL m_blinking = FALSE;
    BOOL m_enabled = TRUE;
    BOOL m_blinkPhase = TRUE;
    int m_state = 1;
    QTimer m_blinkTimer;
};
