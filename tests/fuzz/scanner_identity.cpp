// The device scanner's cycle over three unit ids, fed fuzzed replies through
// a master (see FuzzMaster.h): the identity block of the architecture
// family, its own-address and serial-number registers, and the ratings,
// drive type, option slots and firmware of the register-mapped drives.
// Whatever the devices answer, a record is filled or left empty.
#include "FuzzFiles.h"
#include "FuzzMaster.h"
#include "netbus/MbScannerBase.h"
#include "netbus/MbScannerManager.h"

#include <memory>
#include <stdexcept>

namespace {

class FuzzScanner : public MbScannerBase {
public:
    FuzzScanner(const uint8_t* data, size_t size) : m_master(data, size) {
        m_master.UseLocks(FALSE);
        m_pMaster = &m_master;
        EnableScanner(TRUE);
        SetDriveModelLookup([](int volts, int amps) { return (volts ^ amps) & 0xFF; });
    }
    ~FuzzScanner() override { m_pMaster = nullptr; }
    void Cycle() { DoWork(); }

protected:
    BOOL _OpenConnection() override { return TRUE; }
    BOOL _CloseConnection() override { return TRUE; }
    std::string _GetPath() override { return "COM 5:"; }

private:
    fuzz::FuzzMaster m_master;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Folder();
    static MbScannerManager* manager = new MbScannerManager();
    gpManager = manager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FuzzScanner scanner(data + 1, size - 1);
    const int first = data[0] % 3;
    scanner.SetModbusScanRange(first, first + 2);
    try {
        scanner.Cycle();
    } catch (const MbScannerException&) {
        // the cycle ended early
    }
    for (int i = 0; i < 4; ++i) (void)scanner.GetScannerInfo(i);
    return 0;
}
