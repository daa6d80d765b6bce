// The option-module family's two I/O setup pages: the host drive's three
// configurable lines and fixed inputs (vmDriveIoSetup) and the option
// module's four inputs (vmModuleIoSetup), each with live lamps of the I/O
// word while online.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/diag/CalcOnlineIndicators.h"
#include "projmodel/io/IoCommon.h"

class vmDriveIoSetup : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4152;
    static constexpr UINT kDirectionEntry = 42527;  // RkConnect.RkIO.RkIOInstance.Direction
    static constexpr UINT kFirstDirection = 44300;  // lines 1 to 3: 44300 to 44302
    static constexpr UINT kFirstLed = 44342;        // lamps 0 to 6
    static constexpr int kLeds = 7;

    vmDriveIoSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmDriveIoSetup() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // Whether line 1 to 3 is an input: its stored direction is 0. The
    // debounce controls of the line are enabled by it.
    bool IsInputLine(int line) const;
    CalcObjectDriveIO& Lamps() { return m_lamps; }

private:
    bool DirectionAddress(int line, RegistryIdType out[5]) const;
    CalcObjectDriveIO m_lamps;
};

class vmModuleIoSetup : public BaseViewManager {
public:
    static constexpr UINT kDialog = 4153;
    static constexpr UINT kFirstLed = 44349;  // lamps 0 to 5
    static constexpr int kLeds = 6;

    vmModuleIoSetup(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmModuleIoSetup() override;

    int _CleanUpNode() override;
    int ChangeOnlineStatus(UINT online) override;
    int _FirstChangeMapping(UINT controlId) override;
    CalcObjectDriveIO& Lamps() { return m_lamps; }

private:
    CalcObjectDriveIO m_lamps;
};

class UApp3DriveIoSetup : public io::IoNode {
public:
    static constexpr UINT kCaption = 19050;
    UApp3DriveIoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3DriveIoSetup() override;
    void Print(PrintJob* job) override;
};

class UApp3ModuleIoSetup : public io::IoNode {
public:
    static constexpr UINT kCaption = 19051;
    UApp3ModuleIoSetup(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3ModuleIoSetup() override;
    void Print(PrintJob* job) override;
};

namespace io {
// The lamps of a page: each LED control given to the indicator object as
// indicator `first + k`; 1 when the control is one of them.
int BindLamp(BaseViewManager& page, CalcObjectDriveIO& lamps, UINT controlId, UINT firstLed, int leds);
// Prints one row per line 1 to `lines`: the line's name, then the title and
// value of its setting `item`, under the I/O print section.
void PrintLines(UAppNodeBase& node, PrintJob* job, RegistryIdType object, RegistryIdType collection,
                RegistryIdType placeholder, RegistryIdType item, int lines);
}  // namespace io
