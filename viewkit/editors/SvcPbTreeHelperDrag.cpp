// The tree's drags: its nodes as a drag source, the drag-over tests and
// drops of parameters, menu parameters and its own nodes, the moves by the
// rules table, the placement search and the hover expansion.
#include "viewkit/editors/SvcPbTreeHelper.h"
#include "platform/eventloop.h"

#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/editors/CoSvcPbCtrl.h"
#include "viewkit/editors/ModuleMoveRules.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include <ctime>
#include <utility>

namespace {

// The tree that made a node drag: its item data means something only there.
constexpr const char* kPbTreeToken = "application/x-caldris-pb-tree";

// Hexadecimal text, so 255 gives "ff". MakeDragData writes it and DragValue compares it byte for
// byte, so both must use this one form.
QByteArray TokenText(uint64_t token) { return QByteArray::number(static_cast<qulonglong>(token), 16); }

// Entries 0 and wordCount + 1 keep their boundary; inside, no boundary and
// every 32-bit item whole (a first word followed by its second, same handle).
bool WellFormed(const tagModuleBlock& m, const tagModuleBlock& before) {
    const int n = m.Words();
    // An exchange that reaches past the first or last word swaps a boundary entry with a word. The
    // changed type at entry 0 or n + 1 shows it here.
    if (m.TypeAt(0) != before.TypeAt(0) || m.TypeAt(n + 1) != before.TypeAt(n + 1)) return false;
    for (int j = 1; j <= n; ++j) {
        const ModuleWord& w = m.words[static_cast<size_t>(j)];
        if (w.type < kModWordEmpty || w.type > kModWord32Second || w.type == kModWordBoundary) return false;
        // The handles must match too, so the halves of two different 32-bit items that end up side
        // by side do not count as one.
        if (w.type == kModWord32First &&
            (j == n || m.words[static_cast<size_t>(j + 1)].type != kModWord32Second || m.words[static_cast<size_t>(j + 1)].handle != w.handle))
            return false;
        // The counterpart of the test above: it finds a second half whose first half has moved
        // away.
        if (w.type == kModWord32Second && m.TypeAt(j - 1) != kModWord32First) return false;
    }
    return true;
}

}  // namespace

// Packs the item number together with the document's mark and this tree's token. DragValue asks
// for both before it gives the number back, since an item number is only a position in this tree's
// blocks.
std::unique_ptr<QMimeData> SvcPbTreeHelper::MakeDragData(uint32_t item) const {
    auto data = std::make_unique<QMimeData>();
    SvcSetDragValue(*data, kSvcFormatPbDrag, item);
    SvcMarkDragDocument(*data, m_owner ? m_owner->Document() : nullptr);
    data->setData(kPbTreeToken, TokenText(m_token));
    return data;
}

void SvcPbTreeHelper::mousePressEvent(QMouseEvent* event) {
    QTreeWidgetItem* node = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    // A left press beside the nodes clears the current item; other buttons leave it as it is.
    if (event->button() == Qt::LeftButton && !node) m_current = kPbNoItem;
    if (node) {
        setCurrentItem(node);
        m_current = ItemData(node);
        // Kept in a local because a drop handled while the drag runs may change m_current or
        // remove the node, and the owner is told of the node that was pressed.
        const uint32_t item = m_current;
        // The drag's data goes to the drag only, never to the clipboard.
        std::unique_ptr<QMimeData> data = MakeDragData(item);
        if (m_dragRunner) {
            m_dragRunner(std::move(data));
        } else {
            auto* drag = new QDrag(this);
            // The QDrag takes ownership of the data, hence the release().
            drag->setMimeData(data.release());
            plat::EnteringEventLoop("a drag");
            // Returns only when the drag has ended, so a drop on this same tree runs OnDrop inside
            // this call.
            drag->exec(Qt::CopyAction | Qt::MoveAction);
        }
        if (m_owner) m_owner->LeftClickNotify(item);
        // The drop may have rebuilt the tree: the press goes on only on a node that is still there.
        if (!itemAt(event->position().toPoint())) return;
    }
    QTreeWidget::mousePressEvent(event);
}

// Gives a dragged number only when the drag comes from the owner's document. A node drag must also
// carry this tree's token, so a second tree on the same document refuses it.
std::optional<uint32_t> SvcPbTreeHelper::DragValue(const QMimeData* data, const char* format) const {
    if (!data || !m_owner || !SvcIsDragOfDocument(*data, m_owner->Document())) return std::nullopt;
    if (std::string(format) == kSvcFormatPbDrag && data->data(kPbTreeToken) != TokenText(m_token)) return std::nullopt;
    return SvcDragValue(*data, format);
}

