// The one rule for which device parameters hold secrets: the module's
// privileged key and the HTTP password settings. Whatever writes a value, a
// datagram, a frame or a script line of one of them to a trace, a log or a
// dump asks here first and shows kMask instead. It sits below the registry
// so that the communications server, the batch runner and the registry
// share it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class GuardedParameters {
public:
    // What is shown in place of a guarded value.
    static constexpr const char* kMask = "********";
    // Setup.ModulePrivilegedKey, the guard value of a pre-configuration.
    static constexpr uint32_t kPrivilegedKeyObject = 0x50A9;
    static constexpr uint32_t kPrivilegedKeyParameter = 0x2383;
    // The registry's write command, as it follows a parameter's address in a datagram.
    static constexpr uint32_t kWriteCommand = 0x0005;

    // The parameter parameterId of object objectId.
    static bool IsGuarded(uint32_t objectId, uint32_t parameterId);
    // A dotted name whose last two segments name a guarded parameter
    // ("Setup.ModulePrivilegedKey", "Ethernet.EthernetHTTP.Password"), in any case.
    static bool IsGuardedName(const char* dottedName);
    // Where the value of the first write of a guarded parameter begins in
    // bytes of registry datagrams (its object id, parameter id and write
    // command, big-endian, directly before it); npos when none is there.
    // A datagram's length is not known from its bytes, so whoever shows
    // such bytes masks everything from there on.
    static size_t GuardedDataStart(const uint8_t* bytes, size_t count);
    // A script line "[Control:] name = value" as it may be shown: everything
    // after the "=" replaced by kMask when name is guarded, else the line
    // unchanged.
    static std::string ShownAssignment(const std::string& line);
};
