// Download and upload of the largest registry of the registry-protocol
// families against the simulated device over Modbus TCP, then a Kor-3
// project document's download (checks, transfer, restart, reconnect) and an
// upload of it into a new document, as the program's commands run them.
// What travels is what the description data mark to travel, a new project
// and one with every such value edited. Prints, for each direction, the
// registry packets and the round trips on the wire (a block sent before the
// answer to the one before it came travels in that round trip) next to the
// least that the same bytes need when every block is filled, beside the least that
// the same messages need when each still waits for the reply to the one
// before it, and the time, and each
// parameter that comes back different (then it exits 2). The goal: at most
// 1.1 times the least round trips in each direction (it exits 2 when one is
// missed). Not a test.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LargestRegistry.h"
#include "bench/BenchSmoke.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/IRegistryIO.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "registry/VariantInt.h"
#include "tests/drivelink/Env.h"
#include "tests/registry/StreamTraffic.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "zentar/cKor3Stream.h"

namespace {

using Clock = std::chrono::steady_clock;

using traffic::Traffic;

constexpr double kGoalRatio = 1.1;
// Set when a transfer took more round trips than the goal allows.
bool g_missed = false;

// With CALDX_BENCH_BLOCKS set, each block of the last transfer: its request
// and answer bytes and the start of what it carried.
void PrintBlocks(SimDevice& sim) {
    if (!std::getenv("CALDX_BENCH_BLOCKS")) return;
    for (const traffic::Block& b : traffic::Blocks(sim))
        std::printf("    block %4ld out %4ld back%s%s  %.40s\n", b.request, b.answer, b.reset ? "  (restart)" : "",
                    b.ahead ? "  (ahead: no round trip of its own)" : "", b.payload.c_str());
}

void Print(const char* what, const Traffic& t, double ms) {
    const double ratio = static_cast<double>(t.roundTrips) / static_cast<double>(t.Least());
    const bool met = ratio <= kGoalRatio;
    g_missed = g_missed || !met;
    std::printf("%-30s %6ld packets  %6ld round trips  least %6ld (%.2f x: %s)  %8ld bytes out  %8ld bytes back  %9.1f ms\n",
                what, t.packets, t.roundTrips, t.Least(), ratio, met ? "met" : "MISSED", t.requestBytes, t.answerBytes,
                ms);
    // Each message waits for the reply to the one before it (its reads decide
    // what comes next, a write must be taken first, or a restart must stand):
    // this is the least with the same messages, each filling its blocks.
    std::printf("%-30s %6ld messages, one after another: least %ld round trips (%s)\n", "", t.messages,
                t.leastByMessages, t.roundTrips <= t.leastByMessages ? "reached" : "NOT reached");
}

struct Connection {
    std::unique_ptr<cKor3Stream> stream;
    IRegistryIO* io = nullptr;

    bool Open(CoRegistry& reg) {
        void* found = nullptr;
        reg.GetRegistryInterface()->QueryInterface(IID_IRegistryIO, &found);
        io = static_cast<IRegistryIO*>(found);
        stream = cBaseStream::BeginThread<cKor3Stream>();
        stream->m_pRegistryIO = io;
        if (stream->OpenTcp(1, "127.0.0.1", FALSE) != 0) return false;
        if (!stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 5000)) return false;
        io->SetStreamIO(stream->GetStreamIO());
        return reg._SetOnlineStatus(1) == S_OK;
    }
    void Close(CoRegistry& reg) {
        reg._SetOnlineStatus(0);
        if (stream) {
            stream->CloseStream();
            stream->EndThread();
        }
        reg.SetStreamIO(nullptr);
        stream.reset();
    }
};

// Puts a zero of the registry's size for a parameter into the device.
void DeviceZero(SimDevice& sim, CoRegistry& reg, RegistryIdType object, RegistryIdType parameter) {
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, parameter, 0, 0, 0};
    TqlVariant v;
    if (FAILED(reg.GetAttribute(at, ATTR_cvxValue, v))) return;
    sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(parameter) +
            R"(],"value":")" + std::string(static_cast<size_t>(v.GetSize()) * 2, '0') + "\"}");
}

