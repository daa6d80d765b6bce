// The data-capture graph page of the option module on its host drives: every
// channel samples a variable of the module named through the channel's
// address variable (a source presets it), values are whole words scaled by
// the variable's decimals, words come big-endian, and there is no
// peak-current scaling.
#pragma once
#include "projmodel/diag/vmGraph.h"

class vmGraphXol4 : public vmGraph {
public:
    vmGraphXol4(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmGraphXol4() override;

    double _GetServoUpdatePeriod() override;
    BOOL _LoadBuffer(StatusWnd* status) override;
    BOOL _ScaleValue(WORD channel, WORD source, long value, double& scaled) override;
    int _SetDefaultChannelAddress(WORD channel, WORD source) override;
    BitList TriggerBitList(WORD source) const override;
    // Gives each capture channel of a new project the variable its source
    // samples, as the page gives it, so that the page has nothing to set
    // when it is first shown. Registries of other families are left alone.
    static void PresetNewProjectChannels(IRegistry* reg);

protected:
    SourceInfo Describe(WORD channel, WORD source) override;
    bool ThresholdOf(WORD source, double x, long& raw, std::string& units) override;
    Extraction ExtractionOf(WORD) const override { return kWhole; }
    int KindOf(WORD source) const override;
    bool IsBitMapSource(WORD source) const override { return source == 7 || source == 34; }
    bool ReadsPeakCurrent() const override { return false; }
    bool SamplesVariable(WORD channel) const override { return channel < kChannels; }
};
