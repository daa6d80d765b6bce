// The one rule for which device parameters hold secrets: the module's
// privileged key and the HTTP password settings. Whatever writes a value, a
// datagram, a frame or a script line of one of them to a trace, a log or a
// dump asks here first and shows kMask instead. The rule decides by the
// parameter's registry address (its object and parameter ids, whatever
// instance ids stand between them); a name is first brought to that form
// (index brackets such as "Setup[1]" or "ModulePrivilegedKey[0]" say which
// instance or element, never which parameter). It sits with the trace so
// that the Modbus masters, the communications server, the drive link, the
// batch runner and the registry (GuardedValues) share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GuardedParameters {
public:
    // What is shown in place of a guarded value.
    static constexpr const char* kMask = "********";
    // Setup.ModulePrivilegedKey, the guard value of a pre-configuration.
    static constexpr uint32_t kPrivilegedKeyObject = 0x50A9;
    static constexpr uint32_t kPrivilegedKeyParameter = 0x2383;
    // The registry's write command, as it follows a parameter's address in a datagram.
    static constexpr uint32_t kWriteCommand = 0x0005;
    // The longest address read before a write command: the object and the
    // parameter with up to 30 instance ids around them, far more than any
    // registry address holds (a datagram's address has at most five ids).
    static constexpr size_t kMaxHeaderWords = 32;

    // The parameter parameterId of object objectId.
    static bool IsGuarded(uint32_t objectId, uint32_t parameterId);
    // A registry address of count ids (a zero ends it early): its last
    // parameter id and the object id before it, instance ids passed over.
    static bool IsGuardedAddress(const uint32_t* ids, size_t count);
    // A dotted name whose last two segments name a guarded parameter
    // ("Setup.ModulePrivilegedKey", "Ethernet.EthernetHTTP.Password"), in any
    // case, with any index brackets of its segments left out.
    static bool IsGuardedName(const char* dottedName);
    // Where the value of the first write of a guarded parameter begins in
    // bytes of registry datagrams (its object id, parameter id, with instance
    // ids between them or not, and write command, big-endian, directly
    // before it); npos when none is there. A datagram's length is not known
    // from its bytes, so whoever shows such bytes masks everything from
    // there on.
    static size_t GuardedDataStart(const uint8_t* bytes, size_t count);
    // A script line "[Control:] name = value" as it may be shown: everything
    // after the "=" replaced by kMask when name is guarded, else the line
    // unchanged.
    static std::string ShownAssignment(const std::string& line);
    // Bytes of a frame or packet as hex text, "%.2x " each (upper-case
    // "%.2X " when asked); the value of a guarded write, from where it
    // starts, is shown as "xx " (or "XX ") each.
    static std::string HexBytes(const uint8_t* bytes, size_t count, bool upperCase = false);

    // The data of frames sent one after another on one line: a guarded
    // write whose address or command is split across two frames is still
    // found, and the frame after one in which a guarded value started is
    // taken as the rest of that value.
    class FrameScanner {
    public:
        // Where the guarded value begins in this frame's data (0 when the
        // frame continues one); npos when it holds none.
        size_t Scan(const uint8_t* data, size_t count);
        void Reset();

    private:
        // A split header's first part, at most: the longest address and the
        // command's first byte.
        static constexpr size_t kTail = 2 * kMaxHeaderWords + 1;
        std::vector<uint8_t> m_tail;
        bool m_continues = false;
    };
};
