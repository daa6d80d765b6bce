/*
 * Builds a tree of rows from a map's blocks and fills its value columns from the data that
 * registry publishers deliver. SetListControl has the subclass build the rows and, beside them,
 * flat lookup records; a record's position decides which bytes, or which publisher, fill its row.
 * Invoke takes the publishers when none are held and then calls Refresh, which writes the decoded
 * values into the rows and redraws those that changed. Later changes come in through
 * OnAttributeChange and end in the same Invoke. Records point into the row tree, so DeleteRows
 * drops both together.
 */
#include "projmodel/fieldbus/ModuleWordsView.h"

#include "corelib/IKor3Variables.h"
#include "projmodel/fieldbus/FieldbusVariables.h"
#include "projmodel/fieldbus/KorBitPack.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "viewkit/ITreeList.h"

#include <cstdio>

namespace words_view {

constexpr RegistryIdType kProfibus = 0x503B, kPbStatus = 0x5150, kModules = 0x5151;
#define PB_ROW(i, object, parameter) {i, 1, 1, 16, 32000, 0x83, {kProfibus, object, parameter, 0, 0}}
// The first field is the row number that the constructors' send and receive arguments and _Read
// refer to; a row number of -1 ends the table. Renumbering a row here means changing the
// constructor as well.
const CalcPublisherItem kPbTable[] = {
    PB_ROW(0, kPbStatus, 0x21F2),  // MasterNodeAddress
    PB_ROW(1, kPbStatus, 0x202C),  // BaudRate
    PB_ROW(2, kPbStatus, 0x2205),  // PBNetworkStatus
    PB_ROW(3, kPbStatus, 0x2204),  // PBModuleStatus
    PB_ROW(4, kPbStatus, 0x21F3),  // ProcessedMessageCounter
    PB_ROW(5, kModules, 0x21F8),   // RawDataXmit
    PB_ROW(6, kModules, 0x21F7),   // RawDataRecv
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
#undef PB_ROW

// Writes the low 16 bits, highest first, in groups of four: 0x8005 gives "1000 0000 0000 0101".
// That is 19 characters and the terminator, which fits the 24-byte buffer.
std::string Bits(uint32_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%d%d%d%d %d%d%d%d %d%d%d%d %d%d%d%d", (v >> 15) & 1, (v >> 14) & 1,
                  (v >> 13) & 1, (v >> 12) & 1, (v >> 11) & 1, (v >> 10) & 1, (v >> 9) & 1, (v >> 8) & 1,
                  (v >> 7) & 1, (v >> 6) & 1, (v >> 5) & 1, (v >> 4) & 1, (v >> 3) & 1, (v >> 2) & 1, (v >> 1) & 1,
                  v & 1);
    return text;
}

constexpr RegistryIdType kWordsViewEthernet = 0x506F, kEthernetStatus = 0x5165, kEthernetModules = 0x5169,
                         kEthernetConfiguration = 0x5164;
#define ETH_ROW(i, poll, object, parameter) {i, 1, poll, 20, 32000, 0x83, {kWordsViewEthernet, object, parameter, 0, 0}}
const CalcPublisherItem kEthernetTable[] = {
    ETH_ROW(0, 1, kEthernetStatus, 0x251C),        // EthernetNetworkStatus
    ETH_ROW(1, 1, kEthernetStatus, 0x251E),        // LinkState
    ETH_ROW(2, 1, kEthernetStatus, 0x251B),        // EthernetModuleStatus
    ETH_ROW(3, 1, kEthernetStatus, 0x251F),        // RcvCounter
    ETH_ROW(4, 1, kEthernetStatus, 0x2520),        // XmitCounter
    ETH_ROW(5, 1, kEthernetModules, 0x21F8),       // RawDataXmit
    ETH_ROW(6, 1, kEthernetModules, 0x21F7),       // RawDataRecv
    ETH_ROW(7, 0, kEthernetConfiguration, 0x220D), // WordSwap, not polled
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
#undef ETH_ROW

// The value of packed word n (0 to 3): instance n of the kind's word object.
#define PW_ROW(n, word, instance) {n, 1, 1, 34, 32000, 0x87, {KorBitPack::kObject, word, instance + n, 0x219B, 0}}
// Row n feeds the record at position n of m_lookup[0], so the table covers four words; a fifth
// bit-encoded word would find no publisher in Refresh and keep its initial text.
const CalcPublisherItem kControlWordTable[] = {
    PW_ROW(0, KorBitPack::kControl, 0xAB00), PW_ROW(1, KorBitPack::kControl, 0xAB00),
    PW_ROW(2, KorBitPack::kControl, 0xAB00), PW_ROW(3, KorBitPack::kControl, 0xAB00),
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
const CalcPublisherItem kStatusWordTable[] = {
    PW_ROW(0, KorBitPack::kStatus, 0xAA00), PW_ROW(1, KorBitPack::kStatus, 0xAA00),
    PW_ROW(2, KorBitPack::kStatus, 0xAA00), PW_ROW(3, KorBitPack::kStatus, 0xAA00),
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
#undef PW_ROW

// "Word n - address" or, for a 32-bit variable, "Word n-n+1 - address".
std::string VariableWordText(const std::function<std::string(int)>& userAddress, const ModuleWord& w, int number,
                             bool wide) {
    // A long user name is cut to what fits in 299 characters.
    char text[300];
    if (wide) std::snprintf(text, sizeof text, "Word %d-%d - %s", number, number + 1, userAddress(w.handle).c_str());
    else std::snprintf(text, sizeof text, "Word %d - %s", number, userAddress(w.handle).c_str());
    return text;
}

// Rows shown open when the list loads them (the tree list's attribute 9 of
// column 0): the roots and the blocks, so that the words show at once.
void ShowOpen(TqlNode<>* row) {
    if (row) row->ElementAt(0).SetAttribute(9, 1);
}

}  // namespace words_view

using namespace words_view;

ModuleWordsView::ModuleWordsView(const CalcPublisherItem* table, int sendRow, int receiveRow)
    : m_pTable(table), m_sendRow(sendRow), m_receiveRow(receiveRow), m_post("ModuleWordsView::Change", [this](WPARAM) {
          // A posted change may be handled after the view has gone offline. Invoke would then take
          // the publishers again, so the callback runs it only while they are still held.
          if (m_nAquired) Invoke();
      }) {}

ModuleWordsView::~ModuleWordsView() {
    // Notifications are stopped and drained before the rows go, because a refresh writes through
    // the row pointers in the lookup records.
    ReleaseAndWait();
    m_post.Close();
    DeleteRows();
    if (m_pVariables) m_pVariables->Release();
}

void ModuleWordsView::ReleaseAndWait() {
    if (m_nAquired) _ReleasePublishers();
    // The wait is bounded: after ten rounds it goes on even if the registry still reports a poll
    // running. It comes after the release, so that the poll waited for is one that was already
    // under way.
    for (int step = 0; step < 10 && m_pIRegistry && m_pIRegistry->HasPollFinished() != S_OK; ++step)
        m_pIRegistry->WaitForPollToFinish(10);
    m_post.Drain();  // a change being posted completes first
}

void ModuleWordsView::DeleteRows() {
    // The list is emptied first because it was loaded from these nodes. The roots are siblings, so
    // deleting from the first one takes the second with it, and the records are cleared since
    // their row pointers would dangle.
    if (m_pList) m_pList->RemoveAllData();
    if (m_pRoot) m_pRoot->DeleteMeAndMySiblings();
    m_pRoot = nullptr;
    m_lookup[0].clear();
    m_lookup[1].clear();
}

std::string ModuleWordsView::UserAddress(int handle) const {
    return fieldbus::VariableUserName(m_pVariables, handle);
}

TqlNode<>* ModuleWordsView::NewRow(const std::string& text, const std::string& hex, const std::string& dec) {
    auto* row = new TqlNode<>;
    row->Add(TqlRes<std::string>(text));
    row->Add(TqlRes<std::string>(hex));
    row->Add(TqlRes<std::string>(dec));
    return row;
}

TqlNode<>* ModuleWordsView::NewWordRow(const std::string& text, const std::string& binary, const std::string& hex,
                                       const std::string& dec) {
    auto* row = new TqlNode<>;
    for (const std::string* column : {&text, &binary, &hex, &dec}) row->Add(TqlRes<std::string>(*column));
    return row;
}

void ModuleWordsView::Redraw(TqlNode<>* row) {
    // Does nothing without a list or for a null row, so callers may pass on whatever ApplyBytes
    // returns.
    if (m_pList && row) m_pList->UpdateNode(row);
}

void ModuleWordsView::SetColumns(ITreeList& list) { list.SetColumns({"Parameter", "Hex", "Dec"}, {7.0f, 4.0f, 4.0f}); }

void ModuleWordsView::AddBlockRows(TqlNode<>* parent, const tagModuleBlock& block, int first,
                                   std::vector<Lookup>& records,
                                   const std::function<std::string(int)>& userAddress) {
    // The position in the block is ignored here: variable rows are labelled with the running
    // number alone.
    const WordText text = [&userAddress](const ModuleWord& w, int number, int, bool wide) {
        return VariableWordText(userAddress, w, number, wide);
    };
    AddWordRows(parent, block, first, records, text, userAddress);
}

void ModuleWordsView::AddWordRows(TqlNode<>* parent, const tagModuleBlock& block, int first,
                                  std::vector<Lookup>& records, const WordText& wordText,
                                  const std::function<std::string(int)>& userAddress) {
    char text[300];
    for (int k = 1; k <= block.Words(); ++k) {
        const ModuleWord& w = block.words[k];
        // Words start at index 1, so k = 1 takes the number first itself; with first = 4 the third
        // word is "Word 6".
        const int number = first + k - 1;
        Lookup record;
        TqlNode<>* r = nullptr;
        switch (w.type) {
        case kModWord16: r = NewRow(wordText(w, number, k - 1, false), "0x0000", "0"); break;
        case kModWord32First:
            r = NewRow(wordText(w, number, k - 1, true), "0x00000000", "0");
            record.bits = 32;
            break;
        case kModWordBits:
            std::snprintf(text, sizeof text, "Word %d - Bit Encoded", number);
            r = NewRow(text, "0x0000", "(0000 0000 0000 0000)");
            record.binary = true;
            for (int b = 0; b < 16; ++b) {
                if (w.bits[b].handle)
                    std::snprintf(text, sizeof text, "Bit %d - %s", b, userAddress(w.bits[b].handle).c_str());
                else
                    std::snprintf(text, sizeof text, "Bit %d - NA", b);
                // Bit rows get no record of their own: the parent's Dec column shows all sixteen
                // bits, and ApplyBytes never touches these rows.
                r->AddChild(NewRow(text, "", ""));
            }
            break;
        case kModWord32Second:
        // Neither gets a row or a record. The 32-bit record before a second word already takes
        // four bytes, so another record here would shift every later word by two bytes.
        case kModWordBoundary: continue;
        default:
            // An empty word still gets a record, because it occupies two bytes in the raw data and
            // the words after it must keep their offsets.
            std::snprintf(text, sizeof text, "Word %d", number);
            r = NewRow(text, "0x0000", "0");
            break;
        }
        record.row = r;
        records.push_back(record);
        parent->AddChild(r);
    }
}

// Makes the two roots as siblings, with m_pRoot as the first, and fills m_lookup[0] from the first
// list and m_lookup[1] from the second. Word numbers restart at 0 in each block, but the records
// run on across blocks, as the raw data is one run of bytes per direction. Records are appended,
// so DeleteRows must have run before.
void ModuleWordsView::BuildRoots(const char* first, const ModuleList& firstList, const char* second,
                                 const ModuleList& secondList, const char* blockFormat) {
    const auto name = [this](int handle) { return UserAddress(handle); };
    TqlNode<>* previous = nullptr;
    int direction = 0;
    for (const ModuleList* list : {&firstList, &secondList}) {
        TqlNode<>* root = NewRow(direction == 0 ? first : second, "", "");
        ShowOpen(root);
        char text[32];
        int position = 0;
        for (const tagModuleBlock& m : *list) {
            // blockFormat is used as a format string and must take one int; position counts from 0
            // within each root.
            std::snprintf(text, sizeof text, blockFormat, position++);
            TqlNode<>* blockRow = NewRow(text, "", "");
            ShowOpen(blockRow);
            AddBlockRows(blockRow, m, 0, m_lookup[direction], name);
            root->AddChild(blockRow);
        }
        if (previous) previous->InsertAfter(root);
        else m_pRoot = root;
        previous = root;
        ++direction;
    }
}

// Walks the bytes and the records in step, each record taking two or four bytes. Texts are written
// for every record reached, while the returned rows are just those whose number differs from the
// one shown last.
std::vector<TqlNode<>*> ModuleWordsView::ApplyBytes(const CByteArray& bytes, std::vector<Lookup>& records,
                                                    bool highFirst, bool swapHalves) {
    std::vector<TqlNode<>*> changed;
    size_t at = 0;
    char hex[16], dec[32];
    for (Lookup& r : records) {
        const size_t n = r.bits == 32 ? 4 : 2;
        // The sizes are unsigned, so at is compared before the subtraction to rule out a wrap to a
        // huge remainder. Records from here on keep their former texts.
        if (at > bytes.size() || bytes.size() - at < n) break;
        auto word = [&](size_t i) {
            return highFirst ? static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1])
                             : static_cast<uint32_t>(bytes[i] | bytes[i + 1] << 8);
        };
        int64_t value = 0;
        std::string decText;
        if (r.bits == 32) {
            // For the bytes 12 34 56 78, high byte first gives 0x12345678, or 0x56781234 with the
            // halves exchanged; low byte first gives 0x34127856. Only the 16-bit halves move; the
            // byte order within each is up to word().
            const uint32_t v = swapHalves ? word(at + 2) << 16 | word(at) : word(at) << 16 | word(at + 2);
            // Kept unsigned in 64 bits, so that 0xFFFFFFFF is stored as 4294967295 and is not
            // mistaken for the -1 that means nothing shown yet. The Dec text is signed and reads
            // -1 in that case, whereas a 16-bit 0xFFFF reads 65535.
            value = v;
            std::snprintf(hex, sizeof hex, "0x%8.8X", v);
            std::snprintf(dec, sizeof dec, "%d", static_cast<int32_t>(v));
            decText = dec;
        } else {
            const uint32_t v = word(at);
            value = v;
            std::snprintf(hex, sizeof hex, "0x%4.4X", v);
            std::snprintf(dec, sizeof dec, "%d", static_cast<int>(v));
            decText = r.binary ? Bits(v) : std::string(dec);
        }
        at += n;
        if (r.row) {
            r.row->ElementAt(1).SetValue(hex);
            r.row->ElementAt(2).SetValue(decText);
        }
        if (value != r.last) {
            r.last = value;
            // The first value always counts as a change, since no decoded value equals -1. The row
            // may be null, which Redraw ignores.
            changed.push_back(r.row);
        }
    }
    return changed;
}

// Takes the publishers if none are held, then refreshes, so calling it on an offline view that is
// Ready puts the view online. Each return after a successful _EnterInvoke must pass through
// _ExitInvoke. The result is 0 when the call was turned away or the view is not Ready, else 1.
int ModuleWordsView::Invoke() {
    if (_EnterInvoke()) return 0;
    if (!Ready()) {
        _ExitInvoke();
        return 0;
    }
    if (!m_nAquired) {
        // The variables interface is fetched anew with each subscription, and the old reference is
        // released first so that it is not leaked.
        if (m_pVariables) m_pVariables->Release();
        m_pVariables = nullptr;
        if (m_pIRegistry && (FAILED(m_pIRegistry->GetZentarVariables(&m_pVariables)) || !m_pVariables))
            m_pVariables = nullptr;
        _AquirePublishers(m_pTable);
    }
    // Only the send row is tested here; a receive row that cannot be read is passed over by
    // Refresh itself. The packed word views have no receive row and give -1 for it.
    const bool held = static_cast<size_t>(m_sendRow) < m_apDataPublishers.size() && m_apDataPublishers[m_sendRow];
    if (m_pList && m_pRoot && held) Refresh();
    _ExitInvoke();
    return 1;
}

void ModuleWordsView::Refresh() {
    for (int d = 0; d < 2; ++d) {
        TqlVariant v;
        // A failed read leaves this direction's rows as they were, and the other direction is
        // still tried.
        if (!_Read(static_cast<unsigned>(d == 0 ? m_sendRow : m_receiveRow), v, ATTR_cvxValue)) continue;
        CByteArray bytes;
        // The raw data may come in either of two array forms. With any other type bytes stays
        // empty, and ApplyBytes stops at the first record without changing a row.
        if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) bytes = *v.pTqlBytes;
        else if (v.vt == (VT_ARRAY | VT_UI1)) bytes = v.parray;
        for (TqlNode<>* row : ApplyBytes(bytes, m_lookup[d], HighByteFirst(), SwapHalves())) Redraw(row);
    }
}

