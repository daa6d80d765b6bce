// Device replies to registry datagrams, decoded by the registry as they
// arrive: in pieces of a size the input chooses, with atomic values, object
// reads with their length word, byte arrays with their counts, device error
// words and the recovery after a broken datagram. Nothing a device sends may
// crash the decoder or make it read past what arrived.
#include "FuzzFiles.h"
#include "FuzzSetup.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/registry/MemoryStreamIO.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Device {
    MemoryStreamIO io;
    CoRegistry reg;
};

// The units object answers reads of its length and decimal places; every
// parameter takes any value, so that decoded values are stored.
Device& TheDevice() {
    static Device* d = [] {
        auto* made = new Device;
        if (FAILED(made->reg.Create(REG_KOR3, static_cast<RevEnum>(28)))) std::abort();
        made->reg._SetCreated();
        for (RegistryIdType id : {0x2017, 0x2018, 0x2001}) {
            const RegistryIdType at[MAX_REGISTRY_DEPTH] = {0x5001, id, 0, 0, 0};
            if (RegNode* node = made->reg.GetRegNode(at)) {
                node->SetAttribute(ATTR_FnRead, TqlVariant(1));
                if (DescNode* desc = node->GetDesc()) {
                    desc->SetAttribute(ATTR_Min, TqlVariant(-2147483647));
                    desc->SetAttribute(ATTR_Max, TqlVariant(2147483647));
                }
            }
        }
        made->reg.SetStreamIO(&made->io);
        return made;
    }();
    return *d;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::AnswerEveryBox();
    TheDevice();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Device& d = TheDevice();
    // Online afresh: a hard error of the last input asked to go offline.
    if (FAILED(d.reg._SetOnlineStatus(1))) std::abort();
    // Each input is a reply of its own: nothing of the last one's datagram
    // (its state, its trace text) carries over.
    d.reg.GetDecoder().Reset();
    const size_t piece = data[0] % 16 + 1;
    for (size_t at = 1; at < size; at += piece) {
        d.io.Receive(std::vector<BYTE>(data + at, data + std::min(size, at + piece)));
        d.reg.GetDataPending();
    }
    std::vector<BYTE> rest;
    d.io.ReadArray(&rest, -1);
    if (d.reg.GetDecoder().TraceText().size() > DatagramDecoder::kMaxTraceText) std::abort();
    return 0;
}
