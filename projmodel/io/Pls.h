// The programmable limit switches: their table, edited in place, the number
// of switches (through the shared instance-count page: refused online, asked
// before a reduction) and their part of the wiring on the "Assignments" tab.
#pragma once
#include "projmodel/io/IoCommon.h"
#include "projmodel/io/WiringLists.h"
#include "projmodel/programs/userdata/vmInstanceCountPage.h"

class vmPls : public userdata::vmInstanceCountPage {
public:
    static constexpr UINT kDialog = 4083;
    static constexpr UINT kCount = 44217, kCountEntry = 41925, kTable = 44009;
    static constexpr int kGroup = 23;
    static constexpr RegistryIdType kPls = 20765, kPlsInstance = 47359;
    static constexpr RegistryIdType kSource = 8375, kOnPosn = 8431, kOffPosn = 8417, kDirection = 8352,
                                    kRotaryRolloverEnable = 8430, kRotaryRolloverPosn = 8247;

    vmPls(UINT dialogId, UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmPls() override;

    int _CleanUpNode() override;
    int DialogLoaded(UINT dialogId) override;
    int SetSize(UINT dialogId, RECT& area) override;
    int ChangeOnlineStatus(UINT status) override;
    int _FirstChangeMapping(UINT controlId) override;
    io::WiringLists& Lists() { return m_lists; }

protected:
    void CountChanged(long oldCount, long newCount) override;

private:
    io::WiringLists m_lists;
};

class UApp3Pls : public io::IoNode {
public:
    static constexpr UINT kCaption = 19024;
    UApp3Pls(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3Pls() override;
    void Print(PrintJob* job) override;
};
