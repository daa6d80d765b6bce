// The soft control of a static item and of a plain group box. Bound, it
// shows the attribute read-only: numbers scaled by the decimal places and
// right-aligned, selections by their entry text, the background in the
// warning colour, and a tooltip with the help text and range (or the
// warning text). Unbound it is a label whose text the page may set.
#pragma once
#include "viewkit/SvcSoftControl.h"

#include <QPalette>

class CoSvcStaticCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcStaticCtrl() = default;
    ~CoSvcStaticCtrl() override;

    BOOL UpdateValue();
    const std::string& ShownText() const { return m_shownText; }
    BOOL ColourMode() const { return m_colorMode; }
    COLORREF Colour() const { return m_color; }
    // Whether numbers are shown right-aligned at present.
    bool IsRightAligned() const;

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetText(const std::string& text) override;

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;

private:
    void Draw(const std::string& text);
    void SetRightAligned(bool right);
    void ApplyColours();
    std::string Description();

    BOOL m_busy = FALSE;
    std::string m_shownText;
    unsigned short m_decimals = 0;
    BOOL m_colorMode = FALSE;
    COLORREF m_color = 0xFFFF;
    QPalette m_defaultPalette;
};
