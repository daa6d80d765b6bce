/*
 * Translates between byte blobs of 16-bit words, high byte first, and lists of mapped entries, and
 * places those entries in in-memory block models. The word and address readers advance their
 * cursor only on success. The decoders built on them clear their output, keep what they could read
 * and report dropped data through DecodeNotes. Placement is a separate step: PlaceAssemblyEntry
 * and PlaceModuleEntry check range and occupancy before writing, so a refusal changes nothing and
 * is explained in why. ModuleBlockEntries goes the other way, from a module block back to entries.
 */
#include "projmodel/fieldbus/FieldbusBlobCodec.h"

namespace fieldbus {

// Only the low 16 bits are stored: 0x1234 becomes the bytes 12 34.
void PutWord(CByteArray& out, uint32_t value) {
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
    out.push_back(static_cast<BYTE>(value & 0xFF));
}

bool TakeWord(const CByteArray& in, size_t& at, uint16_t& value) {
    // Testing at against the size first keeps the unsigned subtraction from wrapping.
    if (at > in.size() || in.size() - at < 2) return false;
    value = static_cast<uint16_t>(in[at] << 8 | in[at + 1]);
    at += 2;
    return true;
}

// Writes ids up to and including the first zero. At depth 5, {0x502E, 0x5024, 0x2048, 0, 0} takes
// four words; an address with no zero takes all five and has no terminator, so the reader must use
// the same depth.
void PutAddressToZero(CByteArray& out, const RegAddress& address, unsigned depth) {
    for (unsigned i = 0; i < depth && i < address.size(); ++i) {
        PutWord(out, address[i]);
        if (address[i] == 0) return;
    }
}

bool TakeAddressToZero(const CByteArray& in, size_t& at, unsigned depth, RegAddress& address) {
    address = {};
    if (!IsKnownDepth(depth)) return false;
    // Reading through a copy of the cursor leaves at where it was when the address is cut short.
    // Ids after the zero stay 0 from the reset above.
    size_t pos = at;
    for (unsigned i = 0; i < depth; ++i) {
        uint16_t id = 0;
        if (!TakeWord(in, pos, id)) return false;
        address[i] = id;
        if (id == 0) break;
    }
    at = pos;
    return true;
}

void PutAddressPadded(CByteArray& out, const RegAddress& address, unsigned depth) { AppendAddress(out, address, depth); }

bool TakeAddressPadded(const CByteArray& in, size_t& at, unsigned depth, RegAddress& address) {
    address = {};
    // The padded form has a fixed length of two bytes per level: depth 5 needs 10 bytes, zeros
    // included.
    if (!IsKnownDepth(depth) || at > in.size() || in.size() - at < 2 * size_t{depth}) return false;
    address = ReadAddress(in, at, depth);
    at += 2 * size_t{depth};
    return true;
}

// ---- packed bits ----

void EncodePackedBits(CByteArray& out, const std::vector<PackedBitEntry>& entries, unsigned depth) {
    // The layout is the entry count, then per entry the zero-ended address, the bit number and a
    // flag of 1, without which DecodePackedBits ignores the entry.
    PutWord(out, static_cast<uint32_t>(entries.size()));
    for (const PackedBitEntry& e : entries) {
        PutAddressToZero(out, e.address, depth);
        PutWord(out, static_cast<uint32_t>(e.bit));
        PutWord(out, 1);
    }
}

// Returns false only for an unknown depth; damaged data still gives true with the entries read so
// far. A refused entry has been read to its end first, so the next one starts at the right place.
bool DecodePackedBits(const CByteArray& blob, unsigned depth, std::vector<PackedBitEntry>& entries,
                      DecodeNotes& notes) {
    entries.clear();
    if (!IsKnownDepth(depth)) return false;
    size_t at = 0;
    uint16_t n = 0;
    if (!TakeWord(blob, at, n)) return true;  // empty: no bit assigned
    bool taken[16] = {};
    for (unsigned i = 0; i < n; ++i) {
        PackedBitEntry e;
        uint16_t bit = 0, flag = 0;
        if (!TakeAddressToZero(blob, at, depth, e.address) || !TakeWord(blob, at, bit) || !TakeWord(blob, at, flag)) {
            notes.Drop("an entry is cut short");
            break;
        }
        if (flag != 1) continue;  // an unused entry
        if (bit > 15) {
            notes.Drop("bit " + std::to_string(bit) + " is beyond bit 15");
            continue;
        }
        // The first entry to claim a bit keeps it.
        if (taken[bit]) {
            notes.Drop("bit " + std::to_string(bit) + " is assigned twice");
            continue;
        }
        taken[bit] = true;
        e.bit = bit;
        entries.push_back(e);
    }
    return true;
}

// ---- DeviceNet assembly table ----

int AssemblyBlockOfCode(uint16_t code) {
    // The index in kAssemblyCodes is the block number; -1 means the code belongs to no block.
    for (int b = 0; b < 8; ++b)
        if (kAssemblyCodes[b] == code) return b;
    return -1;
}

// The field order must match DecodeAssemblyTable. The address is padded so that entries of one
// depth have equal length.
void AppendAssemblyEntry(CByteArray& out, const AssemblyEntry& entry, unsigned depth) {
    PutWord(out, entry.code);
    PutAddressPadded(out, entry.address, depth);
    PutWord(out, entry.bitAddress);
    PutWord(out, entry.size);
}

bool DecodeAssemblyTable(const CByteArray& table, unsigned depth, std::vector<AssemblyEntry>& entries,
                         DecodeNotes& notes) {
    entries.clear();
    if (!IsKnownDepth(depth)) return false;
    const size_t length = AssemblyEntryLength(depth);
    size_t at = 0;
    // The results of the reads can be ignored because a whole entry is known to remain. This holds
    // as long as AssemblyEntryLength covers three words plus the padded address, 6 + 2 * 5 = 16
    // bytes at depth 5.
    while (table.size() - at >= length) {
        AssemblyEntry e;
        TakeWord(table, at, e.code);
        TakeAddressPadded(table, at, depth, e.address);
        TakeWord(table, at, e.bitAddress);
        TakeWord(table, at, e.size);
        entries.push_back(e);
    }
    if (at != table.size()) notes.Drop("the table ends inside an entry");
    return true;
}

bool PlaceAssemblyEntry(DnAssemblyBlock& block, int handle, uint16_t bitAddress, uint16_t size, std::string& why) {
    // Bit 0 sits in the last cell: bit address 37 is word 2, bit 5, cell 10.
    const int w = bitAddress / 16;
    const int cell = 15 - bitAddress % 16;
    if (w > 3) {
        why = "bit address " + std::to_string(bitAddress) + " lies beyond word 3";
        return false;
    }
    DnAssemblyWord& word = block.words[w];
    switch (size) {
    case 1:
        // The first bit turns an empty word into a bit-encoded one; after that only cells not in
        // use are accepted.
        if (word.kind == kDnWordEmpty) {
            word.kind = kDnWordBits;
        } else if (word.kind != kDnWordBits || word.cells[cell].inUse) {
            why = "word " + std::to_string(w) + " bit " + std::to_string(bitAddress % 16) + " is taken";
            return false;
        }
        word.cells[cell].handle = handle;
        word.cells[cell].inUse = 1;
        return true;
    case 16:
        if (word.kind != kDnWordEmpty) {
            why = "word " + std::to_string(w) + " is taken";
            return false;
        }
        word.kind = kDnWord16;
        word.handle = handle;
        return true;
    case 32:
        // This must come before words[w + 1] is touched, which for word 3 would lie outside the
        // block.
        if (w > 2) {
            why = "a 32-bit item cannot start in word 3";
            return false;
        }
        if (word.kind != kDnWordEmpty || block.words[w + 1].kind != kDnWordEmpty) {
            why = "words " + std::to_string(w) + " and " + std::to_string(w + 1) + " are not both free";
            return false;
        }
        word.kind = kDnWord32First;
        word.handle = handle;
        block.words[w + 1].kind = kDnWord32Second;
        block.words[w + 1].handle = handle;
        return true;
    default:
        why = "size " + std::to_string(size) + " is not 1, 16 or 32";
        return false;
    }
}

// ---- module blob ----

uint16_t ModuleSizeCode(int words) {
    switch (words) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    case 32: return 6;
    default: return 0;
    }
}

