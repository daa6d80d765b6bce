// The tunnelled menu-parameter client (the vendor parameter channel in
// Modbus function 0x40) fed fuzzed replies through a master (see
// FuzzMaster.h). Input: the menu, the parameter, then the replies. Whatever
// the drive answers, a read gives a value or 0.
#include "FuzzFiles.h"
#include "FuzzMaster.h"
#include "netbus/KwCmp.h"

namespace {

class Client : public KwCmp {
protected:
    void DoWork() override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz::FuzzMaster master(data + 2, size - 2);
    master.UseLocks(FALSE);
    Client client;
    client.Connect(&master);
    // Several reads on one connection: the sequence number moves on.
    for (int i = 0; i < 3; ++i) (void)client.ReadMenuParam(data[0] + i, data[1]);
    return 0;
}