bool SvcPbTreeHelper::Offered(const QMimeData* data) const {
    for (const char* f : {kSvcFormatHandle, kSvcFormatMenuParam, kSvcFormatPbDrag})
        if (data && data->hasFormat(f) && DragValue(data, f)) return true;
    return false;
}

// The first format present decides which test runs. When its value is refused, the later formats
// are not tried and m_dropAccepted keeps the false set at the start.
BOOL SvcPbTreeHelper::OnDragOver(const QMimeData* data, QPoint point) {
    m_dropAccepted = false;
    if (!data) return FALSE;
    const uint32_t target = ItemAt(point);
    if (data->hasFormat(kSvcFormatHandle)) {
        if (std::optional<uint32_t> h = DragValue(data, kSvcFormatHandle)) DragOverHandle(static_cast<int>(*h), target);
    } else if (data->hasFormat(kSvcFormatMenuParam)) {
        if (std::optional<uint32_t> r = DragValue(data, kSvcFormatMenuParam)) DragOverMenuParm(static_cast<int>(*r), target);
    } else if (data->hasFormat(kSvcFormatPbDrag)) {
        if (std::optional<uint32_t> s = DragValue(data, kSvcFormatPbDrag)) DragOverMove(*s, target);
    }
    // Runs for a refused target as well, so a closed block can open on the way to one of its
    // words.
    HoverTiming(target);
    return m_dropAccepted ? TRUE : FALSE;
}

BOOL SvcPbTreeHelper::DragOverHandle(int handle, uint32_t target) {
    m_dropAccepted = CanAssignHandle(handle, target) == TRUE;
    return m_dropAccepted;
}

BOOL SvcPbTreeHelper::DragOverMenuParm(int row, uint32_t target) {
    m_dropAccepted = CanAssignMenuParm(row, target) == TRUE;
    return m_dropAccepted;
}

BOOL SvcPbTreeHelper::DragOverMove(uint32_t source, uint32_t target) {
    m_dropAccepted = false;
    // Only words and bits can be dragged; a block node has no word part.
    if (!ValidItem(source) || PbWordOf(source) == kPbNone) return FALSE;
    if (target == kPbNoItem) {
        m_dropAccepted = true;  // dropped beside the nodes: the item is removed
        return TRUE;
    }
    if (!ValidItem(target)) return FALSE;
    // A block node accepts when one of its empty words takes the item. A word or bit gets a trial
    // run of the same TryMove that the drop performs, so hover and drop follow the same rules.
    if (PbWordOf(target) == kPbNone) m_dropAccepted = CanMoveIntoModule(PbModuleOf(target), source) == TRUE;
    else m_dropAccepted = TryMove(source, target, false);
    return m_dropAccepted;
}

// Reads and tests the data anew instead of relying on the last drag-over. Here dropped means that
// the value was accepted as this document's, not that a block changed; the owner is notified
// either way.
BOOL SvcPbTreeHelper::OnDrop(const QMimeData* data, QPoint point) {
    if (!data) return FALSE;
    const uint32_t target = ItemAt(point);
    bool dropped = false;
    if (data->hasFormat(kSvcFormatHandle)) {
        if (std::optional<uint32_t> h = DragValue(data, kSvcFormatHandle)) {
            DropHandle(static_cast<int>(*h), target);
            dropped = true;
        }
    } else if (data->hasFormat(kSvcFormatMenuParam)) {
        if (std::optional<uint32_t> r = DragValue(data, kSvcFormatMenuParam)) {
            DropMenuParm(static_cast<int>(*r), target);
            dropped = true;
        }
    } else if (data->hasFormat(kSvcFormatPbDrag)) {
        if (std::optional<uint32_t> s = DragValue(data, kSvcFormatPbDrag)) {
            DropMove(*s, target);
            dropped = true;
        }
    }
    m_dropAccepted = false;
    if (!dropped) return FALSE;
    NotifyOwner();
    return TRUE;
}

void SvcPbTreeHelper::DropHandle(int handle, uint32_t target) {
    // AssignHandle takes the target first, unlike CanAssignHandle, which takes the handle first.
    if (ValidItem(target)) AssignHandle(target, handle);
    m_dropAccepted = false;
}

void SvcPbTreeHelper::DropMenuParm(int row, uint32_t target) {
    if (ValidItem(target)) AssignMenuParm(target, row);
    m_dropAccepted = false;
}

