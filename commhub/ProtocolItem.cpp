/*
 * Gathers client requests into one device request and spreads the answer back over them. A
 * client's atom is swapped into the buffer, and Combine can merge a further request into the same
 * buffer and register range. UpdateMsgAtoms then cuts each client's part out again by its register
 * offset. Acknowledge and RejectDisconnect both load the atoms first and then empty the item list,
 * so an item is handed out once.
 */
#include "commhub/ProtocolItem.h"

#include "commhub/CKernel.h"
#include "commhub/CommChannel.h"
#include "commhub/CommMessages.h"
#include "datacell/String.h"

#include <algorithm>
#include <atomic>
#include <cstring>

CALDX_IMPLEMENT_DYNAMIC(ProtocolItem, CopyItem)

namespace {

// The counter is atomic, so items created on different threads get different ids until it wraps.
// Copies keep the id of their source.
DWORD NextId() {
    static std::atomic<DWORD> next{1};
    return next++;
}

}  // namespace

ProtocolItem::ProtocolItem(ByteOrder order) : m_id(NextId()), m_byteOrder(order) {}

ProtocolItem::ProtocolItem(std::unique_ptr<MsgItem> item, const AddressArray& addresses, ByteOrder order)
    : ProtocolItem(order) {
    // The buffer is filled first because the move in the next line leaves item empty. The item
    // must not be null.
    InitializeBuffer(*item);
    AddMsgItem(std::move(item));
    SetAddress(addresses);
}

ProtocolItem::ProtocolItem(const ProtocolItem& other) : CopyItem(other), m_id(other.m_id), m_byteOrder(other.m_byteOrder) {
    *this = other;
}

ProtocolItem& ProtocolItem::operator=(const ProtocolItem& other) {
    if (this == &other) return *this;
    m_byteOrder = other.m_byteOrder;
    m_id = other.m_id;
    m_command = other.m_command;
    m_bBcastComplete = other.m_bBcastComplete;
    m_nGap = other.m_nGap;
    m_buffer = other.m_buffer;
    m_pPDI = other.m_pPDI ? CloneItem<ProtocolDataItem>(*other.m_pPDI) : nullptr;
    m_items.clear();
    for (const auto& item : other.m_items) m_items.push_back(CloneItem<MsgItem>(*item));
    m_addresses = other.m_addresses;
    // Comes after the items are cloned, since it writes the status into each of them.
    SetStatus(other.m_status);
    return *this;
}

ProtocolItem& ProtocolItem::operator=(const CopyItem& other) {
    if (const auto* item = dynamic_cast<const ProtocolItem*>(&other)) *this = *item;
    return *this;
}

std::unique_ptr<CopyItem> ProtocolItem::NewItem() const { return std::make_unique<ProtocolItem>(*this); }

// The item added last sets the command and, if it has one, the data location for the whole
// request.
void ProtocolItem::AddMsgItem(std::unique_ptr<MsgItem> item) {
    if (!item) return;
    if (item->GetPDI()) m_pPDI = CloneItem<ProtocolDataItem>(*item->GetPDI());
    m_command = item->GetCommand();
    m_items.push_back(std::move(item));
}

void ProtocolItem::InitializeBuffer(const MsgItem& item) {
    m_buffer.clear();
    const Atom* atom = item.GetAtom();
    if (!atom) return;
    // The swap runs on a clone, so the client's atom keeps its own byte order.
    auto clone = CloneItem<Atom>(*atom);
    clone->Swap(m_byteOrder, clone->GetArraySize(), 0);
    m_buffer.resize(static_cast<size_t>(clone->GetArraySize()) * static_cast<size_t>(clone->GetAtomSize()));
    clone->RetrieveData(m_buffer.data(), clone->GetArraySize());
}

void ProtocolItem::CreateBuffer(int size, const BYTE* data) {
    if (size <= 0) {
        m_buffer.clear();
        return;
    }
    if (data) m_buffer.assign(data, data + size);
    else m_buffer.assign(static_cast<size_t>(size), 0);
}

// An index outside the list gives 0, the same number that stands for a broadcast, so check
// GetNumAddresses first.
DWORD ProtocolItem::GetAddress(int index) const {
    if (index < 0 || index >= static_cast<int>(m_addresses.size())) return 0;
    return m_addresses[static_cast<size_t>(index)];
}

void ProtocolItem::SetStatus(int32_t status) {
    m_status = status;
    for (auto& item : m_items) item->SetStatus(status);
}

void ProtocolItem::SetMsgItemAddress(DWORD address) {
    for (auto& item : m_items) item->SetAddress(address);
}

