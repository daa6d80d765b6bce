// A client's request to the communications server, and the answer to it:
// the same object comes back with its status and, for reads, with the data
// loaded into its atom. Once handed to a channel the server owns it until
// it is answered; an answered item belongs to the client window that
// receives it.
#pragma once
#include "commhub/CommCodes.h"
#include "commhub/ProtocolDataItem.h"
#include "datacell/Atom.h"
#include "platform/CopyItem.h"

#include <memory>
#include <string>

class CommChannel;

class MsgItem : public CopyItem {
    CALDX_DECLARE_DYNAMIC(MsgItem)

public:
    MsgItem() = default;
    MsgItem(const MsgItem& other);
    ~MsgItem() override = default;
    // Copies id, status, count, command, address and channel and clones the
    // other's atom and data location; the stream-complete flag stays.
    MsgItem& operator=(const MsgItem& other);
    MsgItem& operator=(const CopyItem& other) override;

    std::unique_ptr<CopyItem> NewItem() const override;
    virtual BOOL IsFshItem() const { return FALSE; }

    BOOL IsEmpty() const { return m_pAtom == nullptr; }
    Atom* GetAtom() const { return m_pAtom.get(); }
    void SetAtom(std::unique_ptr<Atom> atom) { m_pAtom = std::move(atom); }
    ProtocolDataItem* GetPDI() const { return m_pPDI.get(); }
    void SetPDI(std::unique_ptr<ProtocolDataItem> pdi) { m_pPDI = std::move(pdi); }
    // The command's name; "Unknown" for other values.
    std::string GetCommandStr() const;
    static const char* CommandName(int command);
    // To the trace window when not filtered or when TRACE_DOWNLOAD_UPLOAD is on.
    virtual void Dump(BOOL filtered) const;

    CommChannel* GetChannel() const { return m_pChannel; }
    void SetChannel(CommChannel* channel) { m_pChannel = channel; }
    COMMAND GetCommand() const { return m_command; }
    void SetCommand(COMMAND command) { m_command = command; }
    int32_t GetStatus() const { return m_status; }
    void SetStatus(int32_t status) { m_status = status; }
    DWORD GetAddress() const { return m_address; }
    void SetAddress(DWORD address) { m_address = address; }
    DWORD GetId() const { return m_id; }
    void SetId(DWORD id) { m_id = id; }
    int32_t GetCount() const { return m_count; }
    void SetCount(int32_t count) { m_count = count; }
    BOOL IsStreamComplete() const { return m_bCompleteItem; }
    void SetStreamComplete(BOOL complete) { m_bCompleteItem = complete; }

private:
    CommChannel* m_pChannel = nullptr;  // the channel that queued it, not owned
    COMMAND m_command = MSG_READ;
    int32_t m_status = 0;
    DWORD m_address = 0;  // the client's own; flash items keep their register here
    DWORD m_id = 0;
    int32_t m_count = 1;
    BOOL m_bCompleteItem = TRUE;
    std::unique_ptr<Atom> m_pAtom;
    std::unique_ptr<ProtocolDataItem> m_pPDI;
};
