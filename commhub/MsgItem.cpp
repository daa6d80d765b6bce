/*
 * Copies, names and traces client requests. The copy constructor, NewItem and assignment through
 * the base class all end in the one member-wise assignment, so a new field has to be added there.
 * That assignment gives each copy its own atom and data location, while the channel pointer is
 * shared.
 */
#include "commhub/MsgItem.h"

#include "drivelink/DisconnectException.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

CALDX_IMPLEMENT_DYNAMIC(MsgItem, CopyItem)

MsgItem::MsgItem(const MsgItem& other) : CopyItem(other) { *this = other; }

MsgItem& MsgItem::operator=(const MsgItem& other) {
    if (this == &other) return *this;
    m_id = other.m_id;
    m_status = other.m_status;
    m_count = other.m_count;
    m_command = other.m_command;
    m_address = other.m_address;
    m_pChannel = other.m_pChannel;
    m_pAtom = other.m_pAtom ? CloneItem<Atom>(*other.m_pAtom) : nullptr;
    m_pPDI = other.m_pPDI ? CloneItem<ProtocolDataItem>(*other.m_pPDI) : nullptr;
    return *this;
}

// An item of another type is ignored and leaves this one unchanged.
MsgItem& MsgItem::operator=(const CopyItem& other) {
    if (const auto* item = dynamic_cast<const MsgItem*>(&other)) *this = *item;
    return *this;
}

std::unique_ptr<CopyItem> MsgItem::NewItem() const { return std::make_unique<MsgItem>(*this); }

const char* MsgItem::CommandName(int command) {
    // Indexed by the command's value, so the names must stay in the order of the COMMAND
    // constants, with STREAM_INIT last; the range check below relies on it.
    static const char* const kNames[] = {"MSG_READ",  "MSG_WRITE", "FSH_READ",          "FSH_WRITE",
                                         "FSH_CLEAR_DIAG_COUNT", "FSH_QUERY_DIAG_COUNT", "STREAM", "STREAM_INIT"};
    if (command < 0 || command > STREAM_INIT) return "Unknown";
    return kNames[command];
}

std::string MsgItem::GetCommandStr() const { return CommandName(m_command); }

void MsgItem::Dump(BOOL filtered) const {
    if (filtered && !(tqlTraceDlg::GetFilter() & TRACE_DOWNLOAD_UPLOAD)) return;
    // The atom and the data location are both optional, hence the null checks here and at the end.
    if (m_pAtom) m_pAtom->Dump();
    tqlTraceDlg::PostMsg("MsgItem: ptr: %p ID: %lu", static_cast<const void*>(this), static_cast<unsigned long>(m_id));
    tqlTraceDlg::PostMsg("   Address: %d, ", static_cast<int>(m_address));
    tqlTraceDlg::PostMsg("   Command: %s, ", GetCommandStr().c_str());
    std::string status;
    ModbusTranslateResultToString(m_status, status);
    tqlTraceDlg::PostMsg("   Status: %s, ", status.c_str());
    tqlTraceDlg::PostMsg("   Stream m_bCompleteItem: %s, ", m_bCompleteItem ? "TRUE" : "FALSE");
    if (m_pAtom) m_pAtom->TqlTraceDump();
}
