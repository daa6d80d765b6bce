// The page of an option slot: the module types of the drive's slots, a
// selector that jumps to another slot's page, and a tab control that hosts
// the page of the module fitted in this slot. The module page is driven by a
// support object chosen by the module type (the module table below); the
// page owns it, replaces it when the slot's module type changes, and hands
// it every event about the module page's controls, which the soft view
// reports to this page.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/setup/PageGuiKit.h"

#include <memory>
#include <string>

class PrintJob;
class SlotSupportClass;

class vmXol4SlotBase : public BaseViewManager {
public:
    static constexpr UINT kTab = 44001, kSelector = 44299;
    static constexpr UINT kSlotTypeControls[3] = {41199, 41202, 41205};
    static constexpr UINT kEmptyDialog = 4190, kEmptyNote = 44809;
    static constexpr int kReloadDelayMs = 100;

    // What the module table gives for a module type at a revision: the
    // module page (0: none, the tab stays empty), its caption and the kind
    // of support object.
    enum class Support { None, XIO, XIO32, Encoder, Ethernet, Comms };
    struct ModuleChoice {
        UINT dialog;
        const char* caption;
        Support support;
    };
    static ModuleChoice ChooseModule(int moduleType, int revision);

    vmXol4SlotBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmXol4SlotBase() override;

    int _CleanUpNode() override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int TreeChanged(UINT controlId, DWORD item) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;

    virtual void SlotPageHook() = 0;  // empty in the three slot pages
    virtual int GetSlotNumber() const = 0;
    // The value of the page's module-type control (the slot's parameter in
    // the Hardware object).
    virtual void GetSlotModuleType(TqlVariant& value);
    virtual RegistryIdType GetSlotRegistryId() const = 0;
    // The option-slot type the registry holds for this slot, compared each
    // time.
    bool IsUniversalEncoderSlot() const { return SlotTypeIs(4); }
    bool IsDeviceNetSlot() const { return SlotTypeIs(6); }
    bool IsIoPlusSlot() const { return SlotTypeIs(3); }
    bool IsIo120Slot() const { return SlotTypeIs(11); }
    bool IsIo32Slot() const { return SlotTypeIs(12); }
    bool IsResolverSlot() const { return SlotTypeIs(5); }
    bool IsProfibusSlot() const { return SlotTypeIs(7); }
    bool IsEthernetSlot() const { return SlotTypeIs(9); }
    // A blank line, then the support object's report (fieldbus modules).
    virtual void Print(PrintJob* job);

    // Rebuilds the module page 100 ms from now, forced. The shot is
    // cancelled when the page dies.
    void _ScheduleSlotReload();
    // The timer procedure of the scheduled reloads (an id no page owns any
    // more is ignored).
    static void SlotReloadTimerProc(UINT id);
    bool ReloadPending() const { return m_reload.Pending(); }
    UINT ReloadTimerId() const { return m_reload.Id(); }
    void _LockEncoderTypeControl();
    // Builds the module page of the slot's option-slot type into the tab
    // (again with force); 0 when there is none.
    int _UpdateSlotModule(int force);

    int GetCurrentModuleType() const { return m_nCurrentModuleType; }
    SlotSupportClass* GetSupport() const { return m_pSupport.get(); }
    const RECT& GetTabRect() const { return m_tabRect; }

    // The slot (1 to 3) whose module-type control this is; 0 for another.
    static int SlotOfControl(UINT controlId);

private:
    bool SlotTypeIs(int type) const;
    // Drops the support object and the module page before the slot's
    // subtree is replaced.
    void ReleaseModulePage();
    int ChangeModuleType(UINT controlId, AttributeIdEnum attribute, TqlVariant& value);

    int m_nCurrentModuleType = 1;
    bool m_bModuleTypeChanged = false;  // a module changed by the user, its menu map not yet sent
    RECT m_tabRect{0, 0, 0, 0};
    std::unique_ptr<SlotSupportClass> m_pSupport;
    setup::PageTimer m_reload;
};

class vmXol4Slot1 : public vmXol4SlotBase {
public:
    static constexpr UINT kDialog = 4144;
    using vmXol4SlotBase::vmXol4SlotBase;
    ~vmXol4Slot1() override;
    void SlotPageHook() override {}
    int GetSlotNumber() const override { return 1; }
    RegistryIdType GetSlotRegistryId() const override { return 20580; }
};

class vmXol4Slot2 : public vmXol4SlotBase {
public:
    static constexpr UINT kDialog = 4145;
    using vmXol4SlotBase::vmXol4SlotBase;
    ~vmXol4Slot2() override;
    void SlotPageHook() override {}
    int GetSlotNumber() const override { return 2; }
    RegistryIdType GetSlotRegistryId() const override { return 20581; }
};

class vmXol4Slot3 : public vmXol4SlotBase {
public:
    static constexpr UINT kDialog = 4146;
    using vmXol4SlotBase::vmXol4SlotBase;
    ~vmXol4Slot3() override;
    void SlotPageHook() override {}
    int GetSlotNumber() const override { return 3; }
    RegistryIdType GetSlotRegistryId() const override { return 20582; }
};
