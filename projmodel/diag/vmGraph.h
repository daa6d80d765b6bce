// The data-capture graph page of the motion-module family (and of every
// registry type no other graph page takes): what each channel source means,
// how its raw word is read and scaled, its units and decimals, the trigger
// threshold's conversion, the trigger-bit selector of the bit-map sources,
// custom channels that capture any variable through an address variable,
// the bit columns of the graph log and the page's controls.
#pragma once
#include "projmodel/diag/vmGraphBase.h"

#include <string>
#include <utility>
#include <vector>

class vmGraph : public vmGraphBase {
public:
    static constexpr UINT kDialog = 4209;

    // Controls of the page.
    enum PageControl : UINT {
        kSource1 = 41143,         // + 5 per channel
        kModuleParameter1 = 41146,  // + 5 per channel
        kBufferSize = 41163,
        kBufferSizePercent = 41166,
        kSamplePeriodValue = 41169,
        kTriggerLocationValue = 41172,
        kSamplePeriodItem = 41175,
        kTriggerLocationItem = 41178,
        kTriggerMaskItem = 41181,
        kTriggerMaskTitle = 41183,
        kTriggerState2Item = 41189,
        kThresholdTitle = 41197,
        kTriggerChannel1 = 44533,  // .. 44536
        kTriggerBits = 44537,
        kSamplePeriodEdit = 44538,
        kTriggerUnitsText = 44540,
        kTriggerSamples = 44542,
        kPopupVariables = 44544,
        kAltControlA = 44661,
        kAltControlB = 44662,
        kLogNote = 44905,
        kVariablesTree = 44094,
    };
    // Items of the Graph object only this page uses.
    enum PageItem : RegistryIdType { cvxBufferSize = 0x2526, cvxBufferSizePercent = 0x2527 };

    // Channel kinds.
    enum ChannelKind { kOther = 0, kSource = 1, kCustomVariable = 3 };

    vmGraph(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmGraph() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT control, AttributeIdEnum attr, TqlVariant& value) override;
    int SetAttribute(UINT control, AttributeIdEnum attr, TqlVariant& value) override;
    int TestDrag(DWORD item, UINT control, const QMimeData* data) override;
    int DropDrag(DWORD item, UINT control, const QMimeData* data) override;
    int _FirstChangeMapping(UINT control) override;
    int _UpdateControls() override;

    double _GetServoUpdatePeriod() override;
    void _SetTriggerSource(WORD source) override { m_wTriggerSource = source; }
    WORD _GetTriggerSource() override { return m_wTriggerSource; }
    void _UpdateTriggerThreshold() override;
    BOOL _ScaleValue(WORD channel, WORD source, long value, double& scaled) override;
    BOOL _ExtractRawValue(WORD channel, const DWORD& word, long& value) override;
    BOOL _ComposeRawValue(WORD channel, const long& value, long& word) override;
    void _LogFileWriteBitHeader(WORD source) override;
    void _LogFileWriteBitValues(WORD source, long value) override;
    BOOL _GetChannelName(WORD channel, std::string& name) override;
    void _GetChannelUnits(WORD channel, std::string& units, int& kind) override;

    virtual int _SetChannelSource(WORD channel, AttributeIdEnum attr, const TqlVariant& value);
    virtual int _UpdateTriggerBitList(WORD channel);
    virtual void _SetChannelKind(WORD channel);
    virtual void _ReadTriggerBitMask();
    virtual int _SetDefaultChannelAddress(WORD channel, WORD source);

    void _RefreshAll();
    int _GetChannelSourceAttribute(WORD channel, AttributeIdEnum attr, TqlVariant& value);
    static RegistryIdType _GetChannelAddressId(WORD channel) { return channel > 3 ? 0 : 8921 + channel; }
    int _SetChannelAddress(WORD channel, const TqlVariant& name);
    // Makes the channel's address name the variable; false with the
    // registry's reason when it refuses the name.
    static bool AssignChannelAddress(IRegistry* reg, WORD channel, const TqlVariant& name, std::string& refusal);
    int _OnChannelAddressChange(WORD channel, AttributeIdEnum attr, const TqlVariant& value);
    int _GetChannelVariable(WORD channel, TqlVariant& name, std::string& units, int& decimals);
    int _GetChannelAddressAttribute(WORD channel, AttributeIdEnum attr, TqlVariant& value);

