// The page controller of a data-capture graph page. The device records four
// channels of 512 samples after a trigger; the page sends the capture
// settings and arms it (Run), forces the trigger (Stop), uploads the buffer
// in 64 pages of 128 bytes, scales the samples through the family page,
// writes them to the graph log file and plots them (Plot). A 1000 ms timer
// can repeat the cycle. What a channel source means, how a word is read and
// scaled and the servo update period come from the derived page.
#pragma once
#include "corelib/KorTime.h"
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"
#include "projmodel/BaseViewManager.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class GraphWindow;
class QTimer;
class StatusWnd;
class SvcChart;

class vmGraphBase : public BaseViewManager {
public:
    // Capture geometry, fixed by the device.
    static constexpr int kChannels = 4;
    static constexpr int kSamples = 512;
    static constexpr int kWords = kChannels * kSamples;
    static constexpr int kPages = 64;
    static constexpr int kPageBytes = 128;
    static constexpr int kPageWords = kPageBytes / 4;

    // Items of the Graph object.
    static constexpr RegistryIdType kGraphObject = 20622;
    enum Item : RegistryIdType {
        CaptureData = 8907,
        CapturePage = 8908,
        Channel1 = 8909,
        Channel2 = 8910,
        Channel3 = 8911,
        Channel4 = 8912,
        SamplePeriod = 8913,
        TriggerLocation = 8914,
        TriggerMask = 8915,
        TriggerPolarity = 8916,
        TriggerState = 8917,
        TriggerState2 = 8918,
        TriggerThreshold = 8919,
        TriggerThresholdUserUnit = 8920,
        Channel1Address = 8921,
        cvxTriggerLocation = 8927,
        cvxSamplePeriod = 8929,
    };

    // The page's own controls that the base touches (through _GetGraphControl).
    enum Control : UINT {
        kRun = 44528,
        kStop = 44529,
        kPlot = 44530,
        kPrint = 44531,
        kAutoCycle = 44532,
        kSampleRateText = 44539,
        kTriggerStateText = 44541,
        kThresholdUserUnit = 41195,
        kLogNoteText = 44905,
    };

    // Capture cycle states.
    enum CycleState { kIdle = 0, kArmed = 1, kTriggered = 2, kPlotting = 3, kPlotted = 4 };

    // Units kinds a derived page gives for a channel.
    enum UnitsKind {
        kRpm = 0,
        kPercentCont = 1,
        kRevs = 2,
        kAmps = 3,
        kBinary = 4,
        kVolts = 5,
        kUnknown = 6,
        kNotPlotted = 7,
        kCustom = 8,
        kAngle = 9,
    };

