// The soft control of an edit item: shows one attribute of its publisher
// (normally the value, scaled by the parameter's decimal places), lets the
// user type only what the parameter's type and range allow, and writes the
// entry back when the focus leaves or Return is pressed. The background shows
// the warning level; data dragged over it is offered to the container.
#pragma once
#include "registry/ParameterRange.h"
#include "viewkit/SvcEditBox.h"
#include "viewkit/SvcSoftControl.h"

#include <QPalette>

#include <optional>
#include <string>

class QLineEdit;

class CoSvcEditCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcEditCtrl();
    ~CoSvcEditCtrl() override;

    // Refresh from the publisher; TRUE when a value was shown.
    BOOL UpdateValue();
    // Write the entry back; TRUE when a value was stored.
    BOOL UpdateRegistry();
    void ClosePublisher() { DropBinding(); }
    SvcEditBox& Box() { return m_box; }
    BOOL ColourMode() const { return m_colorMode; }
    COLORREF Colour() const { return m_color; }

    // Scaling between stored integers and shown texts (decimals d).
    static std::string _DoubleToString(double x, int d);
    static std::string _AddDecimal(const std::string& text, int d);
    static std::string _RemoveDecimal(const std::string& text, int d);
    // An entry read for a field of d decimals: whether it is a number, its
    // sign, the places it gives (trailing zeros aside) and, when it has no
    // more places than d and fits 18 digits, the stored integer it stands
    // for, exactly (never rounded).
    struct Entry {
        bool number = false;
        bool negative = false;
        int places = 0;
        std::optional<double> raw;
    };
    static Entry _ParseEntry(const std::string& text, int d);

    HRESULT AttachWindow(QWidget*) override { return E_NOTIMPL; }
    HRESULT AttachWindow(HWND) override { return E_NOTIMPL; }
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT SetReadOnly(BOOL readOnly) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetText(const std::string& text) override;

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    // A field that takes no typing shows a live reading of the device: it asks
    // for it to be polled while shown, if it is a reading (kPollIfReading).
    int PollsBoundValue() const override;

private:
    QLineEdit* Edit() const;
    void _SetText(const std::string& text);
    void ApplyColours();
    void ApplyWarning();
    // The parameter's effective range (prange::EffectiveRange) read through
    // the binding.
    prange::ParameterRange Range();
    // The refusal of an entry: the field's name, the entry, why it was
    // refused and the rule it breaks (the range, whole numbers, the choices).
    void ShowRefusal(const std::string& entry, const std::string& why, const std::string& rule);
    // After a refused write the box shows what the publisher really holds.
    void ShowStoredValue();

    UINT m_dataType = 0;
    BOOL m_colorMode = FALSE;
    COLORREF m_color = 0xFFFF;
    unsigned short m_decimals = 0;
    std::string m_shownText;
    // True while an entry is being checked and stored: the box that refuses
    // it takes the focus from the field, and that focus loss must not check
    // the same entry again.
    bool m_checking = false;
    SvcEditBox m_box;
    QPalette m_defaultPalette;
};
