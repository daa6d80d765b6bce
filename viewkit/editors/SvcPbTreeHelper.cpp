// The tree's nodes and labels and the assignment rules.
#include "viewkit/editors/SvcPbTreeHelper.h"

#include "corelib/CLibraDB.h"
#include "corelib/COleException.h"
#include "corelib/IKor3Variables.h"
#include "viewkit/INotification.h"
#include "viewkit/VariantAs.h"
#include "viewkit/editors/CoSvcPbCtrl.h"
#include "viewkit/editors/SvcPbTreeDropTarget.h"

#include <cstdio>
#include <random>

namespace {

// Only the numbers go through the 48-byte buffer; the text is appended afterwards, so a long name
// is not cut and a percent sign in it is harmless. A format with one %d ignores b. "Word %d-%d  "
// with 3, 4 and "Speed" gives "Word 3-4  Speed".
std::string Printf(const char* format, int a, int b, const std::string& text) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf + text;
}

QTreeWidgetItem* NewNode(const std::string& label, uint32_t item) {
    auto* n = new QTreeWidgetItem(QStringList(QString::fromLatin1(label.c_str())));
    n->setData(0, Qt::UserRole, static_cast<uint>(item));
    return n;
}

}  // namespace

SvcPbTreeHelper::SvcPbTreeHelper(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    std::random_device rd;
    // Setting the lowest bit keeps the token from being 0, the value the field starts with.
    m_token = (static_cast<uint64_t>(rd()) << 32) | rd() | 1;
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* n) { OnItemExpanded(n, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* n) { OnItemExpanded(n, false); });
}

// Detaching here clears the nodes and removes the filter while the viewport still exists; the base
// destructor runs later.
SvcPbTreeHelper::~SvcPbTreeHelper() { Detach(); }

void SvcPbTreeHelper::Attach(CoSvcPbCtrl* owner, ModuleList* list, IKor3Variables* variables, int context) {
    m_owner = owner;
    m_list = list;
    m_variables = variables;
    m_context = context;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Attaching again without a Detach keeps the filter already installed, so each drag event is
    // handled once.
    if (!m_dropTarget) {
        m_dropTarget = std::make_unique<SvcPbTreeDropTarget>(*this);
        viewport()->installEventFilter(m_dropTarget.get());
        viewport()->setAcceptDrops(true);
        setAcceptDrops(true);
    }
    Rebuild();
}

void SvcPbTreeHelper::Detach() {
    // The flag makes OnItemExpanded ignore signals raised while nodes go away, so the expansion
    // states kept in the list survive.
    m_rebuilding = true;
    clear();
    m_rebuilding = false;
    if (m_dropTarget) {
        viewport()->removeEventFilter(m_dropTarget.get());
        viewport()->setAcceptDrops(false);
        setAcceptDrops(false);
        m_dropTarget.reset();
    }
    m_owner = nullptr;
    m_list = nullptr;
    m_variables = nullptr;
    m_current = kPbNoItem;
}

// Only stores the two values. The nodes still describe the previous list until Rebuild runs.
void SvcPbTreeHelper::SetList(ModuleList* list, int direction) {
    m_list = list;
    m_direction = direction;
}

tagModuleBlock& SvcPbTreeHelper::ModuleAt(int index) const {
    if (!m_list || index < 0 || index >= static_cast<int>(m_list->size())) throw CInvalidArgException();
    return (*m_list)[static_cast<size_t>(index)];
}

// A module node must have neither word nor bit: a block with no word but bit 5 is refused. Words
// count from 1 to Words(), and the word's type is not looked at, so bit 3 of a 16-bit word passes
// here and is left to FitsAt.
bool SvcPbTreeHelper::ValidItem(uint32_t item) const {
    const int m = PbModuleOf(item), w = PbWordOf(item), b = PbBitOf(item);
    if (!m_list || m == kPbNone || m >= static_cast<int>(m_list->size())) return false;
    if (w == kPbNone) return b == kPbNone;
    const tagModuleBlock& block = (*m_list)[static_cast<size_t>(m)];
    return w >= 1 && w <= block.Words() && (b == kPbNone || b < 16);
}