HRESULT ModuleWordsView::OnAttributeChange(AttributeIdEnum, ULONG) {
    // When Posted takes the change, the constructor's callback runs Invoke later on the GUI
    // thread; otherwise Invoke runs here at once.
    if (!m_post.Posted(0)) Invoke();
    return S_OK;
}

void ModuleWordsView::SetOnline(BOOL online) {
    // Asking for online while the view is not Ready is treated like going offline: publishers
    // still held are released.
    if (online && Ready()) {
        if (!m_nAquired) Invoke();
    } else {
        ReleaseAndWait();
    }
}

void ModuleWordsView::SwitchOnline(BOOL online, ITreeList* list) {
    if (online) {
        // Subscribing first means that the publishers are already requested when SetListControl
        // builds the rows and fills them. Going offline reverses the order, so no refresh can draw
        // into the list while the subscription is being wound down.
        SetOnline(TRUE);
        SetListControl(list);
    } else {
        SetListControl(nullptr);
        SetOnline(FALSE);
    }
}

void ModuleWordsView::SetListControl(ITreeList* list) {
    // Setting the same list again rebuilds nothing. After a change of the map, the list has to be
    // set to null and then set again for new rows to appear.
    if (list == m_pList) return;
    if (m_pList) m_pList->RemoveAllData();
    m_pList = list;
    // With a null list the old tree and records stay in memory, reachable through Root and
    // Records, until the next list is set or the view is destroyed.
    if (!list) return;
    DeleteRows();
    // Needed before BuildRows, which resolves the variables' user names while it makes the row
    // texts.
    if (!m_pVariables && m_pIRegistry && (FAILED(m_pIRegistry->GetZentarVariables(&m_pVariables)) || !m_pVariables))
        m_pVariables = nullptr;
    BuildRows();
    // Runs before LoadTree so that values already available are in the rows when the list loads
    // them.
    Invoke();
    SetColumns(*list);
    if (m_pRoot) list->LoadTree(*m_pRoot);
}

