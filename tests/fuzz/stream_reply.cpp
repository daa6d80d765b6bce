// The device streams fed fuzzed replies through their transports' master
// (FuzzMaster.h): the parameter-registry stream sends a registry message in
// numbered blocks and queues the device's answer for the registry; the
// register-mapped stream turns registry requests into Modbus reads and
// writes of every table and size and answers them from the registers it
// gets back. Input: stream and request, then the replies.
// Whatever the device answers, the registry gets an answer or an error.
#include "FuzzFiles.h"
#include "FuzzTransport.h"
#include "tests/zentar/StreamTestUtil.h"
#include "zentar/cKor3Stream.h"
#include "zentar/cQdStream.h"

#include <memory>
#include <vector>

namespace {

// The register-mapped drives' transport: a plain master.
class FuzzLayer : public CTransportLayer {
public:
    explicit FuzzLayer(std::unique_ptr<MbModbus> master) {
        m_nRecoverPauseMs = 0;
        _SetModbus(std::move(master));
    }
};

constexpr WORD kObject = 0x5001;

// Answers address look-ups; errors are only counted (inputs are many).
class Registry : public ztest::FakeRegistryIO {
public:
    HRESULT SetStreamError(const std::string&) override {
        ++errorCount;
        return S_OK;
    }
    int errorCount = 0;
};

Registry& Registry() {
    static class Registry* registry = [] {
        auto* r = new class Registry;
        const std::pair<WORD, ztest::FakeRegistryIO::Entry> entries[] = {
            {0x2001, {40100, DTA_UINT16, 2}}, {0x2002, {40001, DTA_INT32, 4}}, {0x2003, {1, DTA_BOOL, 2}},
            {0x2004, {10002, DTA_BOOL, 2}},   {0x2005, {30004, DTA_UINT16, 2}}, {0x2006, {40021, DTA_UINT8, 1}},
            {0x2007, {40031, DTA_BLOB2, 4}},  {0x2008, {40041, DTA_STRING, 3}}, {0x2009, {40051, DTA_BLOB2, 600}},
            {0x200A, {30001, DTA_BLOB2, 250}}, {0x200B, {1, DTA_BLOB2, 40}},   {0x200C, {40000, DTA_UINT16, 2}},
        };
        for (auto& [id, e] : entries) r->entries[{kObject, id}] = e;
        return r;
    }();
    return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();
    Registry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t which = data[0], param = data[1];
    auto master = std::make_unique<fuzz::FuzzMaster>(data + 2, size - 2);
    int status = 0;
    std::vector<BYTE> answer;
    if (which & 1) {
        auto transport = std::make_unique<fuzz::FuzzTransport>();
        transport->Use(std::move(master), param & 0x80, param & 3);
        cKor3Stream stream(std::move(transport), 0);
        stream.m_pRegistryIO = &Registry();
        const std::vector<BYTE> message = ztest::Words({kObject, 0x2001, 4});
        std::vector<BYTE> packet;
        for (int i = 0; i <= (param & 0x7F) / 16; ++i) packet.insert(packet.end(), message.begin(), message.end());
        stream.TransmitMsg(packet, &status);
        stream.GetStreamIO()->ReadArray(&answer, -1);
    } else {
        cQdStream stream(std::make_unique<FuzzLayer>(std::move(master)));
        stream.m_pRegistryIO = &Registry();
        stream.m_open.deviceId = 2;
        // Reads and writes of each entry, a run of them in one packet.
        std::vector<BYTE> packet;
        for (int i = 0; i < 1 + (which >> 5); ++i) {
            const WORD id = static_cast<WORD>(0x2001 + (param + i) % 12);
            const bool write = (param >> 4) & 1;
            const UINT bytes = Registry().entries[{kObject, id}].size;
            std::vector<BYTE> request = ztest::Words({kObject, id, static_cast<WORD>(write ? 5 : 4)});
            if (write) request.resize(request.size() + (bytes + 1) / 2 * 2, 0x31);
            packet.insert(packet.end(), request.begin(), request.end());
        }
        stream.TransmitMsg(packet, &status);
        stream.GetStreamIO()->ReadArray(&answer, -1);
    }
    return 0;
}
