// The byte blobs in which the word-block fieldbus maps keep their
// assignments in the registry: the packed-bits blob of one control or status
// word, the DeviceNet assembly table, the module blob of the Profibus and
// EtherNet/IP maps and the comms module's RegBlock. Every item is a 16-bit
// big-endian value; a variable is named by its registry address.
//
// Addresses come in two styles: ids up to and including the first 0 id (or
// exactly depth ids when none is 0), or always exactly depth ids padded with
// 0 ids. One reader and one writer per style; both refuse a depth other
// than 4 or 5.
//
// Blobs come from project files and devices. The decoders read only what is
// there, never more entries than the data holds, and place nothing outside a
// block: an entry with a bit above 15, a word beyond its block, or one that
// collides with an earlier entry (first entry wins, and a 32-bit item needs
// both of its words free) is left out and counted in the notes, so that the
// map can tell the user what it dropped.
#pragma once
#include "projmodel/fieldbus/FieldbusTableCodec.h"
#include "viewkit/editors/DnAssemblyBlock.h"
#include "viewkit/editors/ModuleBlock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fieldbus {

// What a decoder left out, and why (one short text per entry).
struct DecodeNotes {
    int dropped = 0;
    std::vector<std::string> reasons;
    void Drop(std::string why) {
        ++dropped;
        reasons.push_back(std::move(why));
    }
};

// One 16-bit big-endian value.
void PutWord(CByteArray& out, uint32_t value);
// False (and at unchanged) when fewer than two bytes remain.
bool TakeWord(const CByteArray& in, size_t& at, uint16_t& value);

// Ids up to and including the first 0 id, or exactly depth ids.
void PutAddressToZero(CByteArray& out, const RegAddress& address, unsigned depth);
// False when the data ends inside the address or the depth is not 4 or 5.
bool TakeAddressToZero(const CByteArray& in, size_t& at, unsigned depth, RegAddress& address);
// Exactly depth ids, 0 after the first 0 id.
void PutAddressPadded(CByteArray& out, const RegAddress& address, unsigned depth);
bool TakeAddressPadded(const CByteArray& in, size_t& at, unsigned depth, RegAddress& address);

// ---- packed-bits blob: N, then N entries of address (to zero), bit, flag 1 ----
struct PackedBitEntry {
    RegAddress address{};
    int bit = 0;
};
void EncodePackedBits(CByteArray& out, const std::vector<PackedBitEntry>& entries, unsigned depth);
// Entries with a flag other than 1 are skipped as unused; a bit above 15 or a
// bit already taken is dropped. False when the depth is unknown.
bool DecodePackedBits(const CByteArray& blob, unsigned depth, std::vector<PackedBitEntry>& entries,
                      DecodeNotes& notes);

// ---- DeviceNet assembly table: entries of code, address (padded), bit address, size ----
struct AssemblyEntry {
    uint16_t code = 0;
    RegAddress address{};
    uint16_t bitAddress = 0;
    uint16_t size = 0;
};
constexpr size_t AssemblyEntryLength(unsigned depth) { return 2 * size_t{depth} + 6; }
inline constexpr uint16_t kAssemblyCodes[8] = {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41};
// The block 0 to 7 of a connection code, or -1.
int AssemblyBlockOfCode(uint16_t code);
void AppendAssemblyEntry(CByteArray& out, const AssemblyEntry& entry, unsigned depth);
// Every whole entry of the table; a trailing part entry is noted. False when
// the depth is unknown.
bool DecodeAssemblyTable(const CByteArray& table, unsigned depth, std::vector<AssemblyEntry>& entries,
                         DecodeNotes& notes);
// Places one decoded entry with its variable's handle in a block; false with
// the reason when the entry lies beyond word 3, has no known size or collides
// with what the block holds.
bool PlaceAssemblyEntry(DnAssemblyBlock& block, int handle, uint16_t bitAddress, uint16_t size, std::string& why);

// ---- module blob: per module its code, N, and N entries of address (to zero), bit address, size ----
struct ModuleEntry {
    RegAddress address{};
    uint16_t bitAddress = 0;
    uint16_t size = 0;
};
struct ModuleRecord {
    uint16_t code = 0;  // 1 to 6, or 0xF001 to 0xF006 for a send (consumed) module
    std::vector<ModuleEntry> entries;
};
inline constexpr uint16_t kSendModuleCode = 0xF000;
// 1, 2, 4, 8, 16, 32 words give 1 to 6; any other size 0.
uint16_t ModuleSizeCode(int words);
// The words of a module code (either direction), 0 for an unknown code.
int ModuleWordsOfCode(uint16_t code);
void AppendModuleRecord(CByteArray& out, const ModuleRecord& module, unsigned depth);
// The modules of a blob in order; values that are no module code are
// skipped (and noted once), a module cut short keeps the entries read so
// far, a code without a count is dropped.
bool DecodeModuleBlob(const CByteArray& blob, unsigned depth, std::vector<ModuleRecord>& modules,
                      DecodeNotes& notes);

// ---- comms module RegBlock: W, N, and N entries as in the module blob ----
struct RegBlockRecord {
    uint16_t words = 0;
    std::vector<ModuleEntry> entries;
};
void EncodeRegBlock(CByteArray& out, const RegBlockRecord& record, unsigned depth);
// False for an unknown depth or a blob shorter than one value (nothing to read).
bool DecodeRegBlock(const CByteArray& blob, unsigned depth, RegBlockRecord& record, DecodeNotes& notes);

// Places one entry of the module coding (bit address = (slot - 1) * 16 +
// bit) in the words 1 to lastWord of a block; false with the reason when it
// lies beyond lastWord, has no known size or collides.
bool PlaceModuleEntry(tagModuleBlock& block, int lastWord, int handle, uint16_t bitAddress, uint16_t size,
                      std::string& why);

// A variable's address from its handle (false: the handle names none) and
// a handle from an address (0: none); the maps bind these to the registry's
// variables interface, the tests and fuzz targets to tables.
using AddressOfHandle = std::function<bool(int handle, RegAddress& address)>;
using HandleOfAddress = std::function<int(const RegAddress& address)>;

// The entries of words 1 to lastWord of a block in slot order (bits 0 to
// 15 of a bit-encoded word, a 16-bit word, the first word of a 32-bit item).
// A bit whose handle has no address is cleared; a 16-bit or 32-bit word
// whose handle has none is emptied (both words of a 32-bit item). Each
// cleared assignment is counted in cleared.
std::vector<ModuleEntry> ModuleBlockEntries(tagModuleBlock& block, int lastWord, const AddressOfHandle& addressOf,
                                            int& cleared);

}  // namespace fieldbus