// ---- Profibus ----

PbConnectionCalcObject::PbConnectionCalcObject() : ModuleWordsView(kPbTable, 6, 5) {
    m_strClassName = "PbConnectionCalcObject";
}

void PbConnectionCalcObject::BuildRows() {
    if (m_pMap) BuildRoots("Master Send Data", m_pMap->GetSendList(), "Master Receive Data", m_pMap->GetReceiveList(),
                           "Module #%d");
}

// ---- EtherNet/IP ----

EthernetConnectionCalcObject::EthernetConnectionCalcObject() : ModuleWordsView(kEthernetTable, 5, 6) {
    m_strClassName = "EthernetConnectionCalcObject";
}

// The two swaps cancel out: module swap 1 with the display option set gives false, and either one
// alone gives true. A module value other than 1 counts as no swap, and moduleSwap starts at 0 so
// that without a value read the display option alone decides.
bool EthernetConnectionCalcObject::SwapHalves() {
    unsigned short moduleSwap = 0;
    _Read(7, moduleSwap, ATTR_cvxValue);
    return (moduleSwap == 1) != (m_nDisplaySwap != 0);
}

void EthernetConnectionCalcObject::BuildRows() {
    if (m_pMap)
        BuildRoots("Produced", m_pMap->GetProducedList(), "Consumed", m_pMap->GetConsumedList(), "Block #%d");
}

