/*
 * Keeps the colours, rectangles and mouse state of a four-word map and edits the DnAssemblyBlock
 * behind it in place. m_block holds the items and m_view their colours, so an edit has to touch
 * both; colours move with an item while rectangles stay with the position. Layout comes before
 * SetBlockData, because it whitens the colours that SetBlockData fills in. A press records the
 * source, and the release performs the move DnMoveTable names or, outside the words, asks to
 * delete. A drag from outside goes through TestDrag and then DropDrag.
 */
#include "viewkit/editors/DnAssemblyCtrlHelper.h"

#include "corelib/IKor3Variables.h"
#include "platform/gui/msgbox.h"
#include "viewkit/INotification.h"
#include "viewkit/VariantAs.h"
#include "viewkit/editors/DnMoveTable.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

constexpr UINT kDefaultSecond = 0x100;  // No is the default button

// Colours outside the palette, white included, give 6, one past the last index; DropItem counts on
// this for a neighbour without a colour.
int PaletteIndex(COLORREF c) {
    for (int i = 0; i < 6; ++i)
        if (DnAssemblyCtrlHelper::kPalette[i] == c) return i;
    return 6;
}

std::string Format(const char* format, int a, int b, int c, const std::string& name) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf + name;
}

}  // namespace

DnAssemblyCtrlHelper::DnAssemblyCtrlHelper() {
    for (WordView& v : m_view) std::fill(std::begin(v.cellColor), std::end(v.cellColor), kWhite);
}

// Empty rectangles are dropped before growing, since the margin would turn them into a small real
// area.
void DnAssemblyCtrlHelper::Invalidate(const QRect& r, int grow) {
    if (m_invalidate && !r.isEmpty()) m_invalidate(r.adjusted(-grow, -grow, grow, grow));
}

void DnAssemblyCtrlHelper::InvalidateWord(int word) {
    if (ValidWord(word)) Invalidate(m_view[word].word);
}

void DnAssemblyCtrlHelper::Layout(const QRect& client, int W, int H) {
    if (client != m_client && m_invalidate) m_invalidate(client);
    m_client = client;
    for (WordView& v : m_view) {
        v.color = kWhite;
        std::fill(std::begin(v.cellColor), std::end(v.cellColor), kWhite);
    }
    m_srcWord = m_srcCell = m_hovWord = m_hovCell = m_selWord = m_selCell = kNone;
    m_selRect = m_hoverRect = QRect();
    m_dragging = false;
    // Rectangles as (left, top, right, bottom) with the right and bottom edges outside.
    auto rect = [](int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); };
    m_frame = rect(8, 8, W + 136, 5 * H + 40);
    m_header = rect(W + 8, 8, W + 136, H + 8);
    for (int i = 0; i < 4; ++i) {
        // With H = 16 the rows start at 24, 50, 76 and 102, and the frame ends at 120, two pixels
        // below the last row.
        int top = H + 8 + i * (H + 10);
        WordView& v = m_view[i];
        v.label = rect(8, top, W + 8, top + H);
        v.word = rect(W + 8, top, W + 136, top + H);
        // Cells step by 8 but are 9 wide, so neighbours share a column of pixels: cell 0 covers W
        // + 8 to W + 16 and cell 1 starts at W + 16. Cell 15 reaches one pixel past the word.
        for (int c = 0; c < 16; ++c) v.cell[c] = rect(W + 8 + 8 * c, top, W + 8 + 8 * c + 9, top + H);
    }
    if (m_invalidate) m_invalidate(client);
}

