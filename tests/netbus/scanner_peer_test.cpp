// The IP scanner against a simulated device on a loopback address.
#include "netbus/MbIpScanner.h"
#include "netbus/MbRemoteModbus.h"
#include "netbus/MbScannerManager.h"
#include "scanner_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <thread>

namespace {

// The simulated device's replies are waited for far longer than a loaded
// machine can delay them.
const char* kIni = "[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\n"
                   "Scan COM6=0\nScan COM7=0\nScan COM8=0\nScan COM256=0\nPing_Timeout=300\nTCP_Timeout=5000\n";

std::vector<tagDevInfo> Found(MbScannerBase& s) {
    std::vector<tagDevInfo> out;
    for (int i = 0; i < MB_SCANNER_RECORDS; ++i) {
        tagDevInfo d = s.GetScannerInfo(i);
        if (d.status) out.push_back(d);
    }
    return out;
}

template <class Pred>
bool WaitFor(Pred pred, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

}  // namespace

TEST(IpScanner, FindsBothFamiliesAndReadsTheirIdentity) {
    scantest::MakeHome(kIni);
    scantest::SimDevice device("127.0.0.2");
    ASSERT_TRUE(device.Ready());
    const int port = device.Port();

    MbScannerManager manager;
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(port));
    manager.Go(127, 0, 0, 2, 0, 2, 1, 3);
    MbIpScanner& scanner = *manager.GetIpScanner(0);
    EXPECT_EQ(scanner.GetIpAddresses(), std::vector<std::string>{"127.0.0.2"});
    ASSERT_TRUE(WaitFor([&] { return Found(scanner).size() >= 2; }, 60000));
    manager.Stop();

    tagDevInfo arch, rk;
    for (const auto& d : Found(scanner)) (d.productSubGroup == 4 ? rk : arch) = d;
    EXPECT_EQ(arch.path, "127.0.0.2");
    EXPECT_EQ(arch.modbusId, 1);
    EXPECT_EQ(arch.productGroup, 1);
    EXPECT_EQ(arch.productSubGroup, 3);
    EXPECT_EQ(arch.productId, 11);
    EXPECT_EQ(arch.option1Id, 5);
    EXPECT_EQ(arch.baseFirmware, 0x41313230u);
    EXPECT_EQ(arch.baseIntfRev, 7);
    EXPECT_EQ(arch.moduleSerial, "SN12345678");
    EXPECT_EQ(arch.driveSerial, "DRV0000042");

    EXPECT_EQ(rk.modbusId, 2);
    EXPECT_EQ(rk.option1Id, 9);
    EXPECT_EQ(rk.productId, MbScannerBase::kNoModel);  // no drive-model table loaded
    EXPECT_EQ(rk.baseFirmware, 106u);
    EXPECT_EQ(rk.optionFirmware, 105u);
    // Only the address the user gave was dealt: every other scanner stays empty and disabled.
    for (int k = 1; k < 16; ++k) {
        EXPECT_TRUE(manager.GetIpScanner(k)->GetIpAddresses().empty());
        EXPECT_FALSE(manager.GetIpScanner(k)->IsEnabled());
    }
}

TEST(IpScanner, DealsAddressesOverSixteenScanners) {
    scantest::MakeHome(kIni);
    MbScannerManager manager;
    manager.Initialize();
    manager.StartScanner(127, 0, 3, 1, 3, 254, 1, 1);
    for (int k = 0; k < 16; ++k) {
        const auto list = manager.GetIpScanner(k)->GetIpAddresses();
        EXPECT_EQ(list.size(), k < 14 ? 16u : 15u) << k;
        EXPECT_EQ(list.front(), "127.0.3." + std::to_string(1 + k));
    }
    manager.StopScanner();
    manager.Destroy();
}