// A Kor-3 project downloaded by its document and uploaded into a new one,
// new or with every value that travels edited: prints the registry packets,
// round trips and time of each (the download's restart included). True when
// both completed and the upload brought the whole registry back.
bool DocumentRoundTrip(SimDevice& sim, dltest::HomeEnv& home, bool edit) {
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
        dltest::WriteText(home.File(f), "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n");
    // The upload does not go on to the device's non-volatile values.
    home.Set("PreferencesCaldrOperation", "UploadNVMOptions", "1");
    const auto newProject = [](SimFamilyDoc& doc) {
        if (!doc.OnNewDocument()) return false;
        doc.chosenPath = "127.0.0.1";
        doc._SetAddress(1);
        return doc.GetCoRegistry()._CreateProgramInstances(0x500A, 1) == S_OK;
    };
    SimFamilyDoc source;
    if (!newProject(source)) return false;
    // The drive's type and address stay those of the drive.
    const int edited = edit ? wholetransfer::EditEveryTravellingValueBut(
                                  source.GetCoRegistry(), {"MotorAxis.DriveType", "MotorAxis.LineVoltage"})
                            : 0;
    source._SetAddress(1);
    source.GetRegistry()->SetTargetModified(1);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    source.GetRegistry()->GetInterfaceRev(rev, base);
    sim.Cmd(SimIdentityCommand(SimFamilyDoc::kCode, base, static_cast<WORD>(rev)));
    for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B}, {0x5012, 0x2025},
                                {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
        DeviceZero(sim, source.GetCoRegistry(), object, item);
    sim.Cmd(R"({"cmd":"regdev_set_key","key":"reboot_ms","value":0})");
    sim.Cmd(R"({"cmd":"clear_log"})");
    auto t0 = Clock::now();
    const BOOL down = source.Download();
    const double downMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const Traffic downTraffic = traffic::Read(sim);
    PrintBlocks(sim);
    source.DisconnectFromDevice(0);

    SimFamilyDoc copy;
    if (!newProject(copy)) return false;
    ZentarBaseDoc::DevicePath path;
    path.ip = "127.0.0.1";
    copy.SetUploadPath(path);
    StatusWnd progress("Upload", nullptr, 0);
    sim.Cmd(R"({"cmd":"clear_log"})");
    t0 = Clock::now();
    const BOOL up = copy.Upload(progress, CDWordArray{1}, 0);
    const double upMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const Traffic upTraffic = traffic::Read(sim);
    PrintBlocks(sim);
    copy.DisconnectFromDevice(0);
    std::printf("Kor-3 project document, %s (%d values edited): download %s, upload %s\n",
                edit ? "edited" : "unedited", edited, down ? "completed" : "FAILED", up ? "completed" : "FAILED");
    Print(edit ? "document download (edited)" : "document download (unedited)", downTraffic, downMs);
    Print(edit ? "document upload (edited)" : "document upload (unedited)", upTraffic, upMs);
    const std::string differing =
        wholetransfer::DifferencesBut(source.GetCoRegistry(), copy.GetCoRegistry(), {wholetransfer::kLinkAddress});
    if (!differing.empty()) std::printf("differs after the round trip:\n%s\n", differing.c_str());
    return down && up && differing.empty();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) {
        std::fprintf(stderr, "box: %s\n", r.text.c_str());
        return plat::DefaultAnswer(r.type);
    });
    dltest::HomeEnv home;
    setenv("CALDX_SOURCE_DIR", CALDX_SOURCE_DIR_DEFAULT, 0);  // where tests/sim lives
    SimDevice sim(false);
    if (!sim.Ok()) {
        std::fprintf(stderr, "the simulated device did not start\n");
        return 1;
    }
    home.Set("TCP", "Port", std::to_string(sim.TcpPort()));
    home.Set("TCP", "NormalTimeout", "2000");
    home.Set("Commhub", "DirectReadTimeout", "20000");
    sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})");
    sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})");

    const RevEnum rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    int most = 0;
    const RegTypeEnum largest = LargestRegistryType(
        [](CoRegistry& reg) { return reg.GetRegistryCategory() == 1 || reg.GetRegistryCategory() == 2; }, most);
    bool whole = true;
    // The registry as a new project holds it, then with every value that
    // travels edited: the description data decide what goes.
    for (bool edit : {false, true}) {
        CoRegistry source;
        if (FAILED(source.Create(largest, rev))) return 1;
        source._SetCreated();
        const int edited = edit ? wholetransfer::EditEveryTravellingValue(source) : 0;
        // A project carries a user program, and an option module's project its
        // special programs too: the download creates at least one of each.
        source._CreateProgramInstances(RID_Program, 1);
        if (source.GetRegistryCategory() == 2) source._CreateProgramInstances(0x5063, 1);
        std::printf("%s: registry type %d at revision %d: %d parameters, %d of them edited\n",
                    edit ? "edited" : "unedited", static_cast<int>(largest), static_cast<int>(rev), most, edited);

        DeviceZero(sim, source, 0x5006, 0x206A);  // nothing moves
        DeviceZero(sim, source, 0x500A, 0x206B);  // no program runs
        DeviceZero(sim, source, 0x5012, 0x2025);  // the erase is idle

        Connection link;
        if (!link.Open(source)) {
            std::fprintf(stderr, "could not connect\n");
            return 1;
        }
        sim.Cmd(R"({"cmd":"clear_log"})");
        StatusWnd progress("Download", nullptr, 10);
        auto t0 = Clock::now();
        const HRESULT down = source.GetRegistryInterface()->Download(&progress);
        const double downMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const Traffic downTraffic = traffic::Read(sim);
        PrintBlocks(sim);
        link.Close(source);

        CoRegistry copy;
        if (FAILED(copy.Create(largest, rev))) return 1;
        copy._SetCreated();
        unsigned short driveType = 0;
        source.GetDriveType(driveType);
        if (!link.Open(copy)) {
            std::fprintf(stderr, "could not connect\n");
            return 1;
        }
        sim.Cmd(R"({"cmd":"clear_log"})");
        StatusWnd upload("Upload", nullptr, 10);
        t0 = Clock::now();
        const HRESULT up = copy.GetRegistryInterface()->Upload(&upload, driveType);
        const double upMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const Traffic upTraffic = traffic::Read(sim);
        PrintBlocks(sim);
        link.Close(copy);

        Print(edit ? "download (edited)" : "download (unedited)", downTraffic, downMs);
        Print(edit ? "upload (edited)" : "upload (unedited)", upTraffic, upMs);
        const std::vector<std::string> differing = wholetransfer::Differences(source, copy);
        for (const std::string& d : differing) std::printf("differs: %s\n", d.c_str());
        std::printf("download 0x%08X, upload 0x%08X, %zu parameters differ after the round trip\n",
                    static_cast<unsigned>(down), static_cast<unsigned>(up), differing.size());
        whole = whole && SUCCEEDED(down) && SUCCEEDED(up) && differing.empty();
    }
    bool document = true;
    for (bool edit : {false, true}) document = DocumentRoundTrip(sim, home, edit) && document;
    std::printf("goal: at most %.1f x the least round trips in each direction: %s\n", kGoalRatio,
                g_missed ? "MISSED" : "met");
    if (!whole || !document) return 2;
    return g_missed ? bench::GoalMissed() : 0;
}
