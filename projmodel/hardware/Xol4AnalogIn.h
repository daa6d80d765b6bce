// The option module's two analog inputs on one page (dialog 4199): each
// channel's enable, the project variable its scaled value goes to (typed in
// dot notation or dragged from the variables pop-up), its input mode and its
// scaling; online, the raw inputs polled and the buttons that make the
// device take its present input as the maximum or minimum and read the
// settings back. A value is stored only when the device answered it.
#pragma once
#include "projmodel/diag/CalcLogObjects.h"
#include "projmodel/hardware/vmXol4AnalogBase.h"
#include "projmodel/io/Analog.h"

class vmXol4AnalogIn : public vmXol4AnalogBase {
public:
    static constexpr UINT kDialog = 4199;
    static constexpr RegistryIdType kObject = 20617;       // RkAnalogInput
    static constexpr RegistryIdType kInstance = 37631;     // 0x92FF, RkAnalogInputInstance
    static constexpr RegistryIdType kName = 8193, kChannelEnable = 8861, kModuleDestination = 8862,
                                    kInputMode = 8638, kMaxUserValue = 8630, kMaxInputValue = 8864,
                                    kMinUserValue = 8631, kMinInputValue = 8866, kRawValue = 8629, kSetMax = 8634,
                                    kSetMin = 8635;
    // The page's own controls, channel 1 then channel 2.
    static constexpr UINT kEnable[2] = {44461, 44463};
    static constexpr UINT kDestination[2] = {44465, 44467};
    static constexpr UINT kInputModeBox = 44471;  // channel 2 only
    static constexpr UINT kSetMaxButton[2] = {44484, 44485};
    static constexpr UINT kSetMinButton[2] = {44498, 44499};
    static constexpr UINT kReadButton[2] = {44500, 44501};
    static constexpr UINT kRawControls[2][3] = {{44502, 44503, 44504}, {44505, 44506, 44507}};

    vmXol4AnalogIn(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmXol4AnalogIn() override;

    int _CleanUpNode() override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    // The device takes its present input as the channel's maximum (or
    // minimum) and the new setting is read back; 0, after telling the user,
    // when the device refused the command or did not answer the read.
    int SetLimitOnDevice(int channel, bool maximum);
    // Reads both input settings of a channel from the device; 0 (told) on failure.
    int ReadLimitsFromDevice(int channel);
    // The dotted name of the variable a channel's destination holds.
    std::string GetDestination(int channel);
    // Names the destination of a channel; 0 (the refusal shown) when the
    // variables interface refuses it.
    int AssignDestination(int channel, const std::string& name);
    int IsChannelEnabled(int channel) const { return m_enabled[channel - 1]; }
    CalcOnlineInstances& GetPoller() { return m_poller; }

private:
    bool IsVariableBox(UINT controlId) const override;
    int AssignDropped(UINT controlId, const std::string& name) override;
    // Reads a channel's setting from the device and keeps it; false when the read failed.
    bool ReadFromDevice(int channel, RegistryIdType item);
    void UpdateChannel(int channel);

    int m_enabled[2] = {0, 0};
    CalcPublisherItem m_rawRows[2];
    CalcOnlineInstances m_poller;
};

class UAppXol4AnalogIn : public UApp3AnalogBase {
public:
    static constexpr UINT kCaption = 19032;
    static constexpr int kImage = 21;
    UAppXol4AnalogIn(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppXol4AnalogIn() override;
    void Print(PrintJob* job) override;
};
