// The supports of the I/O modules in an option slot: SlotXIOSupportClass
// for the three-line module (type 3, page 4154) and the 120 V module (type
// 11, page 4225), SlotXIO32SupportClass for the 32-line module (type 12,
// page 4274). Each binds the lines' direction controls to the module's
// parameters and shows the live state of the lines on its lamps through an
// embedded I/O lamp object while the project is online.
#pragma once
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/hardware/SlotSupportClass.h"

// What tells the two I/O supports apart.
struct SlotIoLayout {
    int firstKind;             // the lamp object's kind in slot 1 (slots 2, 3 follow)
    RegistryIdType lineObject; // the lines' object under the slot
    UINT firstDirection;       // direction controls of lines 1..lines
    UINT firstLamp;            // lamp controls 0..lamps-1
    int lines, lamps;
    int moduleType;            // the module whose directions the support binds
};

class SlotIoSupportBase : public SlotSupportClass {
public:
    SlotIoSupportBase(vmXol4SlotBase* page, const SlotIoLayout& layout);
    ~SlotIoSupportBase() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int PreDelete() override;
    int MapModuleControl(UINT controlId) override;
    int CleanUpModule() override;
    int SetOnline(BOOL online) override;

    CalcObjectDriveIO& Lamps() { return m_lamps; }
    // The line (1..lines) of a direction control; 0 for another control.
    int LineOf(UINT controlId) const;

private:
    bool DirectionAddress(int line, RegistryIdType out[5]) const;

    SlotIoLayout m_layout;
    CalcObjectDriveIO m_lamps;
};

class SlotXIOSupportClass : public SlotIoSupportBase {
public:
    static const SlotIoLayout kLayout;
    explicit SlotXIOSupportClass(vmXol4SlotBase* page) : SlotIoSupportBase(page, kLayout) {}
    ~SlotXIOSupportClass() override;
};

class SlotXIO32SupportClass : public SlotIoSupportBase {
public:
    static const SlotIoLayout kLayout;
    explicit SlotXIO32SupportClass(vmXol4SlotBase* page) : SlotIoSupportBase(page, kLayout) {}
    ~SlotXIO32SupportClass() override;
};
