/*
 * Turns Modbus and drive-menu assignments into packed bytes and back. Both formats end each entry
 * with a registry address written by the same helper, and differ in their heads and in how the
 * depth is found: from the entry count for Modbus, from divisibility of the length for menus. The
 * decoders settle the entry length before reading any entry, because the word and address readers
 * do no bounds checks. They report the depth found, which may differ from the current one.
 */
#include "projmodel/fieldbus/FieldbusTableCodec.h"

namespace fieldbus {

namespace {

void AppendWord(CByteArray& out, uint32_t word) {
    out.push_back(static_cast<BYTE>((word >> 8) & 0xFF));
    out.push_back(static_cast<BYTE>(word & 0xFF));
}

// The caller must make sure that two bytes remain at this position.
uint16_t WordAt(const CByteArray& bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

void AppendAddress(CByteArray& out, const RegAddress& address, unsigned depth) {
    bool ended = false;
    for (unsigned i = 0; i < depth; ++i) {
        // Once a 0 id is met, whatever follows it is written as 0: ids 7, 3, 0, 9 at depth 4
        // become 7, 3, 0, 0.
        const RegistryIdType id = i < address.size() && !ended ? address[i] : 0;
        if (id == 0) ended = true;
        AppendWord(out, id);
    }
}

RegAddress ReadAddress(const CByteArray& bytes, size_t at, unsigned depth) {
    RegAddress address{};
    for (unsigned i = 0; i < depth && i < address.size(); ++i) {
        address[i] = WordAt(bytes, at + 2 * i);
        if (address[i] == 0) break;
    }
    return address;
}

void AppendModbusEntry(CByteArray& out, const ModbusTableEntry& entry, unsigned depth) {
    AppendWord(out, entry.address);
    AppendWord(out, entry.count);
    AppendAddress(out, entry.variable, depth);
}

bool DecodeModbusTable(const CByteArray& bytes, int64_t count, std::vector<ModbusTableEntry>& entries,
                       unsigned& storedDepth, std::string& error) {
    entries.clear();
    storedDepth = 0;
    if (bytes.empty()) return true;
    // Must come before the modulo below, which would otherwise divide by zero.
    if (count <= 0) {
        error = "The Modbus table holds " + std::to_string(bytes.size()) + " bytes but its entry count is " +
                std::to_string(count) + ".";
        return false;
    }
    if (bytes.size() % static_cast<uint64_t>(count) != 0) {
        error = "The Modbus table's " + std::to_string(bytes.size()) + " bytes do not divide into " +
                std::to_string(count) + " entries.";
        return false;
    }
    const size_t length = bytes.size() / static_cast<size_t>(count);
    // The test for less than 4 comes first because the unsigned subtraction would wrap. 28 bytes
    // in 2 entries give 14 each, and (14 - 4) / 2 = 5 ids. A length of 13 would round down to
    // depth 4, so odd lengths are refused separately.
    if (length < 4 || !IsKnownDepth(static_cast<unsigned>((length - 4) / 2)) || length % 2) {
        error = "The Modbus table's entries of " + std::to_string(length) + " bytes have no known registry depth.";
        return false;
    }
    storedDepth = static_cast<unsigned>((length - 4) / 2);
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
        ModbusTableEntry e;
        e.address = WordAt(bytes, at);
        e.count = WordAt(bytes, at + 2);
        e.variable = ReadAddress(bytes, at + 4, storedDepth);
        entries.push_back(e);
    }
    return true;
}

void AppendMenuEntry(CByteArray& out, const MenuTableEntry& entry, unsigned depth) {
    const unsigned menu = entry.parameter / 100;
    unsigned menuByte = menu;
    // Parameter 1832 that is not read/write gives the bytes 32 and 18 + 128 = 146; read/write, it
    // gives 32 and 18. From menu 70 up the flag is not stored.
    if (menu < 70 && !entry.readWrite) menuByte += 0x80;
    out.push_back(static_cast<BYTE>(entry.parameter % 100));
    out.push_back(static_cast<BYTE>(menuByte & 0xFF));
    AppendAddress(out, entry.variable, depth);
}

bool DecodeMenuTable(const CByteArray& bytes, unsigned currentDepth, std::vector<MenuTableEntry>& entries,
                     unsigned& storedDepth, std::string& error) {
    entries.clear();
    storedDepth = 0;
    if (bytes.empty()) return true;
    const unsigned other = currentDepth == 4 ? 5 : 4;
    // Entries take 10 bytes at depth 4 and 12 at depth 5, so a table of 60 bytes fits both and the
    // current depth decides.
    for (unsigned depth : {currentDepth, other})
        if (IsKnownDepth(depth) && bytes.size() % MenuEntryLength(depth) == 0) {
            storedDepth = depth;
            break;
        }
    if (!storedDepth) {
        error = "The drive-menu table's " + std::to_string(bytes.size()) +
                " bytes are no whole number of entries of a known registry depth.";
        return false;
    }
    const size_t length = MenuEntryLength(storedDepth);
    for (size_t at = 0; at + length <= bytes.size(); at += length) {
        MenuTableEntry e;
        const unsigned menuByte = bytes[at + 1];
        // Bytes from 129 up carry the 0x80 mark: 146 is menu 18, not read/write.
        e.readWrite = menuByte < 129 ? 1 : 0;
        const unsigned menu = menuByte < 129 ? menuByte : menuByte - 128;
        // A parameter byte above 99 names no parameter: 0, which no manager's
        // area holds, so the entry is dropped like any other stray one.
        e.parameter = bytes[at] < 100 ? static_cast<uint16_t>(bytes[at] + 100 * menu) : 0;
        if (e.parameter == 0) e.readWrite = 1;
        e.variable = ReadAddress(bytes, at + 2, storedDepth);
        entries.push_back(e);
    }
    return true;
}

}  // namespace fieldbus