// ---- option comms modules ----

CommModuleConnectionCalcObject::CommModuleConnectionCalcObject() : ModuleWordsView(m_table, 6, 5) {
    m_strClassName = "CommModuleConnectionCalcObject";
    // The zeroed first row would count as row 0; the end marker makes the table empty until
    // SetConfigurationManager fills it.
    m_table[0].index = -1;
}

// Call this before the view goes online: Invoke reads the table only when it holds no publishers,
// so a change of slot does not move subscriptions already taken. The registry must be set by then
// too, as its vector mode selects the drive database; without a registry the closed-loop vector
// database is not chosen.
void CommModuleConnectionCalcObject::SetConfigurationManager(ZentarRkCommsModuleConfigurationManager* manager,
                                                             RegistryIdType slotObject) {
    m_pManager = manager;
    m_slot = slotObject;
    m_database.SetToClosedLoopVectorDB(m_pIRegistry && m_pIRegistry->IsVectorMode() == S_OK);
    const RegistryIdType s = slotObject;
    const RegistryIdType dataBlock0 = ZentarRkCommsModuleConfigurationManager::kDataBlockInstance;
    auto row = [](int index, RegistryIdType a, RegistryIdType b, RegistryIdType c, RegistryIdType d) {
        return CalcPublisherItem{index, 1, 1, 27, 32000, 0x04, {a, b, c, d, 0}};
    };
    m_table[0] = row(1, s, kBaudRate, 0, 0);
    m_table[1] = row(2, s, kStatus, kOperatingStatus, 0);
    m_table[2] = row(3, s, kStatus, kMappingErrorStatus, 0);
    // Row numbers, not places in m_table, are what the constructor's 6 and 5 refer to: row 5 is
    // the receive data from the second instance, row 6 the send data from the first. Number 4 is
    // left out.
    m_table[3] = row(5, s, kDataBlock, static_cast<RegistryIdType>(dataBlock0 + 1), kRawData);
    m_table[4] = row(6, s, kDataBlock, dataBlock0, kRawData);
    m_table[5] = CalcPublisherItem{-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}};
    SetTable(m_table);
}