    // What the page holds (tests and the family pages).
    WORD ChannelSource(WORD channel) const { return channel < kChannels ? m_wChannelSource[channel] : 0; }
    int ChannelKind(WORD channel) const { return channel < kChannels ? m_nChannelKind[channel] : 0; }
    int ChannelDecimals(WORD channel) const { return channel < kChannels ? m_nChannelDecimals[channel] : 0; }
    int ChannelBitCount(WORD channel) const { return channel < kChannels ? m_nChannelBitCount[channel] : 0; }
    int32_t TriggerBitMask() const { return m_nTriggerBitMask; }
    int32_t DeviceThreshold() const { return m_nDeviceThreshold; }
    const std::string& TriggerUnits() const { return m_strTriggerUnits; }
    int PageCount() const { return m_nPageCount; }
    double PeakCurrentMultiplier() const { return m_dPeakCurrentMultiplier; }
    void SetPeakCurrent(double amps);

    // The trigger-bit list of a bit-map source (text, item value); empty for others.
    using BitList = std::vector<std::pair<std::string, WORD>>;
    virtual BitList TriggerBitList(WORD source) const;

protected:
    // Per-family constants, in m_familyConst.
    enum Const { kDriveInputs, kDriveOutputs, kDriveInputMask, kDriveOutputMask, kModuleInputs, kModuleOutputs,
                 kModuleInputMask, kModuleOutputMask };
    uint32_t Family(Const c) const { return m_familyConst[c]; }
    void SetFamily(std::initializer_list<uint32_t> values);

    // One channel source of the family: its name, units and kind, decimals.
    struct SourceInfo {
        std::string name;
        std::string units;
        int unitsKind = kUnknown;
        int decimals = 0;
        bool known = false;
    };
    // The source's row; a custom channel takes its variable's name, units and decimals.
    virtual SourceInfo Describe(WORD channel, WORD source);
    // The device threshold of a user-unit value x (before composition) and the
    // trigger units text; false when it cannot be had (the threshold stays).
    virtual bool ThresholdOf(WORD source, double x, long& raw, std::string& units);
    // The bit-map sources, whose trigger picks one bit.
    virtual bool IsBitMapSource(WORD source) const;
    // How a source's raw word gives its value; the threshold is composed back the same way.
    enum Extraction { kWhole, kHighSigned, kHighUnsigned, kLow16, kUnknownWord };
    virtual Extraction ExtractionOf(WORD source) const;
    BOOL ComposeBySource(WORD source, long value, long& word) const;
    // The channel kind of a source (kSource, kCustomVariable, kOther).
    virtual int KindOf(WORD source) const;
    // The variable a source presets on its channel (null: none); known: a source of the table.
    virtual const char* PresetVariable(WORD source, bool& known) const;
    // The bit columns of the log: one per trigger-bit entry.
    void WriteBits(WORD source, long value, bool header);
    // Whether the channel samples the variable its address names.
    virtual bool SamplesVariable(WORD channel) const { return channel < kChannels && m_wChannelSource[channel] == 13; }
    // Whether going online reads the drive's peak current.
    virtual bool ReadsPeakCurrent() const { return true; }
    // Reads the drive's peak current now, or once this thread holds no registry lock.
    void _ReadPeakCurrentWhenFree();
    // The two controls that differ between the page families.
    virtual void ShowAltControls();
    virtual const char* PopupVariablesHelp() const {
        return "PopUp a window of available system parameters that can be dragged into 'Module Parameter' edit boxes.";
    }
    WORD TriggerChannelSource();
    IViewkit* SelectorData(void** found);
    void ShowTriggerSelector(bool bitmap);
    // A control's channel (0-3) for controls spaced 5 apart from `first`, or -1.
    static int ChannelOf(UINT control, UINT first);

    int32_t m_nChannelKind[kChannels] = {};
    WORD m_wTriggerSource = 0;
    bool m_bWarnedNoMultiplier = false;
};
