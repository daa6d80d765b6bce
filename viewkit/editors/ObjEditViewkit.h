// The IViewkit part of the program editor and of its frame: both count as
// attached from their construction until UnattachWindow, take a data source
// without subscribing to it, show a value as their text, and leave the
// page-level operations (update, read-only, resource module) unimplemented.
// The owner supplies what differs: how a value is shown, the tool-tip name,
// the help hit test and the QueryInterface of its other interfaces.
#pragma once
#include "viewkit/IViewkit.h"

#include <functional>
#include <string>

class QWidget;

class ObjEditViewkit final : public IViewkit {
public:
    struct Hooks {
        std::function<QWidget*()> window;
        std::function<HRESULT(const GUID&, void**)> query;
        std::function<void(const std::string&)> setText;
        std::function<DWORD(int x, int y)> helpHitTest;  // null: no help (id 0)
        std::function<void()> detach;                   // after the data source is dropped
        std::string tipName;
    };
    explicit ObjEditViewkit(Hooks hooks) : m_hooks(std::move(hooks)) {}
    ~ObjEditViewkit();

    BOOL IsAttached() const { return m_attached; }
    IDataPublisher* DataSource() const { return m_source; }
    UINT DataAttribute() const { return m_attribute; }

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AttachControl(QWidget*, int) override { return E_FAIL; }
    HRESULT AttachControl(QDialog*, int) override { return E_FAIL; }
    HRESULT AttachWindow(QWidget*) override { return NotImpl(); }
    HRESULT AttachWindow(HWND) override { return NotImpl(); }
    HRESULT UnattachWindow() override;
    HRESULT GetControlId(int* id) override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT SetControlId(int id) override;
    HRESULT Update() override { return NotImpl(); }
    HRESULT SetValue(short value) override;
    HRESULT SetValue(LONG value) override;
    HRESULT SetValue(double value) override;
    HRESULT SetValue(const char* text) override;
    HRESULT EnableWindow(BOOL enable) override;
    HRESULT SetFocus() override;
    HRESULT SetCheck(BOOL) override { return NotImpl(); }
    HRESULT ShowWindow(BOOL show) override;
    HRESULT SetReadOnly(BOOL) override { return NotImpl(); }
    HRESULT IsWindowEnabled(BOOL* enabled) override;
    HRESULT Reserved(void*) override { return NotImpl(); }
    HRESULT IsWindowVisible(BOOL* visible) override;
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT GetWindowText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE) override { return NotImpl(); }
    HRESULT GetWindowRect(RECT* rect) override;
    HRESULT GetClientRect(RECT* rect) override;
    HRESULT SetWindowPos(const RECT& rect) override;
    HRESULT SetWindowPos(int x, int y, int cx, int cy) override;
    HRESULT SetSize(int cx, int cy) override;
    HRESULT SetSize(const SIZE& size) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

private:
    HRESULT NotImpl() const { return m_attached ? E_NOTIMPL : E_FAIL; }
    QWidget* Window() const;
    HRESULT ShowText(const std::string& text);
    void DropSource();

    Hooks m_hooks;
    BOOL m_attached = TRUE;
    IDataPublisher* m_source = nullptr;
    UINT m_attribute = 0;
};