// Empty space in the tree gives a null node and so kPbNoItem, which ItemAt relies on.
uint32_t SvcPbTreeHelper::ItemData(const QTreeWidgetItem* node) {
    return node ? node->data(0, Qt::UserRole).toUInt() : kPbNoItem;
}

QTreeWidgetItem* SvcPbTreeHelper::NodeOf(uint32_t item) const {
    for (QTreeWidgetItemIterator it(const_cast<SvcPbTreeHelper*>(this)); *it; ++it)
        if (ItemData(*it) == item) return *it;
    return nullptr;
}

uint32_t SvcPbTreeHelper::ItemAt(QPoint point) const { return ItemData(itemAt(point)); }

// A missing proxy, handle 0, a failed read and a value that is not a string all give an empty
// name, so the node shows just its word or bit number.
std::string SvcPbTreeHelper::HandleName(int handle) const {
    TqlVariant v;
    if (!m_variables || !handle || FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_cvxUserAddr, v))) return {};
    return v.vt == VT_BSTR ? v.bstrVal : std::string();
}

std::string SvcPbTreeHelper::EntryName(const ModuleWord& word) const {
    return word.caption.empty() ? HandleName(word.handle) : word.caption;
}

void SvcPbTreeHelper::Rebuild() {
    m_rebuilding = true;
    clear();
    setRootIsDecorated(true);
    if (m_list) {
        // The number shown to the user, separate from the word index in the item data. With four
        // 16-bit words in the first block (Word 0 to Word 3), a second block with
        // continueNumbering starts at Word 4, otherwise at Word 0 again.
        int counter = 0;
        for (int i = 0; i < static_cast<int>(m_list->size()); ++i) {
            tagModuleBlock& m = (*m_list)[static_cast<size_t>(i)];
            if (!m.continueNumbering) counter = 0;
            QTreeWidgetItem* moduleNode = nullptr;
            if (!m.noModuleNode) {
                std::string label = m.caption;
                if (label.empty()) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "%s #%d", m_prefix.c_str(), i);
                    label = buf;
                }
                moduleNode = NewNode(label, PbItem(i, kPbNone, kPbNone));
                addTopLevelItem(moduleNode);
            }
            // Without a module node the words become top-level nodes, but their item data still
            // names the block. The node must be in the tree before setExpanded can have an effect.
            auto add = [&](QTreeWidgetItem* n) {
                if (moduleNode) moduleNode->addChild(n);
                else addTopLevelItem(n);
                return n;
            };
            // Index 0 is skipped, as in ValidItem, and the second bound stops before the last
            // array entry whatever Words() reports.
            for (int j = 1; j <= m.Words() && j < tagModuleBlock::kEntries - 1; ++j) {
                const ModuleWord& w = m.words[static_cast<size_t>(j)];
                const uint32_t wordItem = PbItem(i, j, kPbNone);
                switch (w.type) {
                    case kModWordEmpty: add(NewNode(Printf("Word %d", counter, 0, {}), wordItem)); ++counter; break;
                    case kModWordBits: {
                        QTreeWidgetItem* n = add(NewNode(Printf("Word %d  Bit Encoded", counter, 0, {}), wordItem));
                        for (int k = 0; k < 16; ++k) {
                            const int handle = w.bits[static_cast<size_t>(k)].handle;
                            std::string label = handle ? Printf("Bit %d  ", k, 0, HandleName(handle)) : Printf("Bit %d", k, 0, {});
                            n->addChild(NewNode(label, PbItem(i, j, k)));
                        }
                        // This raises itemExpanded. Without m_rebuilding the handler would mark
                        // the module as open, and the test after the loop would then open a module
                        // the user had closed.
                        if (w.expanded == 1) n->setExpanded(true);
                        ++counter;
                        break;
                    }
                    case kModWord16: add(NewNode(Printf("Word %d  ", counter, 0, EntryName(w)), wordItem)); ++counter; break;
                    // Both halves share this one node, which carries the first half's item data.
                    // At counter 2 it reads "Word 2-3"; the second half adds no node but still
                    // counts, so the next word is 4.
                    case kModWord32First:
                        add(NewNode(Printf("Word %d-%d  ", counter, counter + 1, EntryName(w)), wordItem));
                        ++counter;
                        break;
                    case kModWord32Second: ++counter; break;
                    default: break;
                }
            }
            if (moduleNode && m.expanded == 1) moduleNode->setExpanded(true);
        }
    }
    // The node behind the current item has just been deleted.
    m_current = kPbNoItem;
    m_rebuilding = false;
}