std::string CommModuleConnectionCalcObject::DriveWordText(const ModuleWord& word, int number, bool wide) const {
    // In a block of drive words the handle is a row of the drive database, not a variable. Menu 6,
    // parameter 4 reads "[6.04]", and a null name leaves the text after the bracket empty.
    const auto row = static_cast<unsigned>(word.handle);
    const char* name = m_database.GetName(row);
    char text[300];
    if (wide)
        std::snprintf(text, sizeof text, "Word %d-%d - [%d.%2.2d] %s", number, number + 1, m_database.GetMenu(row),
                      m_database.GetParm(row), name ? name : "");
    else
        std::snprintf(text, sizeof text, "Word %d - [%d.%2.2d] %s", number, m_database.GetMenu(row),
                      m_database.GetParm(row), name ? name : "");
    return text;
}

void CommModuleConnectionCalcObject::BuildRows() {
    if (!m_pManager || !Ready()) return;
    const auto name = [this](int handle) { return UserAddress(handle); };
    TqlNode<>* previous = nullptr;
    int direction = 0;
    for (const auto* d : {&m_pManager->Send(), &m_pManager->Receive()}) {
        TqlNode<>* root = NewRow(direction == 0 ? "Master Send Data" : "Master Receive Data", "", "");
        ShowOpen(root);
        int number = 0, position = 0;
        for (const tagModuleBlock& block : d->blocks) {
            // If a block of 4 words is followed by one that continues the numbering, that one
            // starts at Word 4; otherwise it starts again at Word 0. This affects the labels only,
            // as the records of both blocks take their bytes one after the other.
            if (!block.continueNumbering) number = 0;
            char caption[32];
            std::snprintf(caption, sizeof caption, "Block #%d", position);
            // position counts captioned blocks too, so an uncaptioned second block is "Block #1"
            // whatever the first is called.
            TqlNode<>* blockRow = NewRow(block.caption.empty() ? caption : block.caption, "", "");
            ShowOpen(blockRow);
            const int content = block.contentType;
            // Chooses the label by content type: 0 names the variable, 1 the drive parameter, and
            // others show just the position in the block, which ignores continued numbering. It is
            // asked only for 16-bit and 32-bit words; AddWordRows labels bit-encoded and empty
            // words itself.
            const WordText text = [this, content, &name](const ModuleWord& w, int n, int at, bool wide) {
                if (content == 0) return VariableWordText(name, w, n, wide);
                if (content == 1) return DriveWordText(w, n, wide);
                char buffer[32];
                if (wide) {
                    std::snprintf(buffer, sizeof buffer, "Word %d-%d", at, at + 1);
                } else {
                    std::snprintf(buffer, sizeof buffer, "Word %d", at);
                }
                return std::string(buffer);
            };
            AddWordRows(blockRow, block, number, m_lookup[direction], text, name);
            // Words() counts both halves of a 32-bit word, so a following block continues after
            // the second half.
            number += block.Words();
            ++position;
            root->AddChild(blockRow);
        }
        if (previous) previous->InsertAfter(root);
        else m_pRoot = root;
        previous = root;
        ++direction;
    }
}

