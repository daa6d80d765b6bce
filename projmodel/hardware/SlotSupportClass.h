// The base of the module support objects of an option slot. The page of the
// module fitted in a slot is loaded into the slot page's tab control; the
// soft view reports its controls to the slot page, which keeps them and
// hands the ones about the module, and the page events about them, to its
// support object. A support object therefore has no dialog and no controls
// of its own: it finds, enables, shows and refreshes controls through its
// owning slot page. It reads and writes the values of the fitted slot under
// the slot's registry object; the labels and units of a module page stay
// with the control table, which addresses the slot-template objects.
#pragma once
#include "projmodel/BaseViewManager.h"

#include <initializer_list>
#include <string>

class PrintJob;
class vmXol4SlotBase;

class SlotSupportClass : public BaseViewManager {
public:
    static constexpr UINT kEmptyModuleDialog = 4190;

    // One page of a tab control a support object fills.
    struct tagTabHandler {
        DWORD dialogId;
        std::string caption;
    };

    explicit SlotSupportClass(vmXol4SlotBase* page);
    ~SlotSupportClass() override;

    virtual void Print(PrintJob* job);
    // The slot page calls it just before it deletes the object.
    virtual int PreDelete();
    // Nonzero when the support object binds the control itself; 0 leaves
    // it to the control table.
    virtual int MapModuleControl(UINT controlId);
    virtual int UpdateControls();
    // The slot page's dialog is cleaned up: drop what is held for it.
    virtual int CleanUpModule();
    virtual int SetOnline(BOOL online);
    virtual UINT GetModuleDialogId();

    // Forwarded events that a support class does not handle answer 0.
    int SetSize(UINT dialogId, RECT& viewRect) override;

    vmXol4SlotBase* GetPage() const { return m_pPage; }

protected:
    // The registry address (slot object, ids..., 0) of the fitted slot.
    void SlotAddress(std::initializer_list<RegistryIdType> ids, RegistryIdType out[5]) const;
    // An attribute of a parameter of the slot, read or written through the
    // registry; false when the registry refuses.
    bool ReadSlot(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute, TqlVariant& value) const;
    bool WriteSlot(std::initializer_list<RegistryIdType> ids, AttributeIdEnum attribute, TqlVariant& value) const;
    // The value of a parameter of the slot as a number (fallback when it
    // cannot be read).
    long SlotValue(std::initializer_list<RegistryIdType> ids, long fallback = 0) const;
    // The owning page's controls.
    IViewkit* PageControl(UINT id) const;
    void PageEnable(UINT id, bool enable) const;
    void PageShow(UINT id, bool show) const;
    // Binds a page control to the user application's publisher for the
    // attribute (its reads and writes then come back here); false without
    // the control.
    bool BindToUApp(UINT id, AttributeIdEnum attribute = ATTR_cvxValue);
    int Revision() const;

    vmXol4SlotBase* m_pPage;
};