void SvcPbTreeHelper::OnItemExpanded(QTreeWidgetItem* node, bool expanded) {
    if (m_rebuilding || !m_list) return;
    const uint32_t item = ItemData(node);
    if (!ValidItem(item)) return;
    tagModuleBlock& m = ModuleAt(PbModuleOf(item));
    if (PbWordOf(item) == kPbNone) {
        m.expanded = expanded ? 1 : 0;
        return;
    }
    ModuleWord& w = m.words[static_cast<size_t>(PbWordOf(item))];
    w.expanded = expanded ? 1 : 0;
    // Both opening and closing a word record its module as open.
    m.expanded = 1;
}

// ---- assignment rules ----

BOOL SvcPbTreeHelper::IsHandleAllowed(int handle) const {
    if (!m_variables) return FALSE;
    TqlVariant t, a;
    if (FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, t))) return FALSE;
    const int type = VariantAs<int>(t).value_or(-1);
    int access = -1;
    // Data access matters only for direction 1. For other directions it stays -1 and the rule is
    // asked with direction 0.
    if (m_direction == 1) {
        if (FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_DataAccess, a))) return FALSE;
        access = VariantAs<int>(a).value_or(-1);
    }
    return module_rules::TakesVariable(m_direction == 1 ? 1 : 0, type, access) ? TRUE : FALSE;
}

// CanPut accepts just 1, 16 and 32 bits, so the 0 given for an unreadable type ends in a refusal
// there.
int SvcPbTreeHelper::HandleBits(int handle) const {
    TqlVariant t;
    if (!m_variables || !handle || FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, t))) return 0;
    return module_rules::BitsOfType(VariantAs<int>(t).value_or(-1));
}

// A fresh table is built on each call, so a row number is read against the page's mode at that
// moment. No owner or no notification counts as not being in vector mode.
std::unique_ptr<CLibraDB> SvcPbTreeHelper::MenuDB() const {
    INotification* n = m_owner ? m_owner->PageNotification() : nullptr;
    const bool vector = n && n->IsVectorMode();
    return std::make_unique<CLibraDB>(vector ? FALSE : TRUE);
}

int SvcPbTreeHelper::MenuParmBits(int row) const {
    if (row < 0) return 0;
    std::unique_ptr<CLibraDB> db = MenuDB();
    if (static_cast<unsigned>(row) >= db->GetTotalCount()) return 0;
    // Any size other than 32 bits takes a whole 16-bit word, so a menu parameter never lands on a
    // single bit.
    return db->GetBitSize(static_cast<unsigned>(row)) == 32 ? 32 : 16;
}

// Looks only at the handles, not at the word's type. With bits 0 and 1 assigned the result is 2;
// with all 16 assigned, or a word outside the array, it is kPbNone.
int SvcPbTreeHelper::FirstFreeBit(const tagModuleBlock& module, int word) {
    if (word < 0 || word >= tagModuleBlock::kEntries) return kPbNone;
    const ModuleWord& w = module.words[static_cast<size_t>(word)];
    for (int k = 0; k < 16; ++k)
        if (!w.bits[static_cast<size_t>(k)].handle) return k;
    return kPbNone;
}