// ---- packed control and status words ----

PackedWordsConnectionCalcObject::PackedWordsConnectionCalcObject(const CalcPublisherItem* table, int kind,
                                                                 const char* root)
    : ModuleWordsView(table, 0, -1), m_kind(kind), m_root(root) {}

void PackedWordsConnectionCalcObject::SetColumns(ITreeList& list) {
    // The Binary column twice its heading's width: at once it cuts the heading.
    list.SetColumns({"Parameter", "Binary", "Hex", "Dec"}, {4.0f, 2.0f, 4.0f, 4.0f});
}

void PackedWordsConnectionCalcObject::BuildRows() {
    if (!m_pPack) return;
    m_pRoot = NewWordRow(m_root, "", "", "");
    ShowOpen(m_pRoot);
    char text[300];
    for (const tagModuleBlock& block : m_pPack->Words(m_kind)) {
        for (int k = 1; k <= block.Words(); ++k) {
            const ModuleWord& w = block.words[k];
            // Other word types get neither row nor record, although k still counts them in the
            // word's number.
            if (w.type != kModWordBits) continue;
            std::snprintf(text, sizeof text, "Word %d", k - 1);
            TqlNode<>* row = NewWordRow(text, "", "0x0000", "0");
            ShowOpen(row);  // the bits are what the view is for
            for (int b = 0; b < 16; ++b) {
                if (w.bits[b].handle)
                    std::snprintf(text, sizeof text, "Bit %d - %s", b, UserAddress(w.bits[b].handle).c_str());
                else
                    std::snprintf(text, sizeof text, "Bit %d - NA", b);
                row->AddChild(NewWordRow(text, "0", "", ""));
            }
            Lookup record;
            record.row = row;
            // Refresh uses the record's place in this vector as the publisher's row number, so
            // records must be appended in the order of the table's rows.
            m_lookup[0].push_back(record);
            m_pRoot->AddChild(row);
        }
    }
}