TEST(IpScanner, NoAddressMeansNoProbe) {
    scantest::MakeHome(kIni);
    MbScannerManager manager;
    manager.Initialize();
    manager.StartScanner(0, 0, 0, 1, 0, 10, 1, 1);  // A = 0: no IP scanning
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(manager.GetIpScanner(k)->IsEnabled());
    manager.StartScanner(127, 0, 4, 10, 4, 12, 1, 1);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(manager.GetIpScanner(k)->IsEnabled(), k < 3 ? TRUE : FALSE) << k;
        EXPECT_EQ(manager.GetIpScanner(k)->GetIpAddresses().size(), k < 3 ? 1u : 0u) << k;
    }
    EXPECT_EQ(manager.GetIpScanner(2)->GetIpAddresses().front(), "127.0.4.12");
    manager.StopScanner();
    MbIpScanner lone;
    lone.EnableScanner(TRUE);
    EXPECT_FALSE(lone.IsEnabled());
    EXPECT_EQ(lone.GetPath(), MbIpScanner::kDefaultAddress);
    manager.Destroy();

    MbScannerManager direct;  // Go with an all-zero network deals nothing
    direct.Go(0, 0, 0, 0, 0, 0, 1, 1);
    for (int k = 0; k < 16; ++k) {
        EXPECT_FALSE(direct.GetIpScanner(k)->IsEnabled());
        EXPECT_FALSE(direct.GetIpScanner(k)->IsBusy());
    }
    direct.Stop();
}

// The manager made at the program's start runs no IP scanner thread until a
// scan deals addresses; each scanner dealt one then runs (once, listed once
// by the list updater, however often the scan starts again), the others stay
// without a thread, and the manager's end ends them all.
TEST(IpScanner, ThreadsStartWithTheFirstScanThatDealsThemAnAddress) {
    scantest::MakeHome(kIni);
    MbScannerManager manager;
    manager.Initialize();
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(manager.GetIpScanner(k)->IsThreadAlive()) << k;
    const size_t listedAtStart = manager.m_updater.GetScanners().size();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        manager.StartScanner(127, 0, 4, 10, 4, 12, 1, 1);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(manager.GetIpScanner(k)->IsThreadAlive(), k < 3) << k;
        EXPECT_EQ(manager.m_updater.GetScanners().size(), listedAtStart + 3);
        manager.StopScanner();
    }
    manager.Destroy();
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(manager.GetIpScanner(k)->IsThreadAlive()) << k;
}

// The program's end in the middle of a scan of the simulated device: the
// list updater and every scanner are told to stop at once, each runs its end
// step (the scanner's connection closed), and no thread nor count is left.
TEST(ScannerManager, TheEndInTheMiddleOfAScanEndsEveryWorkerThroughItsEndStep) {
    scantest::MakeHome(kIni);
    scantest::SimDevice device("127.0.0.2");
    ASSERT_TRUE(device.Ready());
    MbScannerManager manager;
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(device.Port()));
    manager.Initialize();
    manager.StartScanner(127, 0, 0, 2, 0, 2, 1, 3);
    MbIpScanner& scanner = *manager.GetIpScanner(0);
    ASSERT_TRUE(WaitFor([&] { return Found(scanner).size() >= 2; }, 60000));
    ASSERT_TRUE(scanner.IsThreadAlive());
    ASSERT_TRUE(manager.m_updater.IsThreadAlive());
    manager.Destroy();
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_FALSE(scanner.IsThreadAlive());
    EXPECT_FALSE(scanner.IsBusy());
    EXPECT_FALSE(scanner.GetMaster()->IsConnected());
    EXPECT_FALSE(manager.m_updater.IsThreadAlive());
    EXPECT_EQ(gMbScannerRunningThreads.load(), 0);
    EXPECT_EQ(gpManager.load(), nullptr);
}

TEST(IpScanner, RefusedPortIsReportedAndRecordsStayEmpty) {
    scantest::MakeHome(kIni);
    const int port = scantest::FreePort("127.0.0.3");  // nobody listens there
    MbScannerManager manager;
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(port));
    manager.Go(127, 0, 0, 3, 0, 3, 1, 1);
    MbIpScanner& scanner = *manager.GetIpScanner(0);
    std::string seen;
    ASSERT_TRUE(WaitFor([&] {
        const std::string m = scanner.GetLastMessage();
        if (!m.empty()) seen = m;
        return seen.find("Not a valid Modbus device @ IP 127.0.0.3") != std::string::npos;
    }, 60000)) << seen;
    EXPECT_TRUE(Found(scanner).empty());
    manager.Stop();
}