    vmGraphBase(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmGraphBase() override;

    // Registry values of the Graph object, set or read without the device.
    BOOL _GetMyAttribute(RegistryIdType item, AttributeIdEnum attr, TqlVariant& value);
    BOOL _SetMyAttribute(RegistryIdType item, AttributeIdEnum attr, TqlVariant& value);
    // Device transfers of one item's value; a failure is shown and gives FALSE.
    BOOL _ReadMyAttribute(RegistryIdType item);
    BOOL _WriteMyAttribute(RegistryIdType item);
    int _GetAttributeCommonButton(UINT control, AttributeIdEnum attr, TqlVariant& value);

    // Sends the capture settings; FALSE when the device did not take them.
    BOOL _DownloadGraphSettings();
    void _DisplaySampleRate();
    // Gives the trigger threshold the decimal places of the channel it
    // triggers on (_ShowThresholdDecimals) and shows it anew when they change.
    void _SetTriggerLevelLSBDigits();
    void _EncodeGraphTriggerLocation();
    void _DecodeGraphTriggerLocation();
    void _CalculateSelection();
    void _ScaleData(StatusWnd* status);
    void OnButtonRun();
    void OnButtonStop();
    void OnButtonPlot();

    // The graph log file and the chart.
    void _LoadLogFile(StatusWnd* status);
    virtual void _PlotGraph(StatusWnd* status);
    void _SetSecondYAxis(SvcChart* chart);
    void _SetSubSetLabels(SvcChart* chart);
    void _SetTriggerAnnotation(SvcChart* chart);
    // The graph window of the page's node while it is open.
    bool HasGraphWindow() const { return GetGraphWindow() != nullptr; }
    GraphWindow* GetGraphWindow() const;
    // Prints the chart of the open graph window.
    void OnPrint();
    // Whether a channel of this units kind is drawn: one rule for the curves,
    // their labels and the axes.
    static bool IsPlotted(int unitsKind) { return unitsKind != kUnknown && unitsKind != kNotPlotted; }

    // The page timer: one 1000 ms timer of the GUI thread while the page is shown and online.
    void _SetOurTimer();
    void _KillOurTimer();
    UINT _SetTimer();
    void _KillTimer(UINT id);
    static void _OnTimer(HWND, UINT, uintptr_t id, DWORD);
    void _OnTimer2(UINT id);

    virtual long _InitializePubSub();
    // Ends the subscription to the trigger state and lets its publisher go.
    void _LetGoOfTriggerState();
    virtual long _OnAttributeChange(AttributeIdEnum attr, DWORD cookie);
    virtual long _OnClose(DWORD cookie);
    virtual UINT _GetGraphControl(UINT id) { return id; }
    // Gives the threshold's field its decimal places, as the threshold
    // parameter's own unless the page answers for them; true when they changed.
    virtual bool _ShowThresholdDecimals(long decimals);
    virtual void _SetTriggerMask(UINT mask);
    virtual void _GetTriggerMask(UINT& mask);
    virtual double _GetServoUpdatePeriod() = 0;
    virtual std::string _GetAxisName();
    virtual void _RefreshSampleRate();
    virtual void _SetTriggerSource(WORD source) = 0;
    virtual WORD _GetTriggerSource() = 0;
    virtual void _UpdateTriggerThreshold() = 0;
    // Uploads the capture buffer; FALSE when a page failed or came short.
    virtual BOOL _LoadBuffer(StatusWnd* status);
    virtual BOOL _ScaleValue(WORD channel, WORD source, long value, double& scaled) = 0;
    virtual BOOL _ExtractRawValue(WORD channel, const DWORD& word, long& value) = 0;
    virtual BOOL _ComposeRawValue(WORD channel, const long& value, long& word) = 0;
    virtual void _LogFileWriteBitHeader(WORD source) = 0;
    virtual void _LogFileWriteBitValues(WORD source, long value) = 0;
    virtual void _LogFileWriteLines(BOOL write);
    virtual BOOL _GetChannelName(WORD channel, std::string& name) = 0;
    virtual void _GetChannelUnits(WORD channel, std::string& units, int& kind) = 0;

    // What the log file is being built of: the derived page's bit columns append here.
    void LogAppend(const std::string& text) { m_logText += text; }
    const std::string& GetLogFileName() const { return m_strLogFileName; }
    int GetCycleState() const { return m_nCycleState; }
    void SetCycleState(int state) { m_nCycleState = state; }
    BOOL GetAutoCycle() const { return m_bAutoCycle; }
    void SetAutoCycle(BOOL on) { m_bAutoCycle = on; }
    int GetAutoPlotCount() const { return m_nAutoPlotCount; }
    UINT GetTimerId() const { return m_nTimerId; }
    WORD GetTriggerChannel() const { return m_wTriggerChannel; }
    int GetTriggerOffset() const { return m_nTriggerOffset; }
    const std::array<DWORD, kWords>& RawBuffer() const { return m_raw; }
    const std::array<double, kWords>& ScaledBuffer() const { return m_scaled; }
    void SetPageCount(int pages) { m_nPageCount = pages < 1 ? 1 : pages > kPages ? kPages : pages; }
    // Seconds per sample.
    float SampleTime();
    // Milliseconds after Run before a finished capture counts, and the time a
    // capture may take before the timer gives it up.
    static constexpr unsigned kArmSettleMs = 500;
    void SetCaptureDeadlineMs(unsigned ms) { m_captureDeadlineMs = ms; }

protected:
    // --- the controls every family's graph page has ---
    // Cuts toward zero, kept inside the 32 bits the device takes (0 for no number).
    static long Trunc(double x);
    // A variant's number; fallback when it holds none.
    static double NumberOf(const TqlVariant& value, double fallback);
    // A channel's source (or kind) code as a page keeps it, 16 bits: a whole
    // number outside them (a negative one typed into the channel's field)
    // keeps its low 16 bits, a code no source has; no number at all gives
    // the fallback.
    static WORD SourceCodeOf(const TqlVariant& value, WORD fallback);
    // The text of a format with one whole number.
    static std::string NumberText(const char* format, int n);
    // A read-only text control: its type, help, help id and text.
    static int TextControl(UINT control, AttributeIdEnum attr, TqlVariant& value, const char* help,
                           const std::string& text);
    // The capture buttons and the auto-cycle box, named by the base's ids
    // (kRun … kAutoCycle); control is the page's own id of the button.
    int GetCaptureButton(UINT button, UINT control, AttributeIdEnum attr, TqlVariant& value);
    void PressCaptureButton(UINT button, AttributeIdEnum attr, const TqlVariant& value);
    // The capture state, shown as text: the state the drive reports of a
    // capture this page started or forced while online; no text before that
    // and offline, where no capture is under way that the drive reports.
    int GetTriggerStateText(AttributeIdEnum attr, TqlVariant& value);
    // The connection went: the state shown belonged to the drive's capture.
    void ForgetCaptureState();
    // The buffer time, the trigger's units and the note naming the graph log file.
    int GetSampleRateText(UINT control, AttributeIdEnum attr, TqlVariant& value);
    int GetTriggerUnitsText(UINT control, AttributeIdEnum attr, TqlVariant& value);
    int GetLogNote(UINT control, AttributeIdEnum attr, TqlVariant& value);
    // The samples kept after the trigger; a value is kept within 1 to 511.
    int GetTriggerSamples(AttributeIdEnum attr, TqlVariant& value);
    int SetTriggerSamples(AttributeIdEnum attr, TqlVariant& value);
    // The sample period in servo periods.
    int SetSamplePeriod(AttributeIdEnum attr, TqlVariant& value);
    // The buffer size in pages kept (sizeItem) and the share of the buffer
    // it uploads (shareItem); true when a new size was taken.
    int GetBufferSize(RegistryIdType sizeItem, AttributeIdEnum attr, TqlVariant& value);
    bool SetBufferSize(RegistryIdType sizeItem, RegistryIdType shareItem, AttributeIdEnum attr, TqlVariant& value);
    // The trigger-bit list's item of the lowest bit of the mask; 1 when none.
    long TriggerBitItem() const;
    // Picks the trigger bit of a list item (items count from 1; anything
    // else picks none) and converts the threshold.
    void PickTriggerBit(AttributeIdEnum attr, const TqlVariant& value);

    // The value of a Graph item as a signed integer; `fallback` when it cannot be read.
    long ItemLong(RegistryIdType item, long fallback = 0);
    void SetItemLocal(RegistryIdType item, const TqlVariant& value);
    // The word of four bytes as the device sends it.
    static DWORD WordFromBytes(const BYTE* b);

    std::string m_strTriggerUnits = "-";
    std::string m_strSampleRate;
    double m_dTriggerThresholdUserUnit = 0.0;
    // Per-family constants: bit counts and masks of the bit-map sources.
    uint32_t m_familyConst[8] = {};
    WORD m_wTriggerChannel = 0;
    int32_t m_nTriggerBitMask = -1;
    int32_t m_nTriggerOffset = 1;
    int32_t m_nDeviceThreshold = 0;
    std::string m_strLogFileName;
    bool m_bLogWritten = false;  // the file holds a plot of this page's
    const void* m_pLogDocument = nullptr;  // the document whose log file this page writes
    WORD m_wChannelSource[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    std::string m_strChannelUnits[5] = {"?", "?", "?", "?", "?"};
    int32_t m_nChannelDecimals[5] = {};
    int32_t m_nChannelBitCount[5] = {};
    int32_t m_nChannelUnitsKind[4] = {kUnknown, kUnknown, kUnknown, kUnknown};
    BOOL m_bAutoCycle = 0;
    int m_nCycleState = kIdle;
    int m_nAutoPlotCount = 0;
    KorTime m_runTime;
    unsigned m_runTicks = 0;
    int m_nPageCount = kPages;
    std::array<DWORD, kWords> m_raw{};
    std::array<double, kWords> m_scaled{};
    // False until a whole capture has been uploaded and scaled.
    bool m_bDataValid = false;
    // Run or Stop gave the drive a capture command since the page went online.
    bool m_bCaptureCommanded = false;
    double m_dSystemPeakCurrent = 0.0;
    double m_dPeakCurrentMultiplier = 0.0;
    UINT m_nTimerId = 0;
    std::unique_ptr<QTimer> m_pTimer;
    BOOL m_bInTimer = 0;
    unsigned m_captureDeadlineMs = 30000;
    std::string m_logText;
    IDataPublisher* m_pTriggerStatePublisher = nullptr;
    std::string m_strChannelUnitsText[4];
    int m_nRightSubsets = 0;

private:
    class XDataSubscriberCls;
    XDataSubscriberCls* m_pSubscriber = nullptr;
};