// Only adds colours to the white state that Layout leaves. Word items share one palette counter,
// while the bits of each word start again at red. Kinds 3, 4, 2, 2 give red, red, green, blue.
void DnAssemblyCtrlHelper::SetBlockData(DnAssemblyBlock* block) {
    m_block = block;
    if (!block) return;
    int wordColor = 0;
    for (int w = 0; w < 4; ++w) {
        const DnAssemblyWord& word = block->words[w];
        WordView& v = m_view[w];
        // An unknown kind ends the colouring; this word and those after it keep the colours they
        // had.
        if (word.kind > kDnWord32Second || word.kind < 0) break;
        switch (word.kind) {
            case kDnWordBits: {
                int bitColor = 0;
                for (int c = 0; c < 16; ++c)
                    if (word.cells[c].inUse) {
                        v.cellColor[c] = kPalette[bitColor];
                        bitColor = (bitColor + 1) % 6;
                    }
                break;
            }
            case kDnWord16:
            case kDnWord32Second:
                v.color = kPalette[wordColor];
                wordColor = (wordColor + 1) % 6;
                break;
            // The counter stays put so that the second word takes the same colour and then
            // advances it for both.
            case kDnWord32First: v.color = kPalette[wordColor]; break;
            default: break;
        }
    }
}

COLORREF DnAssemblyCtrlHelper::WordColor(int word) const { return ValidWord(word) ? m_view[word].color : kWhite; }
COLORREF DnAssemblyCtrlHelper::CellColor(int word, int cell) const {
    return ValidWord(word) && ValidCell(cell) ? m_view[word].cellColor[cell] : kWhite;
}
QRect DnAssemblyCtrlHelper::WordRect(int word) const { return ValidWord(word) ? m_view[word].word : QRect(); }
QRect DnAssemblyCtrlHelper::LabelRect(int word) const { return ValidWord(word) ? m_view[word].label : QRect(); }
QRect DnAssemblyCtrlHelper::CellRect(int word, int cell) const {
    if (!ValidWord(word)) return {};
    if (cell == kNone) return m_view[word].word;
    return ValidCell(cell) ? m_view[word].cell[cell] : QRect();
}

QRect DnAssemblyCtrlHelper::PairRect(int word) const {
    if (!ValidWord(word)) return {};
    if (word == 3) return m_view[3].word;
    return m_view[word].word.united(m_view[word + 1].word);
}

// Finds the row first and then the cell, so a point in the gap between rows hits nothing. On a
// shared pixel column the lower cell wins, because the search runs upwards. On a miss both outputs
// are kNone.
bool DnAssemblyCtrlHelper::HitTest(QPoint p, int& word, int& cell) const {
    word = cell = kNone;
    if (!m_block || !m_hasWindow || !m_frame.contains(p)) return false;
    for (int w = 0; w < 4; ++w) {
        if (!m_view[w].word.contains(p)) continue;
        for (int c = 0; c < 16; ++c)
            if (m_view[w].cell[c].contains(p)) {
                word = w;
                cell = c;
                return true;
            }
        return false;
    }
    return false;
}

// The answer depends on the kind under the mouse and, during a drag, on the kind being dragged.
// Over an empty word a dragged bit marks one cell, a 16-bit item the word, and a 32-bit item this
// word and the next, except at word 3.
QRect DnAssemblyCtrlHelper::GetHighlightRect(int word, int cell) const {
    if (!ValidWord(word) || !ValidCell(cell)) return {};
    const int kind = KindOf(word);
    const int src = m_dragging ? KindOf(m_srcWord) : -1;
    const bool pairSource = m_dragging && (src == kDnWord32First || src == kDnWord32Second) && word != 3;
    switch (kind) {
        case kDnWordEmpty:
            if (pairSource) return PairRect(word);
            if (m_dragging && src == kDnWordBits) return m_view[word].cell[cell];
            return m_view[word].word;
        case kDnWordBits:
            if (pairSource) return PairRect(word);
            if (m_dragging && src != kDnWordBits) return m_view[word].word;
            return m_view[word].cell[cell];
        case kDnWord16:
            if (pairSource) return PairRect(word);
            return m_view[word].word;
        case kDnWord32First: return PairRect(word);
        case kDnWord32Second:
            if (pairSource) return PairRect(word);
            return word > 0 ? PairRect(word - 1) : m_view[word].word;
        default: return {};
    }
}

