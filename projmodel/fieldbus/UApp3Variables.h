// The Modbus variables node of the Network branch: the device's Modbus map
// (ZentarModBus, bound to the registry when the node is built) and its page.
// Loading reloads the map, sending prunes vanished variables and writes the
// table, and the report prints the word order and every assignment.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/ZentarModBus.h"

#include <memory>

class ZentarVariables;

class UApp3Variables : public UAppNodeBase {
public:
    static constexpr UINT kPageKor = 4034;
    static constexpr UINT kPageEthernet = 4196;  // the Ethernet module family and the Vyx-P drives
    static constexpr UINT kCaptionKor = 19008;
    static constexpr UINT kCaptionEthernet = 19059;
    static constexpr int kImage = 24;
    static constexpr DWORD kHelpId = kHelpIdBase + kPageKor;
    static constexpr DWORD kPrintBit = 0x02;

    UApp3Variables(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Variables() override;

    void Print(PrintJob* job) override;
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    int _Initialize() override;

    ZentarModBus& GetMap() { return m_Map; }
    // The container's variable dictionary (the node's own for a container without one).
    ZentarVariables* GetDictionary();
    static UINT PageOf(int registryType);

private:
    // Loads the map from the registry's table; what could not be read is told.
    void ReloadMap();

    ZentarModBus m_Map;
    std::unique_ptr<ZentarVariables> m_pOwnDictionary;
    UINT m_nCaption = kCaptionKor;
};