// The scanners of the program live as long as it does: an address that
// cannot be reached at all (here a multicast one) ends no scanner, and the
// next scan's address is asked by the same scanner.
TEST(IpScanner, AnUnreachableAddressEndsNoScanner) {
    scantest::MakeHome(kIni);
    const int port = scantest::FreePort("127.0.0.3");  // nobody listens there
    MbScannerManager manager;
    for (int k = 0; k < 16; ++k) manager.GetIpScanner(k)->GetMaster()->Port(static_cast<WORD>(port));
    manager.Initialize();
    MbIpScanner& scanner = *manager.GetIpScanner(0);
    auto saw = [&](const std::string& text) {
        std::string seen;
        const bool ok = WaitFor([&] {
            const std::string m = scanner.GetLastMessage();
            if (!m.empty()) seen = m;
            return seen.find(text) != std::string::npos;
        }, 60000);
        EXPECT_TRUE(ok) << "waited for \"" << text << "\", last: " << seen;
        return ok;
    };
    manager.StartScanner(224, 0, 0, 1, 0, 1, 1, 1);
    EXPECT_TRUE(saw("224.0.0.1"));
    manager.StopScanner();
    manager.StartScanner(127, 0, 0, 3, 0, 3, 1, 1);
    EXPECT_TRUE(saw("Not a valid Modbus device @ IP 127.0.0.3"));
    EXPECT_TRUE(scanner.IsThreadAlive());
    manager.StopScanner();
    manager.Destroy();
}

TEST(CommScanner, FindsDevicesOnASerialPort) {
    const std::string home = scantest::MakeHome(
        "[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
        "Scan COM7=0\nScan COM8=0\nScan COM256=1\nComm_Timeout=5000\nComm_Message_Delay=10\n");
    scantest::SimDevice device;
    ASSERT_TRUE(device.Ready());
    ::setenv("CALDX_COM9", device.RtuPath().c_str(), 1);

    MbScannerManager manager;
    manager.Go(0, 0, 0, 0, 0, 0, 1, 3);
    MbCommScanner* scanner = manager.GetCommScanner(9);
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(manager.GetCommPorts(), std::vector<int>{9});  // ports 1..8 are switched off
    EXPECT_EQ(scanner->GetBaudRate(), 19200);
    EXPECT_EQ(scanner->GetOpenTimeout(), 500u);
    ASSERT_TRUE(WaitFor([&] { return Found(*scanner).size() >= 2; }, 60000));
    const std::vector<tagDevInfo> found = Found(*scanner);
    const tagDevInfo arch = scanner->GetScannerInfo(1);
    const tagDevInfo rk = scanner->GetScannerInfo(2);
    manager.Stop();
    EXPECT_EQ(manager.GetCommScanner(9), nullptr);  // the scan that Go set up is taken down

    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(arch.path, "COM 9:");
    EXPECT_EQ(arch.modbusId, 1);
    EXPECT_EQ(arch.productId, 11);
    EXPECT_EQ(arch.moduleSerial, "SN12345678");
    EXPECT_EQ(rk.path, "COM 9:");
    EXPECT_EQ(rk.modbusId, 2);
    EXPECT_EQ(rk.productSubGroup, 4);
    EXPECT_EQ(rk.option1Id, 9);
}

// Every IP scanner of a manager waits as the settings file says and looks
// for devices on its port; a file without them gives the defaults.
TEST(ScannerManager, EveryIpScannerTakesItsWaitsAndPortFromTheSettings) {
    struct Case {
        const char* ini;
        DWORD ping, tcp;
        WORD port;
    };
    const Case cases[] = {
        {"[Scanner]\nPing_Timeout=321\nTCP_Timeout=1234\n[TCP]\nPort=1502\n", 321, 1234, 1502},
        {"[Scanner]\nScan COM1=0\n", 500, 2000, 502},
    };
    ::unsetenv("CALDX_TCP_PORT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        scantest::MakeHome(c.ini);
        MbScannerManager manager;
        for (int k = 0; k < MbScannerManager::kIpScanners; ++k) {
            MbIpScanner& scanner = *manager.GetIpScanner(k);
            ASSERT_EQ(scanner.GetPingTimeout(), c.ping) << k;
            ASSERT_EQ(scanner.GetTcpTimeout(), c.tcp) << k;
            ASSERT_EQ(scanner.GetMaster()->Port(), c.port) << k;
        }
        MbIpScanner lone;
        EXPECT_EQ(lone.GetPingTimeout(), c.ping);
        EXPECT_EQ(lone.GetTcpTimeout(), c.tcp);
        EXPECT_EQ(lone.GetMaster()->Port(), c.port);
    }
}