// Codes from kSendModuleCode up are reduced by it first. A plain code of 4 then gives 1 << 3 = 8
// words, the inverse of ModuleSizeCode(8). Zero marks a value that is no module code, which
// DecodeModuleBlob relies on.
int ModuleWordsOfCode(uint16_t code) {
    const uint16_t plain = code >= kSendModuleCode ? static_cast<uint16_t>(code - kSendModuleCode) : code;
    return plain >= 1 && plain <= 6 ? 1 << (plain - 1) : 0;
}

namespace {

void PutModuleEntries(CByteArray& out, const std::vector<ModuleEntry>& entries, unsigned depth) {
    PutWord(out, static_cast<uint32_t>(entries.size()));
    for (const ModuleEntry& e : entries) {
        PutAddressToZero(out, e.address, depth);
        PutWord(out, e.bitAddress);
        PutWord(out, e.size);
    }
}

// Up to n entries; false when the data ends inside one (those read are kept).
bool TakeModuleEntries(const CByteArray& in, size_t& at, unsigned depth, unsigned n, std::vector<ModuleEntry>& out) {
    for (unsigned i = 0; i < n; ++i) {
        ModuleEntry e;
        if (!TakeAddressToZero(in, at, depth, e.address) || !TakeWord(in, at, e.bitAddress) ||
            !TakeWord(in, at, e.size))
            return false;
        out.push_back(e);
    }
    return true;
}

}  // namespace

