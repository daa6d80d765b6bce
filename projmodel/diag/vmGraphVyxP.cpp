/*
 * Adapts the module-family graph page by answering a few source numbers itself and passing the
 * rest to vmGraph. Sources 7 and 9 are turned into unknown ones, while 34 and 35 become bit maps
 * with named lines. The overrides test the same numbers separately, so a source changed in one has
 * to be changed in the others too.
 */
#include "projmodel/diag/vmGraphVyxP.h"

#include <cstdio>

vmGraphVyxP::vmGraphVyxP(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources)
    : vmGraph(dialogId, node, view, resources) {
    SetFamily({0, 0, 0, 0, 16, 8, 0xFFFF, 0xFF});
}

vmGraphVyxP::~vmGraphVyxP() = default;

vmGraph::SourceInfo vmGraphVyxP::Describe(WORD channel, WORD source) {
    switch (source) {
    case 7:
    case 9: return {"Unknown", "unknown", kUnknown, 0, false};
    case 34: return {"Drive Input Lines", "Binary", kBinary, 0, true};
    case 35: return {"Drive Output Lines", "Binary", kBinary, 0, true};
    default: return vmGraph::Describe(channel, source);
    }
}

vmGraph::Extraction vmGraphVyxP::ExtractionOf(WORD source) const {
    switch (source) {
    case 7:
    case 9: return kUnknownWord;
    case 21:
    case 22:
    case 23:
    case 24: return kHighSigned;
    default: return vmGraph::ExtractionOf(source);
    }
}

int vmGraphVyxP::KindOf(WORD source) const { return source == 7 || source == 9 ? kOther : vmGraph::KindOf(source); }

BOOL vmGraphVyxP::_ScaleValue(WORD channel, WORD source, long value, double& scaled) {
    // The raw number goes back unscaled, with FALSE.
    if (source == 7 || source == 9) {
        scaled = static_cast<double>(value);
        return FALSE;
    }
    return vmGraph::_ScaleValue(channel, source, value, scaled);
}

vmGraph::BitList vmGraphVyxP::TriggerBitList(WORD source) const {
    BitList list;
    char text[32];
    if (source == 34) {
        // The enable line, then the drive's inputs.
        list.emplace_back("Drive Enable", 1);
        // The enable line takes the first of the family's inputs, so the loop stops one short:
        // DriveInput.1 gets value 2, and the last line gets the input count itself.
        for (uint32_t n = 1; n < Family(kModuleInputs); ++n) {
            std::snprintf(text, sizeof text, "DriveInput.%u", n);
            list.emplace_back(text, static_cast<WORD>(n + 1));
        }
    } else if (source == 35) {
        for (uint32_t n = 1; n <= Family(kModuleOutputs); ++n) {
            std::snprintf(text, sizeof text, "DriveOutput.%u", n);
            list.emplace_back(text, static_cast<WORD>(n));
        }
    }
    return list;
}

const char* vmGraphVyxP::PresetVariable(WORD source, bool& known) const {
    // Source 15 lies between the ranges and is not known; source 3 is known but yields null, as no
    // variable is preset for it.
    known = source != 7 && source != 9 && (source <= 13 || (source >= 20 && source <= 24) || source == 34 || source == 35);
    if (source == 34) return "DriveInput.InputsBitMap";
    if (source == 35) return "DriveOutput.OutputsBitMap";
    return nullptr;
}

void vmGraphVyxP::ShowAltControls() {
    ShowControl(kAltControlA, FALSE);
    EnableControl(kAltControlB, TRUE);
}
