// The soft control of a list-box item. Bound to a text attribute it shows
// the text one line per entry (each update starts afresh); filled by the
// page with (text, value) entries, a user's selection writes the entry's
// value. Losing the focus writes nothing: the list's caption is not the
// value it shows.
#pragma once
#include "viewkit/SvcSoftControl.h"
#include "viewkit/SvcValueTexts.h"

class QListWidget;

class CoSvcListBox : public SvcSoftControl {
    Q_OBJECT
public:
    CoSvcListBox() = default;
    ~CoSvcListBox() override;

    BOOL UpdateList();
    const std::string& ValueText() const { return m_valueText; }

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT SetReadOnly(BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string& text) override;
    HRESULT DataAddString(const std::string& text, WORD value) override;
    HRESULT DataAddRange(short first, short end) override;
    HRESULT DataSetStrings(const WORD* values, const char* const* texts) override;
    HRESULT DataSelectValue(int value) override;
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetText(const std::string& text) override;
    HRESULT DataSetCheck(BOOL) override { return E_NOTIMPL; }

    // A user's selection.
    void OnSelchange();

protected:
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    QListWidget* List() const;
    void _SetText(const std::string& text);
    int _InsertString(const std::string& text, uint32_t value);
    int _SelectItem(uint32_t value);
    void Clear();

    std::string m_valueText;
    SvcValueTexts m_texts;
    bool m_programChange = false;
};
