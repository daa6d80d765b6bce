// Shows one entry of a selection list at a time in a one-row list with an
// up-down button at its right; each step to another entry writes that
// entry's value. A step at either end of the list, where nothing changes,
// writes nothing, and neither do values the program sets. The row turns
// yellow and the tooltip shows the warning text while the warning level is
// 1, 2 or 3.
#pragma once
#include "viewkit/SvcColorListBox.h"
#include "viewkit/SvcSoftControl.h"

#include <QPointer>

#include <unordered_map>
#include <vector>

#include <QSpinBox>

class CoSvcSpinCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kListId = 1000;
    static constexpr int kSpinId = 1001;

    CoSvcSpinCtrl() = default;
    ~CoSvcSpinCtrl() override;

    SvcColorListBox* List() const { return m_list.data(); }
    QSpinBox* Spin() const { return m_spin.data(); }
    int Current() const { return m_current; }
    size_t EntryCount() const { return m_texts.size(); }
    // A step by delta entries, as a click on an arrow makes it.
    void Step(int delta);

    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override;
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT ShowWindow(BOOL show) override;
    using SvcSoftControl::SetValue;
    HRESULT SetValue(const char* text) override;
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT DataAddString(const std::string& text, WORD value) override;
    HRESULT DataSetValue(TqlVariant* value) override;
    HRESULT DataSetPos(WORD pos) override;

protected:
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;
    LRESULT OnDataSourceAttributeChange(WPARAM, LPARAM) override;

private:
    void _Initialize();
    int _InsertString(const std::string& text, uint32_t value);
    void _SetText(const std::string& text);
    bool _SetValue(uint32_t value);
    void _SetColor();
    void _ClearAll();
    void Show(int index);
    uint32_t ReadValue();

    QPointer<SvcColorListBox> m_list;
    QPointer<QSpinBox> m_spin;
    std::vector<std::string> m_texts;
    std::vector<uint32_t> m_values;
    std::unordered_map<uint32_t, int> m_indexOf;
    int m_current = 0;
    BOOL m_filled = FALSE;
};
