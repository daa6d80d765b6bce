// A push button that reports being pressed and released to the container
// (INotification::LeftButtonDown and LeftButtonUp), so that a page can run
// a command while it is held, a jog for example. It never writes its
// attribute. A press always ends with exactly one release report: on the
// release itself, and also when the button loses the mouse or the focus,
// is disabled or hidden, or the control is unattached, so that nothing the
// press started keeps running.
#pragma once
#include "viewkit/SvcButton.h"
#include "viewkit/SvcSoftControl.h"

#include <QPointer>

class CoSvcActionButtonCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kButtonId = 1000;

    CoSvcActionButtonCtrl() = default;
    ~CoSvcActionButtonCtrl() override;

    SvcButton* InnerButton() const { return m_button.data(); }
    // Whether a press is being reported (down sent, up not yet).
    bool IsHeld() const { return m_held; }
    // The tooltip shown over the button: the help text, "?KQZ?" unbound.
    std::string ToolTipNotifyText();

    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT ShowWindow(BOOL show) override;
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetText(const std::string& text) override;

protected:
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override;

private:
    void OnLButtonDown();
    void OnLButtonUp();
    int ItemId() const;
    void DeleteButton();

    QPointer<SvcButton> m_button;
    bool m_held = false;
};