// Reads one 16-bit value per record rather than one byte array per direction, so the base class's
// byte order and half swap play no part.
void PackedWordsConnectionCalcObject::Refresh() {
    for (size_t i = 0; i < m_lookup[0].size(); ++i) {
        Lookup& record = m_lookup[0][i];
        if (!record.row) continue;
        if (record.bits != 16) {
            record.row->ElementAt(2).SetValue(std::string("Invalid"));
            continue;
        }
        unsigned short value = 0;
        // A word without a publisher or a readable value keeps its present texts, and the loop
        // goes on with the next word.
        if (i >= m_apDataPublishers.size() || !m_apDataPublishers[i] || !_Read(static_cast<unsigned>(i), value, ATTR_cvxValue))
            continue;
        char hex[16], dec[16];
        std::snprintf(hex, sizeof hex, "0x%4.4X", static_cast<unsigned>(value));
        std::snprintf(dec, sizeof dec, "%d", static_cast<int>(value));
        record.row->ElementAt(2).SetValue(std::string(hex));
        record.row->ElementAt(3).SetValue(std::string(dec));
        int b = 0;
        // The children were added from bit 0 upwards, so the child's place is its bit number:
        // 0x0005 puts "1" at bits 0 and 2 and "0" at the rest.
        for (TqlNode<>* bit = record.row->GetChild(); bit && b < 16; bit = bit->GetNext(), ++b)
            bit->ElementAt(1).SetValue(std::string((value >> b) & 1 ? "1" : "0"));
        if (value != record.last) {
            record.last = value;
            Redraw(record.row);
            // The bit rows are nodes of their own and are redrawn one by one along with the word's
            // row.
            for (TqlNode<>* bit = record.row->GetChild(); bit; bit = bit->GetNext()) Redraw(bit);
        }
    }
}

// The table and the kind must belong together: the table supplies the values, the kind picks the
// packer's word list that supplies the rows and bit names.
ControlWordConnectionCalcObject::ControlWordConnectionCalcObject()
    : PackedWordsConnectionCalcObject(kControlWordTable, KorBitPack::kControlWords, "Packed Bits Control Words") {
    m_strClassName = "ControlWordConnectionCalcObject";
}

StatusWordConnectionCalcObject::StatusWordConnectionCalcObject()
    : PackedWordsConnectionCalcObject(kStatusWordTable, KorBitPack::kStatusWords, "Packed Bits Status Words") {
    m_strClassName = "StatusWordConnectionCalcObject";
}
