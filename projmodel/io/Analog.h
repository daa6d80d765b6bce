// The drive's analog outputs (two channels on one page) and its analog
// input. Both nodes keep a variable picker beside their page, from which a
// variable is dragged into a source or destination box.
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/io/IoCommon.h"

#include <memory>
#include <string>

class PrgWndCtrl;

// The node part both share: the pop-up list and the picker.
class UApp3AnalogBase : public io::IoNode {
public:
    UApp3AnalogBase(CUApp* uapp, CSoftView* view, HINSTANCE resources, enumTypeID id, UINT caption, int image);
    ~UApp3AnalogBase() override;
    // Shows the variable picker (creating it on first use); 1 when shown.
    int ShowVariablePicker();
    PrgWndCtrl& GetWndCtrl() { return *m_pWndCtrl; }

protected:
    // The print section of the node's table (I/O section), then the children.
    void PrintTable(PrintJob* job, const struct tagPrintColumn* rows, int instances);

private:
    std::unique_ptr<PrgWndCtrl> m_pWndCtrl;
};

// The page part both share: the picker's pop-ups follow the page, plain text
// dropped on a variable box names the variable.
class vmAnalogBase : public BaseViewManager {
public:
    static constexpr UINT kPicker = 44547;
    static constexpr UINT kPickerDialog = 4072;
    static constexpr UINT kPickerTree = 44094;

    using BaseViewManager::BaseViewManager;
    int _CleanUpNode() override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int TestDrag(DWORD item, UINT controlId, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT controlId, const QMimeData* data) override;

protected:
    UApp3AnalogBase* AnalogNode() const;
    // The boxes that take a dropped variable name, and what a drop assigns.
    virtual bool IsVariableBox(UINT controlId) const = 0;
    virtual int AssignDropped(UINT controlId, const std::string& name) = 0;
    int IsOnline() const;
    int RegistryType() const { return io::RegistryType(_GetRegistryInterface()); }
    // Binds a control to an attribute of a registry parameter; 0 without one.
    int BindTo(UINT controlId, const RegistryIdType* address, AttributeIdEnum attribute);
    // Shows the proxy's refusal in a plain box.
    static void ShowRefusal(IKor3Variables* vars);
};

class vmAnalog : public vmAnalogBase {
public:
    static constexpr UINT kModuleDialog = 4037, kVyxPDialog = 4241;
    static constexpr RegistryIdType kObject = 20508, kInstance = 41215;
    static constexpr RegistryIdType kName = 8193, kChannelEnable = 8861, kSource = 8375, kModuleSource = 8636,
                                    kCustomSourceVariable = 9175, kMaxUserValue = 8630, kMaxOutputValue = 8863,
                                    kMinUserValue = 8631, kMinOutputValue = 8865, kFeedback = 8424;
    enum Mode { kUnset = 0, kFixed = 1, kCustom = 2 };
    static constexpr const char* kDefaultQuestion =
        "Do you wish to reset the min/Max to it's default value for the selected source?";

    vmAnalog(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    Mode GetMode(int channel) const { return m_channels[channel - 1].mode; }
    const std::string& GetCustomName(int channel) const { return m_channels[channel - 1].customName; }
    // The variable a channel's source points to ("" when none).
    std::string SourceVariable(int channel) const;
    // The fixed variable of a source, by its full name; "" for the custom
    // source and unknown ones.
    static std::string FixedVariable(long source);

private:
    struct Channel {
        Mode mode = kUnset;
        std::string customName;
        int valid = 0;
        int customAndEnabled = 0;
    };
    bool IsVariableBox(UINT controlId) const override;
    int AssignDropped(UINT controlId, const std::string& name) override;
    bool Address(int channel, RegistryIdType item, RegistryIdType out[5]) const;
    RegistryIdType SourceParameter() const;
    UINT CustomBox(int channel) const;
    long ReadChannel(int channel, RegistryIdType item, long fallback) const;
    // Reads the channel's source into its mode; nothing is written.
    int ReadMode(int channel);
    // The user's change of the source: the fixed variable is assigned and
    // the default ranges are offered.
    int ApplySource(int channel);
    int AssignSourceVariable(int channel, const std::string& name);
    int CheckDefaultRange(int channel);
    int UpdateChannel(int channel);
    Channel m_channels[2];
};

class vmAnalogIn : public vmAnalogBase {
public:
    static constexpr UINT kModuleDialog = 4107, kVyxPDialog = 4240;
    static constexpr RegistryIdType kObject = 20533;
    static constexpr RegistryIdType kDecimal = 8216, kMaxVoltageValue = 8632, kMinVoltageValue = 8633,
                                    kModuleDestination = 8862, kCustomDestinationVariable = 9160, kSetMax = 8634,
                                    kSetMin = 8635;
    static constexpr UINT kSetMaxButton = 44225, kSetMinButton = 44226, kReadBackButton = 44239;

    vmAnalogIn(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;

    // Sets the maximum (or minimum) voltage on the device and reads it
    // back; 0 with a message when the device refuses or does not answer.
    int SetVoltageOnDevice(bool maximum);
    // Reads both voltages back from the device; 0 with a message on failure.
    int ReadVoltagesFromDevice();

private:
    bool IsVariableBox(UINT controlId) const override;
    int AssignDropped(UINT controlId, const std::string& name) override;
    int FillDecimals(IViewkit* control);
    int AssignDestinationVariable(const std::string& name);
    int ReadDestinationVariable(TqlVariant& name);
    int ReadFromDevice(RegistryIdType item);
    int UpdateEnables();
    RegistryIdType DestinationParameter() const;
};

class UApp3Analog : public UApp3AnalogBase {
public:
    static constexpr UINT kCaption = 19016;
    UApp3Analog(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Analog() override;
    void Print(PrintJob* job) override;
};

class UApp3AnalogIn : public UApp3AnalogBase {
public:
    static constexpr UINT kCaption = 19032;
    UApp3AnalogIn(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3AnalogIn() override;
    void Print(PrintJob* job) override;
};
