// The soft control of a check box, radio button or push button item: shows
// the bound attribute as the check state and, when the user clicks and the
// attribute is the value, writes the new value by the parameter's type.
#pragma once
#include "viewkit/SvcSoftControl.h"

class QAbstractButton;

class CoSvcButtonCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcButtonCtrl() = default;
    ~CoSvcButtonCtrl() override;

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT SetCheck(BOOL check) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT DataSetCheck(BOOL check) override { return SetCheck(check); }
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetText(const std::string& text) override;

    // The click handler (the item's clicked notification).
    void OnClicked();

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override;

private:
    QAbstractButton* Button() const;
    void CheckFromValue();
    void SetCaption(const std::string& text);
};