Qt::CursorShape DnAssemblyCtrlHelper::OnMouseMove(QPoint point) {
    int w = kNone, c = kNone;
    HitTest(point, w, c);
    m_hovWord = w;
    m_hovCell = c;
    QRect highlight = GetHighlightRect(w, c);
    // A target the move table refuses gets no highlight. Off the words w is 255, which Lookup also
    // answers with kNone.
    if (m_dragging && DnMoveTable::Lookup(m_srcWord, KindOf(m_srcWord), w, KindOf(w)) == DnMoveTable::kNone)
        highlight = QRect();
    Qt::CursorShape cursor;
    if (m_dragging) cursor = w == m_srcWord ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    else cursor = (w != kNone && !highlight.isEmpty()) ? Qt::ArrowCursor : Qt::CrossCursor;
    if (highlight != m_hoverRect) {
        Invalidate(m_hoverRect);
        Invalidate(highlight);
        m_hoverRect = highlight;
    }
    return cursor;
}

// Runs the hover update first, so the pressed item and its rectangle belong to this point even if
// no move event came before. The source then stays fixed until the release.
void DnAssemblyCtrlHelper::OnLButtonDown(QPoint point) {
    OnMouseMove(point);
    if (m_hovWord == kNone) return;
    Invalidate(m_selRect);
    Invalidate(m_hoverRect);
    m_selRect = m_hoverRect;
    m_selWord = m_srcWord = m_hovWord;
    m_selCell = m_srcCell = m_hovCell;
    m_dragging = true;
}

// A release in the pressed cell edits nothing, one outside the words asks to delete, and any other
// goes to PerformMove, whose 0 means refused and is not reported.
void DnAssemblyCtrlHelper::OnLButtonUp(QPoint point) {
    if (m_srcWord == kNone) return;
    int w = kNone, c = kNone;
    HitTest(point, w, c);
    m_hovWord = w;
    m_hovCell = c;
    if (w != m_srcWord || c != m_srcCell) {
        if (w == kNone) {
            ConfirmDelete();
        } else if (ULONG code = PerformMove(m_srcWord, m_srcCell, w, c)) {
            Notify(code);
        }
    }
    m_selWord = m_hovWord;
    m_selCell = m_hovCell;
    // Cleared before the highlight is computed, so that GetHighlightRect answers for plain
    // hovering over the changed block.
    m_dragging = false;
    QRect highlight = GetHighlightRect(m_hovWord, m_hovCell);
    Invalidate(m_hoverRect);
    Invalidate(highlight);
    m_hoverRect = highlight;
    m_srcWord = m_srcCell = kNone;
}

void DnAssemblyCtrlHelper::SwapWords(int a, int b) {
    if (!ValidWord(a) || !ValidWord(b) || a == b) return;
    std::swap(m_block->words[a], m_block->words[b]);
    std::swap(m_view[a].color, m_view[b].color);
    std::swap(m_view[a].cellColor, m_view[b].cellColor);
    InvalidateWord(a);
    InvalidateWord(b);
}

