// The engine's queue entry: one or more client items that go out as one
// request to one address, several addresses, or all devices (the single
// address 0), with the combined data in wire byte order.
#pragma once
#include "commhub/CommCodes.h"
#include "commhub/MsgItem.h"
#include "datacell/AtomTypes.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

using AddressArray = std::vector<DWORD>;

class ProtocolItem : public CopyItem {
    CALDX_DECLARE_DYNAMIC(ProtocolItem)

public:
    explicit ProtocolItem(ByteOrder order = 1);
    // Takes the item; its data (swapped with order) fills the buffer.
    ProtocolItem(std::unique_ptr<MsgItem> item, const AddressArray& addresses, ByteOrder order);
    ProtocolItem(const ProtocolItem& other);
    ~ProtocolItem() override = default;
    ProtocolItem& operator=(const ProtocolItem& other);
    ProtocolItem& operator=(const CopyItem& other) override;
    std::unique_ptr<CopyItem> NewItem() const override;

    void AddMsgItem(std::unique_ptr<MsgItem> item);
    void InitializeBuffer(const MsgItem& item);
    // size bytes of data (zeros when data is null); 0 leaves no buffer.
    void CreateBuffer(int size, const BYTE* data);

    void SetAddress(const AddressArray& addresses) { m_addresses = addresses; }
    DWORD GetAddress(int index) const;
    int GetNumAddresses() const { return static_cast<int>(m_addresses.size()); }
    const AddressArray& GetAddresses() const { return m_addresses; }
    BOOL IsBroadcast() const { return m_addresses.size() == 1 && m_addresses[0] == 0; }
    BOOL IsMultiAddress() const { return m_addresses.size() > 1; }

    DWORD GetId() const { return m_id; }
    void SetId(DWORD id) { m_id = id; }
    COMMAND GetCommand() const { return m_command; }
    void SetCommand(COMMAND command) { m_command = command; }
    int GetBufSize() const { return static_cast<int>(m_buffer.size()); }
    const BYTE* GetBuffer() const { return m_buffer.data(); }
    ProtocolDataItem* GetPDI() const { return m_pPDI.get(); }
    void SetPDI(std::unique_ptr<ProtocolDataItem> pdi) { m_pPDI = std::move(pdi); }
    BOOL IsBcastComplete() const { return m_bBcastComplete; }
    void MarkBcastComplete() { m_bBcastComplete = TRUE; }
    int32_t GetStatus() const { return m_status; }
    // This item's status and that of every client item in it.
    void SetStatus(int32_t status);
    void SetMsgItemAddress(DWORD address);
    BOOL IsComplete() const { return m_bComplete; }
    void SetComplete(BOOL complete) { m_bComplete = complete; }
    size_t GetMsgItemCount() const { return m_items.size(); }
    const std::list<std::unique_ptr<MsgItem>>& GetMsgItems() const { return m_items; }

    // Takes other's client items (as clones) and data into this request when
    // both may go out as one; FALSE and nothing changed otherwise.
    BOOL Combine(const ProtocolItem& other);
    // Loads the buffer into the client items' atoms.
    void UpdateMsgAtoms();
    // Answers every client item through its channel (deleted when the
    // channel has gone).
    void Acknowledge();
    // Answers every client item synchronously and drops its channel with
    // the reason.
    void RejectDisconnect(const std::string& reason);

    static constexpr int kCombineGap = 20;

private:
    // Hands each client item to deliver (or drops it when its channel is gone).
    template <typename Deliver>
    void AnswerAll(Deliver deliver);

    BOOL m_bComplete = TRUE;
    std::unique_ptr<ProtocolDataItem> m_pPDI;
    DWORD m_id;
    std::list<std::unique_ptr<MsgItem>> m_items;
    AddressArray m_addresses;
    BOOL m_bBcastComplete = FALSE;
    COMMAND m_command = MSG_READ;
    int32_t m_status = 0;
    int m_nGap = kCombineGap;
    std::vector<BYTE> m_buffer;
    ByteOrder m_byteOrder;
};
