// The Modbus master page: the "RTU Setup" tab with the serial settings of
// the master port (bound through the control table) and the "Slaves" tab
// with one row per slave, whose cells edit the slave's registry instance.
// The number of slaves is chosen in a list: every instance between the old
// and the new number is created or deleted, each result checked; fewer
// slaves are asked about (not again within 5 seconds of a Yes), and nothing
// changes while online.
#pragma once
#include "corelib/TqlNode.h"
#include "projmodel/BaseViewManager.h"

#include <ctime>
#include <functional>
#include <vector>

class IKor3Variables;
class ITreeList;

class vmMbSlaves : public BaseViewManager {
public:
    using Clock = std::function<std::time_t()>;
    static constexpr RegistryIdType kObject = 0x51F4;  // MbMaster
    static constexpr RegistryIdType kSlave = 0xA7FF;   // MbSlaveInstance, any instance
    static constexpr RegistryIdType kTableSize = 0x2015;
    static constexpr RegistryIdType kName = 0x2001, kModbusId = 0x20DF, kIpAddress = 0x2250, kPathType = 0x252F,
                                    kWordSwap = 0x220D, kMsgGap = 0x252E, kResponseGap = 0x2530;
    static constexpr UINT kTab = 44001, kRtuTab = 4278, kSlavesTab = 4310, kGrid = 44859, kCount = 44878,
                          kNoAction = 44860, kLoadedDialog = 4079, kLoadedControl = 44150;
    static constexpr int kQuietSeconds = 5;
    static constexpr UINT kStoredCount = 41708;  // the table size through the control table
    static constexpr long kLowestCount = 0, kHighestCount = 32;

    vmMbSlaves(UAppNodeBase* node, CSoftView* view, HINSTANCE resources);
    ~vmMbSlaves() override;

    int DialogLoaded(UINT dialogId) override;
    int ChangeOnlineStatus(UINT online) override;
    int SetSize(UINT dialogId, RECT& rect) override;
    int _CleanUpNode() override;
    int GetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int SetAttribute(UINT controlId, AttributeIdEnum attribute, TqlVariant& value) override;
    int LeftClick(UINT controlId, DWORD item) override;
    int _FirstChangeMapping(UINT controlId) override;

    // Sets the number of slaves as the list does; 0 when a step failed.
    int ChangeSlaveCount(long wanted);
    long StoredCount() const;
    // The instance number of each row, in order.
    std::vector<unsigned short> RowInstances() const;
    int ClickedInstance() const { return m_nClicked; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

private:
    void BuildRows();
    void DropRows();
    void LoadRows();
    std::time_t Now() const { return m_clock ? m_clock() : std::time(nullptr); }

    ITreeList* m_pGrid = nullptr;
    TqlNode<>* m_pRows = nullptr;
    IKor3Variables* m_pVariables = nullptr;
    int m_nClicked = -1;
    int m_bOnline = 0;
    // The end of the quiet time after a confirmed reduction: already passed
    // when the page is made, so the first reduction is always asked about.
    std::time_t m_quietUntil = 0;
    Clock m_clock;
};