TEST(ScannerManager, StartStopAndDestroyWithASilentPort) {
    const std::string home = scantest::MakeHome(
        "[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\nScan COM6=0\n"
        "Scan COM7=0\nScan COM8=0\nScan COM256=1\n[Serial]\nBaud Rate=115200\n");
    scantest::PtyPair pty(home);  // nothing answers on the other end
    ::setenv("CALDX_COM9", pty.a().c_str(), 1);

    MbScannerManager manager;
    manager.Initialize();
    ASSERT_TRUE(manager.IsInitialized());
    MbCommScanner* scanner = manager.GetCommScanner(9);
    ASSERT_NE(scanner, nullptr);
    EXPECT_FALSE(scanner->IsEnabled());
    manager.StartScanner(0, 0, 0, 0, 0, 0, 1, 4);
    EXPECT_TRUE(scanner->IsEnabled());
    EXPECT_EQ(scanner->GetBaudRate(), 115200);
    // Let the scanner's first request reach the silent line, so that it waits
    // in its time-out, then stop: it is held.
    ASSERT_TRUE(WaitFor([&] { return scanner->GetThreadState() == MbThinThread::eDoWork; }, 60000));
    const int line = ::open(pty.b().c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(line, 0);
    pollfd request{line, POLLIN, 0};
    EXPECT_EQ(::poll(&request, 1, 30000), 1);
    ::close(line);
    manager.StopScanner();
    EXPECT_FALSE(scanner->IsEnabled());
    EXPECT_TRUE(scanner->IsBusy());  // held, ready for the next scan
    EXPECT_TRUE(Found(*scanner).empty());

    manager.Destroy();
    EXPECT_FALSE(manager.IsInitialized());
    EXPECT_EQ(manager.GetCommScanner(9), nullptr);
    EXPECT_EQ(gpManager.load(), nullptr);
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(manager.GetIpScanner(k)->IsBusy());
}

// A device that takes the connection and never answers. Destroying the
// manager while a scanner is inside that exchange ends every thread once the
// exchange has timed out, destroys the scanners (ASan watches the thread's
// last steps) and clears the global manager pointer; a scan that Stop took
// down keeps the same objects for the next one.
TEST(ScannerManager, DestroyingTheManagerEndsAScannerStuckInAnExchange) {
    scantest::MakeHome("[Scanner]\nScan COM1=0\nScan COM2=0\nScan COM3=0\nScan COM4=0\nScan COM5=0\n"
                       "Scan COM6=0\nScan COM7=0\nScan COM8=0\nScan COM256=0\nPing_Timeout=300\nTCP_Timeout=300\n");
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.3", &a.sin_addr);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 8), 0);  // connections complete in the backlog; nothing answers
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const WORD port = ntohs(a.sin_port);
    auto manager = std::make_unique<MbScannerManager>();
    for (int k = 0; k < 16; ++k) manager->GetIpScanner(k)->GetMaster()->Port(port);
    manager->Go(127, 0, 0, 3, 0, 3, 1, 1);
    MbIpScanner* stuck = manager->GetIpScanner(0);
    ASSERT_TRUE(WaitFor([&] { return stuck->GetMaster()->IsConnected() != FALSE; }, 60000));
    EXPECT_EQ(gpManager.load(), manager.get());
    manager.reset();
    EXPECT_EQ(gpManager.load(), nullptr);
    EXPECT_EQ(gMbScannerRunningThreads.load(), 0);

    // Stop on the same kind of scan: the scanner's thread has ended and the
    // object stays, ready for another scan.
    manager = std::make_unique<MbScannerManager>();
    for (int k = 0; k < 16; ++k) manager->GetIpScanner(k)->GetMaster()->Port(port);
    manager->Go(127, 0, 0, 3, 0, 3, 1, 1);
    stuck = manager->GetIpScanner(0);
    ASSERT_TRUE(WaitFor([&] { return stuck->GetMaster()->IsConnected() != FALSE; }, 60000));
    manager->Stop();
    EXPECT_EQ(manager->GetIpScanner(0), stuck);
    EXPECT_FALSE(stuck->IsThreadAlive());
    EXPECT_FALSE(stuck->IsBusy());
    EXPECT_EQ(gpManager.load(), nullptr);
    manager.reset();
    ::close(listener);
}