// All tests come before the first change, so a refusal leaves this item as it was. Writes are kept
// apart: the merged buffer has zeros where the ranges leave a gap, and a write would send them as
// data.
BOOL ProtocolItem::Combine(const ProtocolItem& other) {
    auto neverCombines = [](COMMAND c) {
        return c == FSH_READ || c == FSH_WRITE || c == STREAM || c == STREAM_INIT || c == MSG_WRITE;
    };
    if (neverCombines(m_command) || neverCombines(other.m_command) || m_command != other.m_command) return FALSE;
    if (!m_pPDI || !other.m_pPDI) return FALSE;
    if (!m_pPDI->Compare(*other.m_pPDI, m_nGap, TRUE)) return FALSE;
    if (m_addresses != other.m_addresses) return FALSE;

    for (const auto& item : other.m_items) m_items.push_back(CloneItem<MsgItem>(*item));

    const size_t w = m_pPDI->m_nRegisterWidth;
    // Offsets are counted from the lower start register. With width 2, a 4-byte buffer at register
    // 10 and another at 14 give offsets 0 and 8 and a merged size of 12, with bytes 4 to 7 zero.
    // Where the ranges overlap, the other's bytes win.
    const int32_t low = std::min(m_pPDI->m_nStartRegister, other.m_pPDI->m_nStartRegister);
    const size_t thisOffset = w * static_cast<size_t>(m_pPDI->m_nStartRegister - low);
    const size_t otherOffset = w * static_cast<size_t>(other.m_pPDI->m_nStartRegister - low);
    std::vector<BYTE> merged(std::max(m_buffer.size() + thisOffset, other.m_buffer.size() + otherOffset), 0);
    std::copy(m_buffer.begin(), m_buffer.end(), merged.begin() + static_cast<std::ptrdiff_t>(thisOffset));
    std::copy(other.m_buffer.begin(), other.m_buffer.end(), merged.begin() + static_cast<std::ptrdiff_t>(otherOffset));
    m_buffer = std::move(merged);

    // Widening the range has to wait until here, because the offsets above need the old start
    // register.
    m_pPDI->Combine(*other.m_pPDI);
    return TRUE;
}

void ProtocolItem::UpdateMsgAtoms() {
    for (auto& item : m_items) {
        // With no data the atoms keep their values, except that a STREAM item loses its atom.
        if (m_buffer.empty()) {
            if (item->GetCommand() == STREAM) item->SetAtom(nullptr);
            continue;
        }
        Atom* atom = item->GetAtom();
        size_t offset = 0;
        if (m_pPDI && item->GetPDI()) {
            // The item's place in the combined range: with a range from 10, an item at 14 and
            // width 2, its data starts at byte 8.
            int32_t delta = item->GetPDI()->m_nStartRegister - m_pPDI->m_nStartRegister;
            offset = delta > 0 ? static_cast<size_t>(delta) * m_pPDI->m_nRegisterWidth : 0;
        }
        if (offset >= m_buffer.size()) continue;
        const size_t available = m_buffer.size() - offset;
        // A stream's length is known from the reply alone, so an atom of another size is replaced
        // by a string of exactly that many bytes.
        if (item->GetCommand() == STREAM) {
            int n = static_cast<int>(m_buffer.size());
            if (!atom || atom->GetArraySize() != n || atom->GetAtomSize() != 1) {
                item->SetAtom(std::make_unique<String>(n, nullptr));
                atom = item->GetAtom();
            }
        }
        if (!atom || atom->GetAtomSize() <= 0) continue;
        // Never more elements than the atom holds or the buffer carries.
        int n = static_cast<int>(m_buffer.size() / static_cast<size_t>(atom->GetAtomSize()));
        // With 12 bytes in the buffer, offset 8 and an atom of four 2-byte elements, the limits
        // are 6, 4 and 2, so 2 elements are loaded.
        n = std::min({n, atom->GetArraySize(), static_cast<int>(available / static_cast<size_t>(atom->GetAtomSize()))});
        atom->LoadData(m_buffer.data() + offset, n);
        // Wire bytes are loaded first and then swapped in place, the reverse of InitializeBuffer,
        // and just for the n elements loaded.
        atom->Swap(m_byteOrder, n, 0);
    }
}

template <typename Deliver>
void ProtocolItem::AnswerAll(Deliver deliver) {
    CKernel* kernel = CKernel::Get();
    // Each item leaves the list before it is delivered, and its channel is checked anew, because
    // delivering an earlier item may have removed that channel. An item without a valid channel is
    // destroyed here.
    while (!m_items.empty()) {
        std::unique_ptr<MsgItem> item = std::move(m_items.front());
        m_items.pop_front();
        CommChannel* channel = item->GetChannel();
        if (kernel && channel && kernel->IsValidChannel(channel)) deliver(channel, std::move(item));
    }
}

// The atoms are loaded before posting, since a posted item belongs to the client and must not be
// touched again. Without a client window, or when the post fails, the item is deleted as the
// lambda ends.
void ProtocolItem::Acknowledge() {
    UpdateMsgAtoms();
    AnswerAll([this](CommChannel* channel, std::unique_ptr<MsgItem> item) {
        item->SetStreamComplete(m_bComplete);
        if (HWND client = channel->GetClientWnd()) {
            if (PostMessage(client, Qd_CC_EVENT, 0, reinterpret_cast<LPARAM>(item.get())))
                (void)item.release();  // the client owns it now
        }
    });
}

void ProtocolItem::RejectDisconnect(const std::string& reason) {
    UpdateMsgAtoms();
    AnswerAll([&reason](CommChannel* channel, std::unique_ptr<MsgItem> item) {
        // Posted like every answer: a client that drops its channel on a
        // failed answer does so after the channel is done here.
        if (HWND client = channel->GetClientWnd()) {
            if (PostMessage(client, Qd_CC_EVENT, 0, reinterpret_cast<LPARAM>(item.get())))
                (void)item.release();  // the client owns it now
        }
        // The reason is stored before the client is informed of the disconnect.
        channel->SetReasonForDisconnect(reason);
        CKernel::Get()->DeleteChannel(channel);
        channel->InformClientOfDisconnect();
        channel->DeleteProtocolReference();
        channel->MarkUnconnected();
    });
}