ULONG DnAssemblyCtrlHelper::PerformMove(int sw, int sc, int tw, int tc) {
    if (!m_block) return 0;
    const char move = DnMoveTable::Lookup(sw, KindOf(sw), tw, KindOf(tw));
    // The top byte is 1 for single words and bits and 2 for pairs; source and target follow in the
    // low bytes, so swapping word 2 with word 0 gives 0x01000200. As the top byte is never 0 here,
    // a result of 0 can stand for no move.
    auto code = [](ULONG k, int s, int t) { return (k << 24) | (static_cast<ULONG>(s) << 8) | static_cast<ULONG>(t); };
    // A 32-bit item at (first, first + 1) moves one word to (to, to + 1); the
    // word it lands on takes the freed place.
    auto movePair = [&](int first, int to) {
        // The old and new places overlap, so the lower word is copied first. From 1 to 0, word 0
        // is saved, 1 goes to 0, 2 to 1, and the saved word to 2.
        if (to < first) {
            DnAssemblyWord saved = m_block->words[to];
            WordView savedView = m_view[to];
            for (int k : {0, 1}) {
                m_block->words[to + k] = m_block->words[first + k];
                m_view[to + k].color = m_view[first + k].color;
                std::copy(std::begin(m_view[first + k].cellColor), std::end(m_view[first + k].cellColor),
                          m_view[to + k].cellColor);
            }
            m_block->words[first + 1] = saved;
            m_view[first + 1].color = savedView.color;
            std::copy(std::begin(savedView.cellColor), std::end(savedView.cellColor), m_view[first + 1].cellColor);
        } else {
            // From 0 to 1, word 2 is saved, 1 goes to 2, 0 to 1, and the saved word to 0. Copying
            // the lower word first would overwrite the item's second word.
            DnAssemblyWord saved = m_block->words[to + 1];
            WordView savedView = m_view[to + 1];
            for (int k : {1, 0}) {  // the higher word first
                m_block->words[to + k] = m_block->words[first + k];
                m_view[to + k].color = m_view[first + k].color;
                std::copy(std::begin(m_view[first + k].cellColor), std::end(m_view[first + k].cellColor),
                          m_view[to + k].cellColor);
            }
            m_block->words[first] = saved;
            m_view[first].color = savedView.color;
            std::copy(std::begin(savedView.cellColor), std::end(savedView.cellColor), m_view[first].cellColor);
        }
        for (int w = std::min(first, to); w <= std::max(first, to) + 1; ++w) InvalidateWord(w);
        // The source reported is the item's first word even when the drag began on its second; the
        // target is the word under the mouse.
        return code(2, first, tw);
    };
    switch (move) {
        case DnMoveTable::kSwapWords: SwapWords(sw, tw); return code(1, sw, tw);
        case DnMoveTable::kSwapPairs:
            SwapWords(0, 2);
            SwapWords(1, 3);
            return code(2, sw, tw);
        case DnMoveTable::kPairTo01: return movePair(1, 0);
        case DnMoveTable::kPairTo12Down: return movePair(2, 1);
        case DnMoveTable::kPairTo12Up: return movePair(0, 1);
        case DnMoveTable::kPairTo23: return movePair(1, 2);
        case DnMoveTable::kSwapBits: {
            DnAssemblyWord& a = m_block->words[sw];
            DnAssemblyWord& b = m_block->words[tw];
            auto bitsOrEmpty = [](const DnAssemblyWord& x) { return x.kind == kDnWordEmpty || x.kind == kDnWordBits; };
            // The kinds of both words are recomputed below, which would wipe out a 16-bit or
            // 32-bit item, so only empty and bit words may pass.
            if (!ValidCell(sc) || !ValidCell(tc) || !bitsOrEmpty(a) || !bitsOrEmpty(b)) return 0;
            std::swap(a.cells[sc].handle, b.cells[tc].handle);
            std::swap(a.cells[sc].inUse, b.cells[tc].inUse);
            std::swap(m_view[sw].cellColor[sc], m_view[tw].cellColor[tc]);
            // Moving the last bit out leaves the source word empty, and a bit arriving turns an
            // empty target into a bit word.
            for (DnAssemblyWord* x : {&a, &b}) {
                bool any = false;
                for (const DnAssemblyCell& cell : x->cells) any = any || cell.inUse;
                x->kind = any ? kDnWordBits : kDnWordEmpty;
            }
            InvalidateWord(sw);
            InvalidateWord(tw);
            return code(1, sw, tw);
        }
        default: return 0;
    }
}

