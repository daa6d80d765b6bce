// The byte forms of a module program: the packed program that a device
// stores (the program's text, its "cabinet", in front of its code), and the
// code of the auto-start program 0 that calls the system programs.
//
// Packed program, byte by byte:
//   1. the cabinet padded with one zero byte to an even length, or, with
//      compression type 3, the zlib stream of the padded cabinet, itself
//      padded to an even length;
//   2. the program's code;
//   3. the big-endian word 0x0038 (Term) unless the code already ends with it.
// IPStartOffset is the length of part 1 in 16-bit words; 0xFFFF marks a
// program that is not packed. A packed program is at most 65536 bytes.
//
// Pure functions over byte arrays: no registry, no lock. The registry's
// EncodePrograms/DecodePrograms (and the download and upload) call these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "corelib/TqlVariant.h"
#include "platform/wintypes.h"
#include "registry/RegistryIds.h"

// The program objects of a registry and the ids of their instances.
struct ProgramObjectInfo {
    RegistryIdType object;
    RegistryIdType instanceBase;  // instance n is instanceBase + n
    const char* name;             // in messages
};
inline constexpr RegistryIdType RID_SysProgram = 0x5012;
inline constexpr RegistryIdType RID_SpecialProgram = 0x5063;
inline constexpr RegistryIdType RID_RealTimeProgram = 0x50B8;
inline constexpr RegistryIdType RID_CyclicProgram = 0x50BA;
inline constexpr RegistryIdType RID_Code = 0x20FD;
inline constexpr RegistryIdType RID_cvxCabinet = 0x20DC;
inline constexpr RegistryIdType RID_IPStartOffset = 0x2030;
inline constexpr RegistryIdType RID_CompressionType = 0x20FB;
inline constexpr ProgramObjectInfo kProgramObjects[] = {
    {RID_Program, 0x8400, "User"},
    {RID_SysProgram, 0x8400, "Sys"},
    {RID_SpecialProgram, 0x8400, "Special"},
    {RID_RealTimeProgram, 0xA500, "Realtime"},
    {RID_CyclicProgram, 0xA600, "Cyclic"},
};
// The entry of a program object; null for another id.
inline constexpr const ProgramObjectInfo* FindProgramObject(RegistryIdType object) {
    for (const ProgramObjectInfo& p : kProgramObjects)
        if (p.object == object) return &p;
    return nullptr;
}
// Whether an id is a program instance (high byte 0x84, 0xA5 or 0xA6).
inline constexpr bool IsProgramInstanceId(RegistryIdType id) {
    const unsigned high = (id >> 8) & 0xFF;
    return high == 0x84 || high == 0xA5 || high == 0xA6;
}

class ProgramBlob {
public:
    static constexpr size_t kMaxPackedSize = 65536;
    static constexpr uint16_t kNotPacked = 0xFFFF;
    static constexpr uint16_t kTerm = 0x0038;
    enum : uint16_t { COMPRESS_BEFORE_REV10 = 1, COMPRESS_NONE = 2, COMPRESS_ZLIB = 3 };

    // Op codes of the auto-start program.
    static constexpr uint16_t kPushI = 0x000A;
    static constexpr uint16_t kCallSysProgram = 0x003A;
    static constexpr uint16_t kCallSpecialProgram = 0x006C;

    // What packing did, for the caller's values and trace.
    struct Packing {
        uint16_t ipStartOffset = 0;
        uint16_t compressionType = COMPRESS_NONE;
        size_t cabinetSize = 0;     // the padded cabinet
        size_t storedCabinet = 0;   // what went in front of the code
        bool compressed = false;
    };

    // Appends the Term word unless code already ends with it.
    static void Terminate(CByteArray& code);
    // Pads the cabinet with one zero byte to an even length (in place).
    static void PadCabinet(CByteArray& cabinet);
    // The cabinet bytes that go in front of the code, for an interface
    // revision: the padded cabinet, or its zlib form when that pays
    // (revision 21 and up). The cabinet is padded in place.
    static CByteArray CabinetPrefix(CByteArray& cabinet, int interfaceRev, Packing& packing);
    // Packs in place: terminates code, pads the cabinet, puts the prefix in
    // front of the code. E_FAIL (code unchanged but for its terminator) when
    // the packed program would pass kMaxPackedSize.
    static HRESULT Pack(CByteArray& code, CByteArray& cabinet, int interfaceRev, Packing& packing);
    // True when code already holds this cabinet packed at ipStartOffset, so
    // that packing it again would put the cabinet in front a second time.
    static bool IsPacked(const CByteArray& code, CByteArray cabinet, uint16_t ipStartOffset, int interfaceRev);
    // Unpacks in place: the first 2 × ipStartOffset bytes of code become the
    // cabinet (inflated for compression type 3 and up) without the pad byte
    // packing added; the Term word stays.
    // S_FALSE and nothing changed for an unpacked program (0xFFFF); E_FAIL
    // and nothing changed when the offset lies past the code or the cabinet
    // does not inflate.
    static HRESULT Unpack(CByteArray& code, CByteArray& cabinet, uint16_t ipStartOffset, uint16_t compressionType);

    // The system programs program 0 calls, in order: 1 and 21, then the
    // others from 1 to tableSize - 1 ascending, then 27, 26, 24, 12, 11, 7, 10.
    static std::vector<unsigned> CallOrder(size_t tableSize);
    // One labelled word of the auto-start code, for the trace log.
    struct Word {
        uint32_t value;
        int width;  // 2 or 4 bytes
        const char* label;
    };
    // The auto-start program: for the Xol4 family (category 2) first calls
    // of special programs 1 and 0, then a call of every system program in
    // the call order whose table entry is an instance, then Term. table[p]
    // is the instance id of system program p, 0 when there is none.
    static std::vector<Word> AutoStartWords(int category, const std::vector<RegistryIdType>& table);
    static CByteArray AutoStartCode(int category, const std::vector<RegistryIdType>& table);
};
