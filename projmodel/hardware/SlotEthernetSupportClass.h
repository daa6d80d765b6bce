// The support of an Ethernet module in an option slot (module type 9): the
// module's address, mask, gateway, data rate and crossover settings under
// the slot's object, editable only while the module allows its address to
// change; the actual data rate and diagnostics the module reports, live
// while online; and whether the drive's keypad parameter x.37 is left on
// or turned off for the module.
#pragma once
#include "projmodel/hardware/SlotSupportClass.h"

#include <vector>

class IDataPublisher;

class PollSubscriber;

class SlotEthernetSupportClass : public SlotSupportClass {
public:
    static constexpr UINT kChangeAddressEnable = 42249, kDataRate = 42251, kActualDataRate = 42256,
                          kCrossover = 42259, kGateway = 42261, kIpAddress = 42263, kDiagnostics = 42273,
                          kSubnetMask = 42275, kTurnX37Off = 44678, kLeaveX37On = 44679, kX37Note1 = 44807,
                          kX37Note2 = 44808;
    static constexpr RegistryIdType kCommsPriority = 9189;
    static constexpr const char* kX37Help =
        "If using an LCD Keypad (aka Xol-Keypad Plus) and the Xol-Ethernet, select the 'Turn x.37 Off' option. If "
        "using the standard LED Keypad, then select 'Leave x.37 On'.";

    explicit SlotEthernetSupportClass(vmXol4SlotBase* page);
    ~SlotEthernetSupportClass() override;

    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int MapModuleControl(UINT controlId) override;
    int UpdateControls() override;
    int PreDelete() override;
    // The module's reports are no longer watched; returns 1.
    int CleanUpModule() override;
    int SetOnline(BOOL online) override;

    // The slot parameter of a value control; 0 for another control.
    static RegistryIdType ParameterOf(UINT controlId);

    // The module's actual data rate and diagnostics, which the page shows
    // live: watched (polled while online) as long as the page shows them.
    bool WatchesReports() const { return !m_watched.empty(); }

private:
    bool HasCommsPriority() const;
    void Watch(IDataPublisher* publisher);
    void StopWatching();

    PollSubscriber* m_pPoll = nullptr;  // counted: the registry holds it while it calls it
    std::vector<IDataPublisher*> m_watched;
};