bool SvcPbTreeHelper::FitsAt(const tagModuleBlock& m, int word, int bit, int size) const {
    if (word < 1 || word > m.Words()) return false;
    const int type = m.TypeAt(word);
    switch (size) {
        case 1:
            if (type == kModWordEmpty) return true;
            if (type != kModWordBits) return false;
            // A word node names no bit, so one free bit anywhere in the word is enough; PutItem
            // picks the same one.
            if (bit == kPbNone) return FirstFreeBit(m, word) != kPbNone;
            return bit >= 0 && bit < 16 && !m.words[static_cast<size_t>(word)].bits[static_cast<size_t>(bit)].handle;
        case 16: return type == kModWordEmpty;
        case 32:
            // A 32-bit item needs an empty neighbour on either side within the block. With four
            // words, word 4 fits if word 3 is empty too, and word 1 never looks back to index 0.
            return type == kModWordEmpty &&
                   ((word > 1 && m.TypeAt(word - 1) == kModWordEmpty) || (word < m.Words() && m.TypeAt(word + 1) == kModWordEmpty));
        default: return false;
    }
}

// The results are valid only when this returns true, since word and bit are already written before
// the last test can fail.
bool SvcPbTreeHelper::PlaceFor(uint32_t item, int size, int& word, int& bit) const {
    const int mi = PbModuleOf(item);
    if (!ValidItem(item)) return false;
    const tagModuleBlock& m = ModuleAt(mi);
    if (m.locked) return false;
    word = PbWordOf(item);
    bit = PbBitOf(item);
    if (word == kPbNone) {  // a block node: the search finds the word
        const int place = FindPlace(mi, size);
        if (place == 0xFFFF || place == 0) return false;
        // The high byte is the word: 0x0302 gives word 3. The bit is dropped because FitsAt and
        // PutItem look for the first free one themselves.
        word = place >> 8;
        bit = kPbNone;
    }
    return FitsAt(m, word, bit, size);
}

// The single gate for both kinds of assignment: parameters ask with content type 0, menu
// parameters with 1, and a block takes just its own kind. ValidItem comes first so that a bad
// index gives false and not the exception of ModuleAt.
bool SvcPbTreeHelper::CanPut(uint32_t item, int size, int contentType, int& word, int& bit) const {
    if (!ValidItem(item)) return false;
    const tagModuleBlock& m = ModuleAt(PbModuleOf(item));
    if (m.contentType != contentType || m.locked) return false;
    return (size == 1 || size == 16 || size == 32) && PlaceFor(item, size, word, bit);
}

// A module node is refused here, whereas AssignHandle accepts one and has PlaceFor search for a
// word.
BOOL SvcPbTreeHelper::CanAssignHandle(int handle, uint32_t item) const {
    if (PbWordOf(item) == kPbNone || !IsHandleAllowed(handle)) return FALSE;
    int word = 0, bit = 0;
    return CanPut(item, HandleBits(handle), 0, word, bit) ? TRUE : FALSE;
}

BOOL SvcPbTreeHelper::CanAssignMenuParm(int row, uint32_t item) const {
    if (PbWordOf(item) == kPbNone) return FALSE;
    int word = 0, bit = 0;
    return CanPut(item, MenuParmBits(row), 1, word, bit) ? TRUE : FALSE;
}

// Tests nothing itself. The word, bit and size must come from a successful CanPut on the unchanged
// block, otherwise entries in use are overwritten or the bit index is out of range.
void SvcPbTreeHelper::PutItem(tagModuleBlock& m, int word, int bit, int size, int handle, const std::string& caption) {
    ModuleWord& w = m.words[static_cast<size_t>(word)];
    if (size == 1) {
        if (w.type == kModWordEmpty) w.type = kModWordBits;
        const int k = bit == kPbNone ? FirstFreeBit(m, word) : bit;
        w.bits[static_cast<size_t>(k)].handle = handle;
        return;
    }
    if (size == 16) {
        w.type = kModWord16;
        w.handle = handle;
        w.caption = caption;
        return;
    }
    // The following word is preferred as the second half. With words 2 and 3 empty and 4 taken, a
    // drop on word 3 starts the pair at 2. Both halves get the same handle and caption.
    const bool afterFree = word < m.Words() && m.TypeAt(word + 1) == kModWordEmpty;
    const int first = afterFree ? word : word - 1;
    for (int k : {0, 1}) {
        ModuleWord& x = m.words[static_cast<size_t>(first + k)];
        x.type = k == 0 ? kModWord32First : kModWord32Second;
        x.handle = handle;
        x.caption = caption;
    }
}

