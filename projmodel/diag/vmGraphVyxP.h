// The data-capture graph page of the programmable drives: the module-family
// page with the drive's own input and output lines on sources 34 and 35, no
// drive input or output lines of a module (7 and 9), and signed commutation
// words.
#pragma once
#include "projmodel/diag/vmGraph.h"

class vmGraphVyxP : public vmGraph {
public:
    vmGraphVyxP(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmGraphVyxP() override;

    BOOL _ScaleValue(WORD channel, WORD source, long value, double& scaled) override;
    BitList TriggerBitList(WORD source) const override;

protected:
    SourceInfo Describe(WORD channel, WORD source) override;
    Extraction ExtractionOf(WORD source) const override;
    int KindOf(WORD source) const override;
    bool IsBitMapSource(WORD source) const override { return source == 34 || source == 35; }
    const char* PresetVariable(WORD source, bool& known) const override;
    void ShowAltControls() override;
    const char* PopupVariablesHelp() const override {
        return "PopUp a window of available system parameters that can be dragged into 'Custom Variable' edit boxes.";
    }
};
