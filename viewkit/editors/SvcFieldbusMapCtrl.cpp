/*
 * Binds a fieldbus map control to its page, its window and its registry. Attaching through the
 * QWidget overload also runs _Initialize and undoes the attachment when that fails. The variables
 * proxy obtained by KeepRegistry is held until ReleaseVariables, which the destructor also calls.
 */
#include "viewkit/editors/SvcFieldbusMapCtrl.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include <QDialog>

SvcFieldbusMapCtrl::~SvcFieldbusMapCtrl() { ReleaseVariables(); }

HRESULT SvcFieldbusMapCtrl::SetDataSource(IDataPublisher* publisher, UINT) {
    if (!m_attached) return E_FAIL;
    // Dropping comes before the null test, so a null publisher simply unbinds the control.
    DropBinding();
    if (!publisher) return S_OK;
    m_publisher = publisher;
    HoldPublisher(publisher);
    void* p = nullptr;
    if (SUCCEEDED(publisher->QueryInterface(IID_INotification, &p)) && p) SetNotification(static_cast<INotification*>(p));
    return S_OK;
}

HRESULT SvcFieldbusMapCtrl::AttachControl(QWidget* parent, int id) {
    if (m_attached) return E_FAIL;
    HRESULT hr = SvcSoftControl::AttachControl(parent, id);
    if (FAILED(hr)) return hr;
    if (FAILED(_Initialize())) {
        UnattachWindow();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT SvcFieldbusMapCtrl::AttachControl(QDialog* parent, int id) {
    if (m_attached) return E_FAIL;
    // The cast selects the base's QWidget overload, and the qualified call bypasses the override
    // above, so _Initialize does not run.
    return SvcSoftControl::AttachControl(static_cast<QWidget*>(parent), id);
}

HRESULT SvcFieldbusMapCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!m_attached) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

void SvcFieldbusMapCtrl::KeepRegistry(IRegistry* registry) {
    ReleaseVariables();
    m_registry = registry;
    IKor3Variables* v = nullptr;
    if (registry && SUCCEEDED(registry->GetZentarVariables(&v))) m_variables = v;
}

void SvcFieldbusMapCtrl::ReleaseVariables() {
    if (m_variables) m_variables->Release();
    m_variables = nullptr;
}

UINT SvcFieldbusMapCtrl::ControlId() const {
    QWidget* w = GetWindow();
    return w ? static_cast<UINT>(w->property("ctrlId").toInt()) : 0;
}