BOOL SvcPbTreeHelper::AssignHandle(uint32_t item, int handle) {
    if (PbModuleOf(item) == kPbNone) return FALSE;
    ModuleAt(PbModuleOf(item));  // an index outside the list raises
    if (!IsHandleAllowed(handle)) return FALSE;
    const int size = HandleBits(handle);
    int word = 0, bit = 0;
    if (!CanPut(item, size, 0, word, bit)) return FALSE;
    // The empty caption makes EntryName read the user address at each rebuild, so the label
    // follows the variable.
    PutItem(ModuleAt(PbModuleOf(item)), word, bit, size, handle, {});
    // Every node is deleted and made again, so node pointers held by a caller are dead after this;
    // item data remains usable.
    Rebuild();
    return TRUE;
}

BOOL SvcPbTreeHelper::AssignMenuParm(uint32_t item, int row) {
    if (PbModuleOf(item) == kPbNone) return FALSE;
    ModuleAt(PbModuleOf(item));
    const int size = MenuParmBits(row);
    int word = 0, bit = 0;
    if (!CanPut(item, size, 1, word, bit)) return FALSE;
    std::unique_ptr<CLibraDB> db = MenuDB();
    const unsigned r = static_cast<unsigned>(row);
    const char* name = db->GetName(r);
    // Menu 3, parameter 7 named "Speed" becomes "#3.07 - Speed"; a null name leaves the part after
    // the dash empty.
    std::string label = Printf("#%d.%2.2d - ", db->GetMenu(r), db->GetParm(r), name ? name : "");
    // The row is stored in the handle field, and the caption supplies the label, so EntryName does
    // not look the row up as a variable. No bit is passed because the size is 16 or 32 here.
    PutItem(ModuleAt(PbModuleOf(item)), word, kPbNone, size, row, label);
    Rebuild();
    return TRUE;
}

// Changes the list only. Unlike the assignments it does not rebuild, so the old label stays until
// Rebuild is called. A module index outside the list raises.
BOOL SvcPbTreeHelper::ClearItem(uint32_t item) {
    if (PbModuleOf(item) == kPbNone || PbWordOf(item) == kPbNone) return FALSE;
    tagModuleBlock& m = ModuleAt(PbModuleOf(item));
    const int j = PbWordOf(item), k = PbBitOf(item);
    if (m.locked || j < 1 || j > m.Words()) return FALSE;
    ModuleWord& w = m.words[static_cast<size_t>(j)];
    switch (w.type) {
        case kModWordBits:
            // A bit-encoded word is cleared one bit at a time; its word node is refused.
            if (k == kPbNone || k >= 16) return FALSE;
            w.bits[static_cast<size_t>(k)].value = 0;
            w.bits[static_cast<size_t>(k)].handle = 0;
            // Once the last bit is gone the whole word is cleared, not left as a bit word without
            // bits.
            if (!w.AnyBitInUse()) w.Clear();
            return TRUE;
        case kModWord16: w.Clear(); return TRUE;
        case kModWord32First:
        case kModWord32Second: {
            // Both words of the item; a neighbour that is not its other half stays.
            const int other = w.type == kModWord32First ? j + 1 : j - 1;
            // Clearing a second half at word 5 looks at word 4 and clears it only if it is a first
            // half. The types are read before w is cleared, since the choice depends on them.
            const int otherType = w.type == kModWord32First ? kModWord32Second : kModWord32First;
            if (m.TypeAt(other) == otherType) m.words[static_cast<size_t>(other)].Clear();
            w.Clear();
            return TRUE;
        }
        default: return FALSE;
    }
}

// Does nothing once detached. The assign and clear methods above do not call it themselves.
void SvcPbTreeHelper::NotifyOwner() {
    if (m_owner) m_owner->NotifyParent();
}
