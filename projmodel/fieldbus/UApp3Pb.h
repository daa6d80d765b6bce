// The Profibus node of the Network branch: the module's node address and
// word order and its send and receive modules (the module map), on the page
// vmPb. Loading reports the mappings the map could not keep and marks the
// project modified; the report prints the settings and every module.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"

class UApp3Pb : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4124;
    static constexpr UINT kCaption = 19035;
    static constexpr int kImage = 47;
    static constexpr DWORD kPrintBit = 0x20;

    UApp3Pb(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

    ZentarProfibus& GetMap() { return m_Map; }

private:
    ZentarProfibus m_Map;
};