// Works on m_srcWord and m_srcCell, so it has to run before OnLButtonUp clears them. Removed items
// keep their handles; kind and inUse alone mark them as free.
void DnAssemblyCtrlHelper::ConfirmDelete() {
    if (!m_block || !ValidWord(m_srcWord)) return;
    const int w = m_srcWord, c = m_srcCell;
    std::string text = "Do you want to remove the following parameter from this assembly block?\n\n\t" +
                       GetItemName(w, c) + "\n";
    if (plat::MessageBox(text, "Delete Assembly Block Item", MB_YESNO | MB_ICONWARNING | kDefaultSecond) != IDYES) return;
    DnAssemblyWord& word = m_block->words[w];
    int first = w;
    switch (word.kind) {
        case kDnWordBits: {
            if (!ValidCell(c)) break;
            word.cells[c].inUse = 0;  // the handle stays
            m_view[w].cellColor[c] = kWhite;
            Invalidate(m_view[w].cell[c]);
            bool any = false;
            for (const DnAssemblyCell& cell : word.cells) any = any || cell.inUse;
            if (!any) {
                word.kind = kDnWordEmpty;
                InvalidateWord(w);
            }
            break;
        }
        case kDnWord16:
            word.kind = kDnWordEmpty;
            m_view[w].color = kWhite;
            InvalidateWord(w);
            break;
        case kDnWord32First:
        case kDnWord32Second: {
            // Either half may have been pressed; first is the item's leading word, and both halves
            // are emptied together.
            first = word.kind == kDnWord32First ? w : w - 1;
            for (int k = first; k <= first + 1; ++k)
                if (ValidWord(k)) {
                    m_block->words[k].kind = kDnWordEmpty;
                    m_view[k].color = kWhite;
                    InvalidateWord(k);
                }
            if (ValidWord(first)) {
                Invalidate(m_selRect);
                m_selRect = m_view[first].word;
            }
            break;
        }
        default: break;
    }
    // The cell goes in the high half and the word in the low half: cell 3 of word 2 gives
    // 0x00030002. The top byte stays 0, which tells a delete from the codes of PerformMove.
    Notify((static_cast<ULONG>(static_cast<uint16_t>(c)) << 16) | static_cast<uint16_t>(first));
}

void DnAssemblyCtrlHelper::Notify(ULONG code) {
    if (m_notification) m_notification->TreeChanged(m_controlId, code);
}

// Handle 0 counts as no item. The second half of a 32-bit item is named through the word before
// it. A failed lookup or a value that is not a string gives an empty name.
std::string DnAssemblyCtrlHelper::GetItemName(int word, int cell) const {
    if (!m_variables || !m_block || !ValidWord(word)) return {};
    const DnAssemblyWord& w = m_block->words[word];
    int handle = 0;
    switch (w.kind) {
        case kDnWordBits:
            if (ValidCell(cell) && w.cells[cell].inUse) handle = w.cells[cell].handle;
            break;
        case kDnWord16:
        case kDnWord32First: handle = w.handle; break;
        case kDnWord32Second: handle = word > 0 ? m_block->words[word - 1].handle : 0; break;
        default: break;
    }
    if (!handle) return {};
    TqlVariant v;
    if (FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_cvxUserAddr, v))) return {};
    return v.vt == VT_BSTR ? v.bstrVal : std::string();
}

// The masks drop the 65536 base. Id 65795 is word 1, cell 3: bit 16 + 15 - 3 = 28 of the block and
// B12 of its word.
std::string DnAssemblyCtrlHelper::ToolTipText(UINT toolId) const {
    const int word = static_cast<int>((toolId >> 8) & 0xFF), cell = static_cast<int>(toolId & 0xFF);
    if (!m_block || !ValidWord(word) || !ValidCell(cell)) return {};
    std::string name = GetItemName(word, cell);
    switch (KindOf(word)) {
        case kDnWordBits:
            if (name.empty()) return {};
            return Format("Bit %d (W%d:B%d) - ", 16 * word + 15 - cell, word, 15 - cell, name);
        case kDnWord16: return Format("W%d - ", word, 0, 0, name);
        case kDnWord32First: return Format("W%d:%d - ", word, word + 1, 0, name);
        case kDnWord32Second: return Format("W%d:%d - ", word - 1, word, 0, name);
        default: return {};
    }
}

int DnAssemblyCtrlHelper::ItemBits(int handle) const {
    if (!m_variables) return 0;
    TqlVariant v;
    if (FAILED(m_variables->GetVarHandleAttribute(handle, ATTR_AtomicDataType, v))) return 0;
    switch (VariantAs<int>(v).value_or(-1)) {
        case 1: case 3: case 10: return 16;
        case 2: case 4: return 32;
        case 5: case 6: case 7: return 1;
        // TestDrag takes only 1, 16 and 32, so 8 is refused there just as 0 is.
        case 16: case 17: return 8;
        default: return 0;
    }
}

