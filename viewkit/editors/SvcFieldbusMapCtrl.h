// What the two fieldbus map controls (the DeviceNet assembly map and the
// module assignment tree) share as soft controls: they show no value of a
// publisher, only take the page's INotification from it, and keep the
// registry whose variables name their items, with its variables proxy.
#pragma once
#include "viewkit/SvcSoftControl.h"

class IKor3Variables;
class IRegistry;

class SvcFieldbusMapCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    SvcFieldbusMapCtrl() = default;
    ~SvcFieldbusMapCtrl() override;

    // Forgets the previous publisher and takes the page's INotification from
    // the new one; subscribes to nothing, the attribute is ignored.
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    // Slot 3 takes the item over and sets the control up (_Initialize); slot 4 only takes it over.
    HRESULT AttachControl(QWidget* parent, int id) override;
    HRESULT AttachControl(QDialog* parent, int id) override;
    HRESULT Update() override { return NotImplemented(); }
    HRESULT SetCheck(BOOL) override { return NotImplemented(); }
    HRESULT Reserved(void*) override { return NotImplemented(); }
    HRESULT SetReadOnly(BOOL) override { return m_attached ? S_OK : E_FAIL; }
    HRESULT GetToolTipText(std::string&) override { return NotImplemented(); }
    HRESULT HelpHitTest(DWORD* helpId, int, int) override;

    IRegistry* Registry() const { return m_registry; }
    IKor3Variables* Variables() const { return m_variables; }
    // The document that drags into this control must come from (its registry).
    const void* Document() const { return m_registry; }

protected:
    // Sets the attached control up; a failure detaches it again.
    virtual HRESULT _Initialize() = 0;
    HRESULT NotImplemented() const { return m_attached ? E_NOTIMPL : E_FAIL; }
    bool HasControlData() const override { return false; }
    // Keeps the registry and a fresh variables proxy of it (none when it has none).
    void KeepRegistry(IRegistry* registry);
    void ReleaseVariables();
    UINT ControlId() const;

private:
    IRegistry* m_registry = nullptr;
    IKor3Variables* m_variables = nullptr;
};
