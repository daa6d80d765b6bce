// The Ethernet node of the Network branch: the EtherNet/IP option of a
// module, with its produced and consumed I/O blocks (the Ethernet I/O map),
// its network settings and its explicit messages, on the page vmEthernet.
// The report prints the network settings, the explicit messages, the e-mail
// entries, the HTTP settings (the password only as set or not set, never its
// text) and every block with its words.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"

#include <string>
#include <vector>

namespace ethernet {

// Registry ids of the Ethernet object and its parts.
constexpr RegistryIdType kEthernet = 0x506F, kConfiguration = 0x5164, kStatus = 0x5165, kHttp = 0x5166,
                         kEmail = 0x5167, kExplicit = 0x5168, kModules = 0x5169;
constexpr RegistryIdType kIpAddress = 0x2250, kSubnetMask = 0x2251, kGateway = 0x2252, kWordSwap = 0x220D,
                         kIpPerformance = 0x250D;
constexpr RegistryIdType kTableSize = 0x2015;
constexpr RegistryIdType kExplicitInstance = 0x8EFF, kEmailInstance = 0x8FFF;
constexpr RegistryIdType kName = 0x2001, kTargetIp = 0x2576, kClass = 0x2F11, kInstance = 0x2F12,
                         kAttribute = 0x2F13, kParameterName = 0x2F14, kOperation = 0x2F15, kValue = 0x219B,
                         kDecimal = 0x2018, kSignedData = 0x2577, kSize = 0x2F10;
constexpr RegistryIdType kRelayHost = 0x2515, kEmailAddress = 0x2511, kEmailReplyAddress = 0x2513,
                         kEmailSubject = 0x2514, kEmailMessage = 0x2512;
constexpr RegistryIdType kEnablePassword = 0x2516, kPassword = 0x2517;

// "%d.%d.%d.%d" of a 32-bit value, highest byte first.
std::string DottedQuad(int64_t value);
// The number of instances a table-size parameter of the Ethernet object holds (0 when unreadable).
int TableSize(IRegistry* registry, RegistryIdType part);
// The numbers of the instances of a collection whose item can be read, in
// order: as many as its table size counts (the numbers may have gaps).
std::vector<int> Instances(IRegistry* registry, RegistryIdType part, RegistryIdType templ, RegistryIdType item);
// The address of an item of instance n of a collection (0x8EFF: 0x8E00 + n).
void InstanceAddress(RegistryIdType part, RegistryIdType templ, int n, RegistryIdType item, RegistryIdType (&at)[5]);

}  // namespace ethernet

class UApp3Ethernet : public UAppNodeBase {
public:
    static constexpr UINT kDialog = 4173;
    static constexpr UINT kCaption = 19055;
    static constexpr int kImage = 56;
    static constexpr DWORD kPrintBit = 0x20;

    UApp3Ethernet(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    int _Initialize() override;
    // Reloads the map; mappings it could not keep are reported to the user
    // and the project is marked modified.
    void LoadFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void SendToRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void CreateUappFromRegistry(int& ok, std::string& messages, int continueOnFailure) override;
    void Print(PrintJob* job) override;

    ZentarEthernet& GetMap() { return m_Map; }

private:
    void PrintTitleValue(PrintJob* job, const RegistryIdType (&at)[5], const std::string& value);
    std::string Value(const RegistryIdType (&at)[5]);

    ZentarEthernet m_Map;
};

class CUApp;

namespace ethernet {

// The instance sheets of the Ethernet page (explicit messages) and the
// e-mail page share these. Adds an instance of a collection; on success the
// wiring gets its points and the new number is returned, else -1 after the
// message box "Cannot add any more <kind> objects".
int AddInstance(CUApp* uapp, RegistryIdType part, RegistryIdType templ, const char* kind);
// Deletes instance n, asking first when it is wired ("<kind> object #n is
// currently wired ..."); the registry instance goes first, then its wires.
// False when the user said No or the registry refused.
bool DeleteInstance(CUApp* uapp, RegistryIdType part, RegistryIdType templ, int n, const char* kind);

}  // namespace ethernet