// Counts the free bits from the hit point on and compares them with the size. An empty word 3
// offers 16, so a 32-bit item cannot start there, nor on an empty word whose successor is in use.
// In a bit word a taken cell offers 0.
bool DnAssemblyCtrlHelper::TestFit(QPoint point, int bits, int& word, int& cell) const {
    if (!HitTest(point, word, cell)) return false;
    const DnAssemblyWord& w = m_block->words[word];
    int room = 0;
    if (w.kind == kDnWordEmpty) {
        for (int k = word; k < 4 && m_block->words[k].kind == kDnWordEmpty; ++k) room += 16;
        if (bits == 16 || bits == 32) cell = 0;
    } else if (w.kind == kDnWordBits && bits == 1) {
        for (int k = cell; k < 16 && !w.cells[k].inUse; ++k) ++room;
    }
    return room >= bits;
}

BOOL DnAssemblyCtrlHelper::TestDrag(int handle, QPoint point) {
    // Cleared first, so a refused point also withdraws an earlier acceptance.
    m_dropAccepted = false;
    if (!m_block || !m_hasWindow || !m_variables) return FALSE;
    const int bits = ItemBits(handle);
    int word = kNone, cell = kNone;
    if ((bits == 1 || bits == 16 || bits == 32) && TestFit(point, bits, word, cell)) {
        m_dropAccepted = true;
        QRect feedback = bits == 1 ? m_view[word].cell[cell] : bits == 16 ? m_view[word].word : PairRect(word);
        if (feedback != m_hoverRect) {
            Invalidate(m_hoverRect);
            Invalidate(feedback);
            m_hoverRect = feedback;
        }
    }
    return m_dropAccepted ? TRUE : FALSE;
}

// Uses up the acceptance of the last TestDrag. The fit is tested again because this point need not
// be the one accepted then.
BOOL DnAssemblyCtrlHelper::DropDrag(const QMimeData* data, int handle, QPoint point) {
    if (!m_dropAccepted) return FALSE;
    const int bits = ItemBits(handle);
    int word = kNone, cell = kNone;
    if ((bits == 1 || bits == 16 || bits == 32) && TestFit(point, bits, word, cell)) DropItem(handle, bits, word, cell);
    m_dropAccepted = false;
    if (!m_notification) return FALSE;
    return SUCCEEDED(m_notification->DropDrag(0, m_controlId, data)) ? TRUE : FALSE;
}

// Needs a word and cell that passed TestFit: the room is not checked here, and a 32-bit item also
// writes word + 1.
void DnAssemblyCtrlHelper::DropItem(int handle, int bits, int word, int cell) {
    COLORREF left = kWhite, right = kWhite;
    if (bits == 1) {
        left = cell > 0 ? m_view[word].cellColor[cell - 1] : kWhite;
        right = cell < 15 ? m_view[word].cellColor[cell + 1] : kWhite;
    }
    const int l = PaletteIndex(left), r = PaletteIndex(right);
    const int lo = std::min(l, r), hi = std::max(l, r);
    // Picks a palette colour unlike either neighbour, with white counted as 6. Red and green (0
    // and 1) give 2, blue; red and blue (0 and 2) give 1, green; two white neighbours give 7,
    // which wraps to red.
    int pos = lo == hi ? lo + 1 : (lo + 1 == hi ? hi + 1 : lo + 1);
    if (pos >= 6) pos = 0;
    const COLORREF colour = kPalette[pos];
    DnAssemblyWord& w = m_block->words[word];
    if (bits == 1) {
        m_view[word].cellColor[cell] = colour;
        w.cells[cell].handle = handle;
        w.cells[cell].inUse = 1;
        w.kind = kDnWordBits;
        Invalidate(m_view[word].cell[cell]);
    } else if (bits == 16) {
        m_view[word].color = colour;
        w.handle = handle;
        w.kind = kDnWord16;
        InvalidateWord(word);
    } else {
        for (int k : {0, 1}) {
            m_view[word + k].color = colour;
            m_block->words[word + k].handle = handle;
            m_block->words[word + k].kind = k == 0 ? kDnWord32First : kDnWord32Second;
            InvalidateWord(word + k);
        }
    }
}
