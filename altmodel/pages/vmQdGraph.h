// The data-capture graph page of the register-mapped families: the capture
// machinery is the graph page base's; this page gives the family's channel
// kinds (their labels, units, decimals, how a capture word gives a sample and
// how a sample is scaled), the trigger threshold in the drive's units, the
// trigger-bit list of the drive's input and output lines, the servo period,
// the axis name and the page's controls.
#pragma once
#include "projmodel/diag/vmGraphBase.h"

#include <string>
#include <utility>
#include <vector>

class vmQdGraph : public vmGraphBase {
public:
    static constexpr UINT kDialog = 4424;
    enum PageControl : UINT {
        kSamplePeriodEdit = 46051,
        kTriggerSamples = 46052,
        kRunButton = 46053,
        kStopButton = 46054,
        kPlotButton = 46055,
        kPrintButton = 46056,
        kAutoCycleBox = 46057,
        kTriggerChannel1 = 46058,  // .. 46061
        kTriggerStateShown = 46062,
        kBufferTime = 46063,
        kTriggerBits = 46064,
        kTriggerUnits = 46065,
        kCsvNote = 46201,
        kChannel1 = 47311,  // 47314, 47317, 47320
        kBufferSize = 47323,
        kThreshold = 47356,
    };
    // Channel kinds: the drive's input and output lines, and no channel.
    enum Kind : WORD { kInputLines = 7, kNone = 8, kOutputLines = 9 };

    vmQdGraph(UINT dialog, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmQdGraph() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& viewRect) override;
    int ChangeOnlineStatus(UINT online) override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int _FirstChangeMapping(UINT controlId) override;
    int _UpdateControls() override;
    using vmGraphBase::GetAttribute;
    using vmGraphBase::SetAttribute;

    UINT _GetGraphControl(UINT id) override;
    double _GetServoUpdatePeriod() override;
    std::string _GetAxisName() override;
    void _SetTriggerSource(WORD kind) override { m_wTriggerKind = kind; }
    WORD _GetTriggerSource() override { return m_wTriggerKind; }
    void _UpdateTriggerThreshold() override;
    // The threshold's field takes its places from the page: the parameter
    // keeps the stored number, so that a saved project holds it as stored
    // (its channel's places, which the project keeps too, tell how it reads).
    bool _ShowThresholdDecimals(long decimals) override;
    // Whether the trigger channel's kind takes a threshold (input and output
    // lines take a trigger bit, none and a kind the page does not know take
    // nothing).
    bool _TakesThreshold();
    // After the user moved the trigger to another channel or changed the
    // kind of its channel: the threshold, shown at `before` places until
    // then, is held at the new channel's places so that it shows the number
    // the user typed; a number the new places cannot hold is cut to them and
    // a box says so.
    void _KeepThresholdShown(long before);
    BOOL _ScaleValue(WORD channel, WORD kind, long sample, double& scaled) override;
    BOOL _ExtractRawValue(WORD channel, const DWORD& word, long& sample) override;
    BOOL _ComposeRawValue(WORD channel, const long& value, long& word) override;
    void _LogFileWriteBitHeader(WORD kind) override;
    void _LogFileWriteBitValues(WORD kind, long sample) override;
    BOOL _GetChannelName(WORD channel, std::string& name) override;
    void _GetChannelUnits(WORD channel, std::string& units, int& code) override;

    virtual int _SetChannelKind(WORD channel, AttributeIdEnum attribute, const TqlVariant& value);
    virtual int _UpdateTriggerBitControls(WORD channel);
    virtual void _SetChannelBitCount(WORD channel);
    virtual void _ReadTriggerBit();

    // What the page holds.
    WORD ChannelKind(WORD channel) const { return channel < kChannels ? m_wChannelSource[channel] : 0; }
    int ChannelDecimals(WORD channel) const { return channel < kChannels ? m_nChannelDecimals[channel] : 0; }
    int32_t TriggerBitMask() const { return m_nTriggerBitMask; }
    int32_t DeviceThreshold() const { return m_nDeviceThreshold; }
    const std::string& TriggerUnits() const { return m_strTriggerUnits; }
    int PageCount() const { return m_nPageCount; }
    unsigned short InputLines() const { return m_nInputLines; }
    unsigned short OutputLines() const { return m_nOutputLines; }
    // The enable bit and the input lines; the output lines.
    unsigned long InputLineMask() const { return (1ul << (m_nInputLines + 1)) - 1; }
    unsigned long OutputLineMask() const { return (1ul << m_nOutputLines) - 1; }
    // The trigger-bit list of the kind: (text, value); empty for others.
    std::vector<std::pair<std::string, WORD>> TriggerBitList(WORD kind) const;
    // The CSV bit columns of the kind: as many in the header as in each line,
    // at most the 16 line bits a sample carries.
    int BitColumns(WORD kind) const;

private:
    void _RecomputeTrigger();
    void _FullRefresh();
    void _ReadPeakCurrent();
    WORD _TriggerChannelKind() const;

    WORD m_wTriggerKind = 0;

protected:
    unsigned short m_nInputLines = 0;
    unsigned short m_nOutputLines = 0;
    // The decimal places the threshold is shown and held at; -1 until the
    // page has found them.
    long m_nThresholdDecimals = -1;
};