void AppendModuleRecord(CByteArray& out, const ModuleRecord& module, unsigned depth) {
    PutWord(out, module.code);
    PutModuleEntries(out, module.entries, depth);
}

// After each module the next word is expected to be a code. Words that are not are stepped over
// one at a time and counted, so stray values between modules do not end the decoding; their number
// is noted once at the end.
bool DecodeModuleBlob(const CByteArray& blob, unsigned depth, std::vector<ModuleRecord>& modules,
                      DecodeNotes& notes) {
    modules.clear();
    if (!IsKnownDepth(depth)) return false;
    size_t at = 0;
    uint16_t code = 0;
    size_t skipped = 0;
    const auto noteSkipped = [&] {
        if (skipped) notes.Drop(std::to_string(skipped) + " value(s) that are no module code were skipped");
    };
    while (TakeWord(blob, at, code)) {
        if (ModuleWordsOfCode(code) == 0) {  // not a module code: read on
            ++skipped;
            continue;
        }
        uint16_t n = 0;
        if (!TakeWord(blob, at, n)) {
            notes.Drop("a module has no entry count");
            break;
        }
        ModuleRecord m;
        m.code = code;
        const bool whole = TakeModuleEntries(blob, at, depth, n, m.entries);
        // The module is added before whole is tested, so one that is cut short keeps its complete
        // entries.
        modules.push_back(std::move(m));
        if (!whole) {
            notes.Drop("an entry is cut short");
            break;
        }
    }
    noteSkipped();
    return true;
}

void EncodeRegBlock(CByteArray& out, const RegBlockRecord& record, unsigned depth) {
    PutWord(out, record.words);
    PutModuleEntries(out, record.entries, depth);
}

// A blob too short for the size word is a failure, but one that ends right after it is a valid
// record without entries.
bool DecodeRegBlock(const CByteArray& blob, unsigned depth, RegBlockRecord& record, DecodeNotes& notes) {
    record = {};
    if (!IsKnownDepth(depth)) return false;
    size_t at = 0;
    uint16_t n = 0;
    if (!TakeWord(blob, at, record.words)) return false;
    if (!TakeWord(blob, at, n)) return true;
    if (!TakeModuleEntries(blob, at, depth, n, record.entries)) notes.Drop("an entry is cut short");
    return true;
}

