// The option module's two analog outputs on one page (dialog 4200): each
// channel's enable, its source (a motion quantity of the module, a module
// variable of the user's choice, a drive menu parameter or a drive
// quantity), the settings its source uses and nothing else, and the default
// scaling of the three motion sources offered when the source or the mode
// changes. A default that does not fit the output's 16 bits is refused,
// never cut.
#pragma once
#include "projmodel/hardware/vmXol4AnalogBase.h"
#include "projmodel/io/Analog.h"

class vmXol4AnalogOut : public vmXol4AnalogBase {
public:
    static constexpr UINT kDialog = 4200;
    static constexpr RegistryIdType kObject = 20616;    // RkAnalogOutput
    static constexpr RegistryIdType kInstance = 37375;  // 0x91FF, RkAnalogOutputInstance
    static constexpr RegistryIdType kName = 8193, kChannelEnable = 8861, kSource = 8375, kModuleSource = 8636,
                                    kRkMenuSource = 8639, kScale = 8261, kMaxUserValue = 8630,
                                    kMaxOutputValue = 8863, kMinUserValue = 8631, kMinOutputValue = 8865,
                                    kOutputMode = 8637;
    static constexpr UINT kEnable[2] = {44412, 44410};
    static constexpr UINT kSourceBox[2] = {44414, 44416};
    static constexpr UINT kModuleSourceBox[2] = {44417, 44420};
    static constexpr UINT kOutputModeBox[2] = {44457, 44459};
    static constexpr const char* kDefaultQuestion =
        "Do you wish to reset the min/Max to it's default value for the selected source?";
    // What drives a channel, as the page tells the sources apart.
    enum SourceKind { kUnknown = 0, kFixedVariable = 1, kChosenVariable = 2, kDriveMenu = 4, kDriveQuantity = 5 };

    vmXol4AnalogOut(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);

    int ChangeOnlineStatus(UINT) override { return 1; }
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using BaseViewManager::GetAttribute;
    using BaseViewManager::SetAttribute;

    static SourceKind KindOfSource(long source);
    // The module variable of a motion source; null for the others.
    static const char* FixedVariable(long source);
    SourceKind GetSourceKind(int channel) const { return m_kinds[channel - 1]; }
    std::string GetModuleSource(int channel);
    int AssignModuleSource(int channel, const std::string& name);
    // Offers the default scaling of the channel's source and output mode;
    // 0 when a read or write failed or a default does not fit the outputs.
    int CheckDefaultScaling(int channel);

private:
    bool IsVariableBox(UINT controlId) const override;
    int AssignDropped(UINT controlId, const std::string& name) override;
    int UpdateSource(int channel);
    void UpdateChannel(int channel);
    void OnSourceChanged(int channel);

    SourceKind m_kinds[2] = {kUnknown, kUnknown};
    int m_moduleSourceFlags[2] = {0, 0};
};

class UAppXol4AnalogOut : public UApp3AnalogBase {
public:
    static constexpr UINT kCaption = 19016;
    static constexpr int kImage = 23;
    UAppXol4AnalogOut(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UAppXol4AnalogOut() override;
    void Print(PrintJob* job) override;
};
