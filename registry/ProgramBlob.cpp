#include "registry/ProgramBlob.h"

#include <algorithm>

#include "drivelink/ZLibUtility.h"

namespace {

// The fixed call order of the auto-start program: the head, a separator,
// then the tail that runs last.
constexpr unsigned kCallTable[] = {1, 21, 0xFFFF, 27, 26, 24, 12, 11, 7, 10};

void PutWord(CByteArray& out, uint32_t value, int width) {
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(value >> shift));
}

}  // namespace

void ProgramBlob::Terminate(CByteArray& code) {
    const size_t n = code.size();
    if (n >= 2 && code[n - 2] == 0x00 && code[n - 1] == kTerm) return;
    PutWord(code, kTerm, 2);
}

void ProgramBlob::PadCabinet(CByteArray& cabinet) {
    if (cabinet.size() % 2) cabinet.push_back(0);
}

CByteArray ProgramBlob::CabinetPrefix(CByteArray& cabinet, int interfaceRev, Packing& packing) {
    PadCabinet(cabinet);
    CByteArray prefix = cabinet;
    packing.cabinetSize = cabinet.size();
    packing.compressed = false;
    packing.compressionType = interfaceRev < 10 ? COMPRESS_BEFORE_REV10 : COMPRESS_NONE;
    if (interfaceRev >= 21 && !cabinet.empty()) {
        CByteArray packed;
        if (ZLibUtility::CompressBuffer(cabinet, packed) == 0) {
            PadCabinet(packed);
            if (packed.size() < cabinet.size()) {
                prefix.swap(packed);
                packing.compressed = true;
                packing.compressionType = COMPRESS_ZLIB;
            }
        }
    }
    packing.storedCabinet = prefix.size();
    packing.ipStartOffset = static_cast<uint16_t>(prefix.size() / 2);
    return prefix;
}

HRESULT ProgramBlob::Pack(CByteArray& code, CByteArray& cabinet, int interfaceRev, Packing& packing) {
    Terminate(code);
    CByteArray prefix = CabinetPrefix(cabinet, interfaceRev, packing);
    if (prefix.size() + code.size() > kMaxPackedSize) return E_FAIL;
    code.insert(code.begin(), prefix.begin(), prefix.end());
    return S_OK;
}

bool ProgramBlob::IsPacked(const CByteArray& code, CByteArray cabinet, uint16_t ipStartOffset, int interfaceRev) {
    if (ipStartOffset == kNotPacked) return false;
    Packing packing;
    const CByteArray prefix = CabinetPrefix(cabinet, interfaceRev, packing);
    if (prefix.empty() || packing.ipStartOffset != ipStartOffset || prefix.size() > code.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), code.begin());
}

HRESULT ProgramBlob::Unpack(CByteArray& code, CByteArray& cabinet, uint16_t ipStartOffset, uint16_t compressionType) {
    if (ipStartOffset == kNotPacked) return S_FALSE;
    const size_t bytes = static_cast<size_t>(ipStartOffset) * 2;
    if (bytes > code.size()) return E_FAIL;
    CByteArray prefix(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(bytes));
    if (compressionType >= COMPRESS_ZLIB) {
        CByteArray inflated;
        // The packed cabinet carries a pad byte after the zlib stream: only
        // the stream itself is inflated, and nothing after it may follow.
        // No cap below the inflater's own: packing takes a cabinet of any
        // size that compresses into the program, so unpacking must give it back.
        if (ZLibUtility::DecompressPartialBuffer(prefix, inflated) != 0) return E_FAIL;
        prefix.swap(inflated);
    }
    // A program text holds no zero byte: one at its end is the pad that
    // made the cabinet even, and the text comes back as it was packed.
    if (!prefix.empty() && prefix.back() == 0) prefix.pop_back();
    code.erase(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(bytes));
    cabinet.swap(prefix);
    return S_OK;
}

std::vector<unsigned> ProgramBlob::CallOrder(size_t tableSize) {
    std::vector<unsigned> head, tail, order;
    bool inTail = false;
    for (unsigned n : kCallTable) {
        if (n == 0xFFFF) inTail = true;
        else (inTail ? tail : head).push_back(n);
    }
    auto listed = [&](unsigned n) {
        return std::find(head.begin(), head.end(), n) != head.end() || std::find(tail.begin(), tail.end(), n) != tail.end();
    };
    for (unsigned n : head)
        if (n < tableSize) order.push_back(n);
    for (unsigned n = 1; n < tableSize; ++n)
        if (!listed(n)) order.push_back(n);
    for (unsigned n : tail)
        if (n < tableSize) order.push_back(n);
    return order;
}

std::vector<ProgramBlob::Word> ProgramBlob::AutoStartWords(int category, const std::vector<RegistryIdType>& table) {
    std::vector<Word> words;
    auto call = [&](uint32_t number, uint16_t op, const char* label) {
        words.push_back({kPushI, 2, "Push I"});
        words.push_back({number, 4, "Instance Num"});
        words.push_back({0, 2, "Push I"});
        words.push_back({op, 2, label});
    };
    if (category == 2) {
        call(1, kCallSpecialProgram, "Call SpecialProgram");
        call(0, kCallSpecialProgram, "Call SpecialProgram");
    }
    for (unsigned p : CallOrder(table.size()))
        if (table[p] & 0x8000) call(table[p] & 0xFF, kCallSysProgram, "Call SysProgram");
    words.push_back({kTerm, 2, "Term"});
    return words;
}

CByteArray ProgramBlob::AutoStartCode(int category, const std::vector<RegistryIdType>& table) {
    CByteArray code;
    for (const Word& w : AutoStartWords(category, table)) PutWord(code, w.value, w.width);
    return code;
}