bool PlaceModuleEntry(tagModuleBlock& block, int lastWord, int handle, uint16_t bitAddress, uint16_t size,
                      std::string& why) {
    if (lastWord > tagModuleBlock::kMaxWords) lastWord = tagModuleBlock::kMaxWords;
    // Words count from 1 in the block but from 0 in bit addresses and messages: bit address 37
    // gives k = 3 and bit 5, reported as word 2. Bits keep their own index here, unlike the
    // reversed cells of the assembly block.
    const int k = bitAddress / 16 + 1;
    const int bit = bitAddress % 16;
    const int last = size == 32 ? k + 1 : k;
    if (size != 1 && size != 16 && size != 32) {
        why = "size " + std::to_string(size) + " is not 1, 16 or 32";
        return false;
    }
    if (last > lastWord) {
        why = "word " + std::to_string(last - 1) + " lies beyond the block's " + std::to_string(lastWord) + " words";
        return false;
    }
    ModuleWord& word = block.words[k];
    if (size == 1) {
        if ((word.type != kModWordEmpty && word.type != kModWordBits) || word.bits[bit].handle) {
            why = "word " + std::to_string(k - 1) + " bit " + std::to_string(bit) + " is taken";
            return false;
        }
        word.type = kModWordBits;
        word.bits[bit].handle = handle;
        word.bits[bit].number = bit;
        return true;
    }
    // Emptiness is judged by type and bits together, so a word typed empty whose bits still hold
    // handles is not overwritten.
    const bool free = word.type == kModWordEmpty && !word.AnyBitInUse();
    // The next word is read only for a 32-bit item, where the check of last has already shown it
    // to be in range.
    const bool nextFree = size != 32 || (block.words[k + 1].type == kModWordEmpty && !block.words[k + 1].AnyBitInUse());
    if (!free || !nextFree) {
        why = size == 32 ? "words " + std::to_string(k - 1) + " and " + std::to_string(k) + " are not both free"
                         : "word " + std::to_string(k - 1) + " is taken";
        return false;
    }
    word.type = size == 16 ? kModWord16 : kModWord32First;
    word.handle = handle;
    word.number = k;
    if (size == 32) {
        ModuleWord& next = block.words[k + 1];
        next.type = kModWord32Second;
        next.handle = handle;
        // The second half records the first half's number, so either half leads to the item's
        // start.
        next.number = k;
    }
    return true;
}

// Collects the entries in ascending address order and clears places whose handle addressOf cannot
// resolve, which is why the block is not const. The count in cleared is added to, not reset, so
// the caller sets its starting value.
std::vector<ModuleEntry> ModuleBlockEntries(tagModuleBlock& block, int lastWord, const AddressOfHandle& addressOf,
                                            int& cleared) {
    std::vector<ModuleEntry> out;
    if (lastWord > tagModuleBlock::kMaxWords) lastWord = tagModuleBlock::kMaxWords;
    for (int k = 1; k <= lastWord; ++k) {
        ModuleWord& word = block.words[k];
        // This reverses PlaceModuleEntry: k = 3 gives base 32, and bit 5 of that word becomes bit
        // address 37 again.
        const uint16_t base = static_cast<uint16_t>((k - 1) * 16);
        if (word.type == kModWordBits) {
            for (int b = 0; b < 16; ++b) {
                ModuleBit& bit = word.bits[b];
                if (!bit.handle) continue;
                ModuleEntry e;
                if (!addressOf(bit.handle, e.address)) {
                    bit.handle = 0;
                    bit.value = 0;
                    ++cleared;
                    continue;
                }
                e.bitAddress = static_cast<uint16_t>(base + b);
                e.size = 1;
                out.push_back(e);
            }
        } else if (word.type == kModWord16 || word.type == kModWord32First) {
            ModuleEntry e;
            const bool wide = word.type == kModWord32First;
            if (!word.handle || !addressOf(word.handle, e.address)) {
                word.Clear();
                // The loop passes over second halves, so this one must be cleared along with its
                // first half or it would go on occupying its word.
                if (wide && k + 1 < tagModuleBlock::kEntries && block.words[k + 1].type == kModWord32Second)
                    block.words[k + 1].Clear();
                ++cleared;
                continue;
            }
            e.bitAddress = base;
            e.size = wide ? 32 : 16;
            out.push_back(e);
        }
    }
    return out;
}

}  // namespace fieldbus
