// The DeviceNet node of the Network branch: the module's node settings and
// its eight assembly blocks (the assembly map), on the page vmDn. The map
// writes the registry whenever a block changes, so sending to the registry
// has nothing left to do. The report prints the node settings and the
// master-receive and polled blocks.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/ZentarDeviceNet.h"

namespace fieldbus {
class ProjectVariables;
}

class UApp3Dn : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4093;
    static constexpr UINT kCaption = 19026;
    static constexpr int kImage = 39;
    static constexpr DWORD kPrintBit = 0x20;  // the network section of the report

    UApp3Dn(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
    // Reloads the map; mappings it could not keep are reported to the user
    // and the project is marked modified.
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int&, std::string&, int) override {}
    void Print(PrintJob* job) override;

    ZentarDeviceNet& GetMap() { return m_Map; }
    // The text of one printed word of a block ("Not defined", "Bit Encoded" ...).
    static const char* const kBlockNames[8];

private:
    void PrintBlock(PrintJob* job, int block, const fieldbus::ProjectVariables& vars);

    ZentarDeviceNet m_Map;
};
