// The interface of every soft control. The soft view creates a control for a
// template item and drives it through this interface; page controllers bind
// it to one attribute of a publisher. Slot order is part of the contract.
// Every operation but the first three answers E_FAIL while the control has
// no window; one a control does not support answers E_NOTIMPL.
#pragma once
#include "corelib/IDataPublisher.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <string>

class QWidget;
class QDialog;

class IViewkit : public IUnknown {
public:
    virtual HRESULT AttachControl(QWidget* parent, int id) = 0;   // take over the parent's item of that id
    virtual HRESULT AttachControl(QDialog* parent, int id) = 0;
    virtual HRESULT AttachWindow(QWidget* window) = 0;           // only the tree list
    virtual HRESULT AttachWindow(HWND window) = 0;
    virtual HRESULT UnattachWindow() = 0;                        // drop the binding, give the window back
    virtual HRESULT GetControlId(int* id) = 0;
    virtual HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) = 0;
    virtual HRESULT SetControlId(int id) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT SetValue(short value) = 0;
    virtual HRESULT SetValue(LONG value) = 0;
    virtual HRESULT SetValue(double value) = 0;
    virtual HRESULT SetValue(const char* text) = 0;
    virtual HRESULT EnableWindow(BOOL enable) = 0;
    virtual HRESULT SetFocus() = 0;
    virtual HRESULT SetCheck(BOOL check) = 0;
    virtual HRESULT ShowWindow(BOOL show) = 0;  // shows only for exactly 1
    virtual HRESULT SetReadOnly(BOOL readOnly) = 0;
    virtual HRESULT IsWindowEnabled(BOOL* enabled) = 0;
    virtual HRESULT Reserved(void* arg) = 0;
    virtual HRESULT IsWindowVisible(BOOL* visible) = 0;
    virtual HRESULT GetToolTipText(std::string& text) = 0;
    virtual HRESULT GetWindowText(std::string& text) = 0;
    virtual HRESULT SetResourceInstance(HINSTANCE module) = 0;
    virtual HRESULT GetWindowRect(RECT* rect) = 0;  // screen coordinates
    virtual HRESULT GetClientRect(RECT* rect) = 0;
    virtual HRESULT SetWindowPos(const RECT& rect) = 0;
    virtual HRESULT SetWindowPos(int x, int y, int cx, int cy) = 0;
    virtual HRESULT SetSize(int cx, int cy) = 0;
    virtual HRESULT SetSize(const SIZE& size) = 0;
    virtual HRESULT HelpHitTest(DWORD* helpId, int x, int y) = 0;  // screen point

protected:
    ~IViewkit() = default;
};

// The interface I (of id iid) a soft control offers, with one reference the
// caller releases; null when the control offers none.
template <class I>
I* QueryControl(IViewkit* control, const GUID& iid) {
    void* found = nullptr;
    if (!control || FAILED(control->QueryInterface(iid, &found)) || !found) return nullptr;
    return static_cast<I*>(found);
}