void SvcPbTreeHelper::DropMove(uint32_t source, uint32_t target) {
    if (!ValidItem(source) || PbWordOf(source) == kPbNone || source == target) return;
    if (target == kPbNoItem) {
        ClearItem(source);
        Rebuild();
        return;
    }
    if (!ValidItem(target)) return;
    if (PbWordOf(target) == kPbNone) {
        // On a block node: into the block's first empty word that the move takes.
        const int word = MoveIntoWord(PbModuleOf(target), source);
        m_dropAccepted = word != 0;
        // MoveIntoWord only tried the move, so it is run again here with perform set.
        if (word && TryMove(source, PbItem(PbModuleOf(target), word, kPbNone), true)) Rebuild();
        return;
    }
    TryMove(source, target, true);
    Rebuild();
}

// Moves a word or bit by exchanging it with the target, so the target's old content lands in the
// source's place. The types of both entries and their neighbours select an action from the rules
// table. With perform false the answer is the same but the blocks stay untouched.
bool SvcPbTreeHelper::TryMove(uint32_t source, uint32_t target, bool perform) {
    if (!ValidItem(source) || !ValidItem(target)) return false;
    const int ms = PbModuleOf(source), ws = PbWordOf(source), bs = PbBitOf(source);
    const int mt = PbModuleOf(target), wt = PbWordOf(target), bt = PbBitOf(target);
    if (ws == kPbNone || wt == kPbNone || source == target) return false;
    tagModuleBlock& S = ModuleAt(ms);
    tagModuleBlock& T = ModuleAt(mt);
    // A locked block takes no move, in it or into it.
    if (S.locked || T.locked) return false;
    if (ms != mt && (T.refuseMoveIn || S.contentType != T.contentType)) return false;
    // For a move from word 3 to word 7, a, b, c are the types of entries 2, 3, 4 and d, e, f those
    // of 6, 7, 8.
    const int a = S.TypeAt(ws - 1), b = S.TypeAt(ws), c = S.TypeAt(ws + 1);
    const int d = T.TypeAt(wt - 1), f = T.TypeAt(wt + 1);
    int e = T.TypeAt(wt);
    // A bit-encoded word, or one of its bits, dropped on an empty word moves whole.
    if (b == kModWordBits && bt == kPbNone && e == kModWordEmpty) e = kModWord16;
    const ModuleMoveRules::Cell cell = ModuleMoveRules::Lookup(a, b, c, d, e, f);
    if (!cell.offered) return false;
    int action = cell.action;
    // Bits can be exchanged only when both ends name one; otherwise the whole words change places.
    if (action == ModuleMoveRules::kExchangeBits && (bs == kPbNone || bt == kPbNone)) action = ModuleMoveRules::kExchangeWords;

    // The move runs on copies; the blocks change only when it leaves them well formed.
    tagModuleBlock s2 = S;
    // Within one block src and tgt must be the same copy. With two copies, each would hold only
    // half of the exchange.
    tagModuleBlock t2 = ms == mt ? tagModuleBlock{} : T;
    tagModuleBlock& src = s2;
    tagModuleBlock& tgt = ms == mt ? s2 : t2;
    bool inside = true;
    auto exchange = [&](int x, int y) {
        // The pair actions touch a neighbour of the named word and can run off the array at either
        // end. The flag makes the whole move fail below.
        if (x < 0 || y < 0 || x >= tagModuleBlock::kEntries || y >= tagModuleBlock::kEntries) {
            inside = false;
            return;
        }
        if (&src == &tgt && x == y) return;
        std::swap(src.words[static_cast<size_t>(x)], tgt.words[static_cast<size_t>(y)]);
        // The number belongs to the place, not to the content: after 3 and 7 change places, entry
        // 3 is still numbered 3.
        src.words[static_cast<size_t>(x)].number = x;
        tgt.words[static_cast<size_t>(y)].number = y;
    };
    // With ws = 3 and wt = 7, PairUp exchanges 3 with 7 and 4 with 8, PairDown 3 with 6 and 4 with
    // 7, Before 2 with 6 and 3 with 7, Across 2 with 7 and 3 with 8.
    switch (action) {
        case ModuleMoveRules::kExchangeWords: exchange(ws, wt); break;
        case ModuleMoveRules::kExchangeBits: {
            ModuleBit& x = src.words[static_cast<size_t>(ws)].bits[static_cast<size_t>(bs)];
            ModuleBit& y = tgt.words[static_cast<size_t>(wt)].bits[static_cast<size_t>(bt)];
            std::swap(x, y);
            x.number = bs;
            y.number = bt;
            break;
        }
        case ModuleMoveRules::kExchangePairUp: exchange(ws, wt); exchange(ws + 1, wt + 1); break;
        case ModuleMoveRules::kExchangePairDown: exchange(ws, wt - 1); exchange(ws + 1, wt); break;
        case ModuleMoveRules::kExchangeBefore: exchange(ws - 1, wt - 1); exchange(ws, wt); break;
        case ModuleMoveRules::kExchangeAcross: exchange(ws - 1, wt); exchange(ws, wt + 1); break;
        default: return false;
    }
    // This also stops a pair from being moved onto itself. PairUp from 3 to 4 turns first, second,
    // X into second, X, first, and the second half at 3 has lost its first.
    if (!inside || !WellFormed(src, S) || (ms != mt && !WellFormed(tgt, T))) return false;
    if (perform) {
        S = std::move(s2);
        if (ms != mt) T = std::move(t2);
    }
    return true;
}

