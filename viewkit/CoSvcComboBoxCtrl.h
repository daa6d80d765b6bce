// The soft control of a combo-box item: shows a selection parameter, its
// list filled from the parameter's selection list (or by the page), the
// entry of the current value selected; a user's selection writes the
// entry's value. Entry values keep all 32 bits.
#pragma once
#include "viewkit/SvcSoftControl.h"
#include "viewkit/SvcValueTexts.h"

class QComboBox;

class CoSvcComboBoxCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcComboBoxCtrl() = default;
    ~CoSvcComboBoxCtrl() override;

    void ClosePublisher() { DropBinding(); }
    BOOL IsFilled() const { return m_filled; }

    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT DataAddString(const std::string& text, WORD value) override;
    HRESULT DataAddRange(short first, short end) override;
    HRESULT DataSetStrings(const WORD* values, const char* const* texts) override;
    HRESULT DataSelectValue(int value) override;

    // A user's selection (the selection-change notification).
    void OnSelchange(int index);

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override;

private:
    QComboBox* Combo() const;
    void _Initialize();
    int _InsertString(const std::string& text, uint32_t value);
    int _SelectItem(uint32_t value);

    BOOL m_filled = FALSE;
    SvcValueTexts m_texts;
};
