// The option-slot nodes of the hardware branch. A slot node holds no values
// of its own: its caption and help id follow the module fitted in the slot,
// which it reads through its page (the slot's parameter in the Hardware
// object). It prints the module's settings into the project report.
#pragma once
#include "projmodel/UAppNodeBase.h"

#include <string>

class vmXol4SlotBase;

class UApp3SlotBase : public UAppNodeBase {
public:
    static constexpr UINT kUnknownSlot = 0;
    // The module's string id and module page dialog, by module type 1 to 12
    // (index 0 unused).
    static constexpr UINT kModuleStrings[13] = {0,     19049, 19042, 19044, 19043, 19045, 19046,
                                                19047, 19048, 19062, 19063, 19064, 19073};
    static constexpr UINT kModuleDialogs[13] = {0, 4190, 4195, 4154, 4183, 4191, 4192, 4193, 4194, 4224, 4277, 4225, 4274};

    // Validation fixes projects of interface revisions below 20: a universal
    // encoder gets encoder type 0, a resolver (unknown to them) becomes an
    // empty slot. Then the base validation.
    void AmIValid(int& ok, int flags, std::string& messages, int continueOnFailure) override;
    // Caption and help id again after a module change; the tree redraws
    // the node.
    virtual int RefreshSlotNode();
    // A project rebuilt from its registry (an upload, an import) may have
    // another module in the slot: the caption follows it.
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;

    // The slot's text followed by the module's; "Unknown" for a slot number
    // outside 1 to 3.
    std::string GetSlotCaption(int slot);
    // 0x20000 + the module page's dialog (the slot page's for an unknown
    // module type), stored as the node's help id.
    DWORD UpdateHelpId(int slot);
    // The value of the address as an IP address "%d.%d.%d.%d", most
    // significant byte first.
    std::string GetIpAddressString(RegistryIdType id0, RegistryIdType id1, RegistryIdType id2, RegistryIdType id3);
    // The module type the page reports (0 when it cannot be read).
    int ModuleType();

    vmXol4SlotBase* SlotPage() const;
    virtual int SlotNumber() const = 0;
    virtual RegistryIdType SlotObject() const = 0;

protected:
    UApp3SlotBase(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    // The module's settings (setup print section), by module type.
    void PrintSlot(PrintJob* job);
    int InitializeSlot(int image7, int imagePellor);
};

class UApp3Slot1 : public UApp3SlotBase {
public:
    UApp3Slot1(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Slot1() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
    int RefreshSlotNode() override;
    int SlotNumber() const override { return 1; }
    RegistryIdType SlotObject() const override { return 20580; }
};

class UApp3Slot2 : public UApp3SlotBase {
public:
    UApp3Slot2(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Slot2() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
    int RefreshSlotNode() override;
    int SlotNumber() const override { return 2; }
    RegistryIdType SlotObject() const override { return 20581; }
};

class UApp3Slot3 : public UApp3SlotBase {
public:
    UApp3Slot3(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Slot3() override;
    void Print(PrintJob* job) override;
    int _Initialize() override;
    int RefreshSlotNode() override;
    int SlotNumber() const override { return 3; }
    RegistryIdType SlotObject() const override { return 20582; }
};