// Returns the first empty word that a trial move accepts, or 0 for none, which is free for this
// because words count from 1. The refuseMoveIn flag matters only for items from another block.
int SvcPbTreeHelper::MoveIntoWord(int module, uint32_t source) const {
    const tagModuleBlock& m = ModuleAt(module);
    if (m.locked || (module != PbModuleOf(source) && m.refuseMoveIn)) return 0;
    auto* self = const_cast<SvcPbTreeHelper*>(this);  // a trial run changes nothing
    for (int j = 1; j <= m.Words(); ++j)
        if (m.TypeAt(j) == kModWordEmpty && self->TryMove(source, PbItem(module, j, kPbNone), false)) return j;
    return 0;
}

BOOL SvcPbTreeHelper::CanMoveIntoModule(int module, uint32_t source) const {
    return MoveIntoWord(module, source) ? TRUE : FALSE;
}

// Packs the word into the bits above the low byte and the bit, or kPbNone, into the low byte: word
// 3, bit 5 gives 0x305. An unknown size gives 0, a block without room 0xFFFF.
int SvcPbTreeHelper::FindPlace(int module, int size) const {
    const tagModuleBlock& m = ModuleAt(module);
    int b = 0, c = kModWordEmpty;
    switch (size) {
        case 1: b = kModWordBits; break;
        case 16: b = kModWord16; break;
        case 32: b = kModWord32First; c = kModWord32Second; break;
        default: return 0;
    }
    for (int j = 1; j <= m.Words(); ++j) {
        // The new item is looked up as if it were dragged from a place with a boundary before it
        // and, unless it is 32 bits wide, an empty word after it.
        const ModuleMoveRules::Cell cell = ModuleMoveRules::Lookup(kModWordBoundary, b, c, m.TypeAt(j - 1), m.TypeAt(j), m.TypeAt(j + 1));
        // Offered by the rules, and free: a new item never takes an assigned word.
        if (!cell.offered || !FitsAt(m, j, kPbNone, size)) continue;
        return size == 1 ? (j << 8) | FirstFreeBit(m, j) : (j << 8) | kPbNone;
    }
    return 0xFFFF;
}

BOOL SvcPbTreeHelper::CanPlace(int module, int size) const {
    const int place = FindPlace(module, size);
    if (place == 0xFFFF || place == 0) return FALSE;
    // A single bit also needs a real bit number in the low byte; the larger sizes take the whole
    // word.
    return size != 1 || (place & 0xFF) != kPbNone ? TRUE : FALSE;
}

void SvcPbTreeHelper::HoverTiming(uint32_t item) {
    if (!ValidItem(item)) return;
    const tagModuleBlock& m = ModuleAt(PbModuleOf(item));
    const bool moduleNode = PbWordOf(item) == kPbNone;
    // Only block nodes and bit-encoded words are opened by hovering.
    if (!moduleNode && m.TypeAt(PbWordOf(item)) != kModWordBits) return;
    if (m.expanded != 0) return;
    const int64_t now = m_clock ? m_clock() : static_cast<int64_t>(std::time(nullptr));
    // Moving to another node starts the wait again.
    if (item != m_hoverItem) {
        m_hoverItem = item;
        m_hoverStart = now;
    }
    const int64_t wait = plat::ProfileIntIn("GENERAL", "TREE_EXPAND_TIME", 1, 0, 3600, GetINIFileName().c_str());
    // With a wait of 1, a hover begun at second 100 opens the node at 101. Even a wait of 0 needs
    // the clock to move on by one second.
    if (now > m_hoverStart && now - m_hoverStart >= wait) {
        if (QTreeWidgetItem* node = NodeOf(item)) node->setExpanded(true);
        ModuleAt(PbModuleOf(item)).expanded = 1;
        m_hoverStart += 86400;  // not again during this drag
    }
}
