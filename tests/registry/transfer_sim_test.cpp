// Download and upload of a register-mapped drive end to end: the registry's
// datagrams through the register-mapped stream to the simulated drive at
// unit 2, over Modbus TCP and over a pseudo-terminal; progress, cancel and
// the guard value.
#include "RegistryFixture.h"
#include "SimRegistryFixture.h"
#include "drivelink/DisconnectException.h"
#include "drivelink/DlMessages.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/serialport.h"
#include "corelib/PrivilegedKey.h"
#include "registry/RegNode.h"
#include "zentar/cQdStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <functional>

namespace {

// The drive's register map: Modbus register of each parameter, and the
// parameters a download moves with their encode priority.
struct Mapped {
    RegistryIdType object, parameter;
    int reg;
    int priority;  // 0: not moved by itself
};
// Every parameter here is 32-bit: two registers, the low word second.
const Mapped kMap[] = {
    {0x50A9, 0x2383, 10, 0},  // Setup.ModulePrivilegedKey
    {0x50A2, 0x23B2, 12, 0},  // NVM.UpdatePredefinedSetup
    {0x50A2, 0x23B5, 14, 0},  // NVM.WriteRAMtoNVM
    {0x5019, 0x2069, 16, 0},  // Fault.DriveFaultsBitmap
    {0x50A9, 0x2387, 30, 0},  // Setup.OperatingMode
    {0x50A9, 0x2388, 32, 0},  // Setup.OperatingModeExpanded
    {0x50A9, 0x2333, 34, 0},  // Setup.AlternateOperatingModeDefault
    {0x50A9, 0x2045, 20, 1},  // Setup.Scale
    {0x50A9, 0x20F8, 22, 2},  // Setup.ShuntResistance
    {0x50A9, 0x20F6, 24, 3},  // Setup.ShuntMaxEnergy
};

class TransferSim : public SimRegistryTest<cQdStream> {
protected:
    void SetUp() override {
        SimRegistryTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_roles","key":11,"erase":13,"save":15,"guarded":[20,21,22,23,24,25],"busy_reads":2})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":10,"values":[0,0,0,0,0,0,0,0]})"));
    }
    // The drive's register map given to a new registry, except the
    // register of the parameter at `left` (of every parameter with left = -1),
    // which is taken away.
    CoRegistry& Connect(int left = 0x7FFF) {
        auto reg = MakeRegistry(REG_VYXB, 28);
        for (const Mapped& m : kMap) {
            RegNode* node = reg->GetRegNode(Addr{m.object, m.parameter});
            EXPECT_NE(node, nullptr) << std::hex << m.object << "." << m.parameter;
            if (!node) continue;
            // Holding registers count from 40001; the one left out is given
            // address 40000, which names no register.
            const bool kept = left != -1 && left != static_cast<int>(m.parameter);
            node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(kept ? 40001 + m.reg : 40000));
            if (m.priority == 0) continue;
            node->SetAttribute(ATTR_KorParameter, TqlVariant(1));
            node->SetAttribute(ATTR_cvxUserApplication, TqlVariant(1));
            node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(m.priority));
        }
        return Open(std::move(reg), 2, false);
    }
    std::vector<int> Holding(int address, int count) { return sim.RegisterMap("holding", address, count); }
    // The drive keeps its answer to the next write (the download's guard
    // value) back until ReleaseTheWrite: the download waits on it meanwhile.
    void HoldTheNextWrite() { ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":16,"count":1})")); }
    // Lets the held answer go, once the drive has the write.
    void ReleaseTheWrite() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (sim.Command(R"({"cmd":"held"})").find("\"held\": 1") == std::string::npos &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sim.Command(R"({"cmd":"release"})");
    }
    void SetValue(CoRegistry& reg, RegistryIdType object, RegistryIdType parameter, int value) {
        TqlVariant v(value);
        ASSERT_EQ(reg.SetAttribute(Addr{object, parameter}, ATTR_cvxValue, v), S_OK);
    }

};

TEST_P(TransferSim, ADownloadedDriveUploadsIntoAnEqualRegistry) {
    CoRegistry& source = Connect();
    SetValue(source, 0x50A9, 0x2045, 0x00012345);
    SetValue(source, 0x50A9, 0x20F8, 470);
    SetValue(source, 0x50A9, 0x20F6, -3);
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    // Through the interface, as a document downloads and uploads.
    StatusWnd progress("Download", nullptr, 10);
    EXPECT_EQ(source.GetRegistryInterface()->Download(&progress), S_OK);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(Holding(20, 6), (std::vector<int>{1, 0x2345, 0, 470, 0xFFFF, 0xFFFD}));
    // The guard value opened the drive and was taken back; the setup was
    // erased first and saved at the end.
    const std::string state = sim.Command(R"({"cmd":"regmap_state"})");
    EXPECT_NE(state.find("\"key_writes\": [" + std::to_string(PrivilegedKey::kDefault) + ", 0]"), std::string::npos)
        << state;
    EXPECT_NE(state.find("\"saved\": true"), std::string::npos);
    EXPECT_EQ(progress.m_nPos, progress.m_nRange);
    EXPECT_EQ(source.GetRegistryState(), REGSTATE_CREATED);

    conns.back().Close();  // one line, one master at a time
    CoRegistry& copy = Connect();
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.GetRegistryInterface()->Upload(&upload, 7), S_OK);
    plat::SetMessageBoxAnswerer(previous);
    // The motor list says that this fresh home has no motor files; the
    // transfer itself shows nothing.
    std::erase(boxes, std::string("No motors are defined in the motor ddf files."));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(copy.IsCreated());
    unsigned short driveType = 0;
    EXPECT_EQ(copy.GetDriveType(driveType), S_OK);
    EXPECT_EQ(driveType, 7);
    for (const Mapped& m : kMap)
        if (m.priority) {
            EXPECT_EQ(IntOf(copy, Addr{m.object, m.parameter}), IntOf(source, Addr{m.object, m.parameter}));
        }
    // The upload, too, leaves the drive closed.
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
}

// A download waits for the drive while dispatching the GUI's messages; a
// message that asks for another download, an upload or the end of the
// registry then is refused with the busy result, and the download goes on
// with its registry whole.
TEST_P(TransferSim, TransfersAndDestroyAskedForDuringADownloadAreRefused) {
    CoRegistry& source = Connect();
    SetValue(source, 0x50A9, 0x20F8, 470);
    IRegistry* reg = source.GetRegistryInterface();
    std::vector<HRESULT> asked;
    bool waiting = false;
    StatusWnd nested("Nested", nullptr, 10);
    plat::FunctionWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_USER) return 0;
        waiting = source.IsWaiting();
        asked = {reg->Download(&nested), reg->Upload(&nested, 7), reg->Destroy(),
                 reg->Create(REG_VYXB, static_cast<RevEnum>(28), 0, 7),
                 reg->Recreate(REG_VYXB, static_cast<RevEnum>(27), 0, 1)};
        ReleaseTheWrite();
        return 0;
    });
    // The drive answers the guard value once the message has come during that wait.
    HoldTheNextWrite();
    ASSERT_TRUE(::PostMessage(window.Handle(), WM_USER, 0, 0));
    plat::ScopedMessageBoxAnswer boxes;
    StatusWnd progress("Download", nullptr, 10);
    EXPECT_EQ(reg->Download(&progress), S_OK);
    EXPECT_TRUE(waiting);
    const HRESULT busy = CoRegistry::E_REG_BUSY;
    EXPECT_EQ(asked, (std::vector<HRESULT>{busy, busy, busy, busy, busy}));
    EXPECT_FALSE(source.IsWaiting());
    EXPECT_TRUE(source.IsCreated());
    EXPECT_EQ(source.GetInterfaceRevision(), 28);
    EXPECT_EQ(Holding(22, 2), (std::vector<int>{0, 470}));
    EXPECT_EQ(nested.m_nPos, 0);
    // Done waiting, the registry takes the same requests again.
    EXPECT_EQ(reg->Destroy(), S_OK);
}

// The document's stream as it is, except that resetting its counters finds
// the connection gone, as a transport does when it must be upgraded first.
class LostStream : public IStreamIO {
public:
    explicit LostStream(IStreamIO* s) : m_s(s) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m_s->QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetInSize(int* size) override { return m_s->GetInSize(size); }
    HRESULT ReadArray(std::vector<BYTE>* out, int n) override { return m_s->ReadArray(out, n); }
    HRESULT Read(BYTE* out, int n) override { return m_s->Read(out, n); }
    HRESULT Peek(BYTE* out, int n) override { return m_s->Peek(out, n); }
    HRESULT WriteArray(const std::vector<BYTE>* data) override { return m_s->WriteArray(data); }
    HRESULT Write(const BYTE* data, int n) override { return m_s->Write(data, n); }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Flush() override { return m_s->Flush(); }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetQueueCounts(UINT* dispatched, UINT* pending) override { return m_s->GetQueueCounts(dispatched, pending); }
    HRESULT ResetQueueCounters() override { throw CDisconnectException(14648, 14649); }
    HRESULT GetStatistics(int* in, int* out, UINT* dispatched, UINT* pending, int* spare, DWORD* bytes) override {
        return m_s->GetStatistics(in, out, dispatched, pending, spare, bytes);
    }
    HRESULT GetBlocksAnswered(DWORD* count) override { return m_s->GetBlocksAnswered(count); }

private:
    IStreamIO* m_s;
};

// A connection lost during a download with the two message ids of its
// problem and solution: the user sees them in a warning box, the drive is
// closed again, and the document hears that the connection ends.
TEST_P(TransferSim, ADisconnectDuringADownloadShowsItsWarning) {
    CoRegistry& source = Connect();
    LostStream lost(source.GetRegStream().GetStreamIO());
    source.GetRegStream().SetStreamIO(&lost);
    std::vector<plat::MessageBoxRequest> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    StatusWnd progress("Download", nullptr, 10);
    EXPECT_THROW(source.Download(&progress), CDisconnectException2);
    plat::SetMessageBoxAnswerer(previous);
    std::string problem, solution;
    drivelink::LoadMessage(14648, problem);
    drivelink::LoadMessage(14649, solution);
    ASSERT_FALSE(problem.empty());
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(problem), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(solution), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].type & MB_ICONEXCLAMATION, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(source.GetRegistryState(), REGSTATE_CREATED);
}

// With the registry trace log on, a download writes each value it sends
// under its parameter's name, and its milestones; an upload its groups and
// each value it decoded. The guard value is never written.
TEST_P(TransferSim, TheTraceLogFollowsADownloadAndAnUpload) {
    CoRegistry& source = Connect();
    SetValue(source, 0x50A9, 0x20F8, 470);
    plat::ScopedMessageBoxAnswer boxes;
    const std::string down = ini.File("download.log"), up = ini.File("upload.log");
    ASSERT_EQ(source.GetRegistryInterface()->SetTracing(1, down.c_str()), S_OK);
    StatusWnd progress("Download", nullptr, 10);
    EXPECT_EQ(source.Download(&progress), S_OK);
    source.GetRegistryInterface()->SetTracing(0, nullptr);
    const std::string log = dltest::ReadText(down);
    EXPECT_NE(log.find("Setup.ShuntResistance. "), std::string::npos) << log;
    EXPECT_NE(log.find("\n470 "), std::string::npos) << log;
    EXPECT_NE(log.find("Setup.ModulePrivilegedKey. "), std::string::npos) << log;
    EXPECT_EQ(log.find(std::to_string(PrivilegedKey::Value())), std::string::npos) << log;
    const size_t data = log.find("*** Data Download complete ****\n");
    EXPECT_NE(data, std::string::npos) << log;
    EXPECT_GT(log.find("*** Registry Download complete ****\n"), data) << log;

    conns.back().Close();
    CoRegistry& copy = Connect();
    ASSERT_EQ(copy.GetRegistryInterface()->SetTracing(1, up.c_str()), S_OK);
    StatusWnd upload("Upload", nullptr, 10);
    EXPECT_EQ(copy.GetRegistryInterface()->Upload(&upload, 7), S_OK);
    copy.GetRegistryInterface()->SetTracing(0, nullptr);
    const std::string back = dltest::ReadText(up);
    for (const char* line : {"***  Upload Encode Priority 1 ****\n", "***  Upload Encode Priority 3 ****\n",
                             "Decoded Setup.ShuntResistance. ", "*** Data upload complete ****\n"})
        EXPECT_NE(back.find(line), std::string::npos) << line << " in\n" << back;
}

TEST_P(TransferSim, ACancelledDownloadSaysTheDriveMayBePartlyConfigured) {
    CoRegistry& source = Connect();
    StatusWnd progress("Download", nullptr, 10);
    // The first parameter sent tells this window; it cancels from the GUI
    // thread's message loop, as the Cancel button would.
    plat::FunctionWindow canceller([&](UINT, WPARAM, LPARAM) -> LRESULT {
        progress.Cancel();
        return 0;
    });
    RegNode* first = source.GetRegNode(Addr{0x50A9, 0x2045});
    ASSERT_EQ(first->Subscribe(canceller.Handle(), ATTR_cvxValue, 0, 0), S_OK);
    // A slow drive: the cancel comes while parameters are still on their way.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":300,"fn":16,"count":-1})"));
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    EXPECT_TRUE(FAILED(source.Download(&progress)));
    plat::SetMessageBoxAnswerer(previous);
    first->_UnSubscribe(canceller.Handle(), ATTR_cvxValue);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("may hold an erased or partial configuration"), std::string::npos) << boxes[0];
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(source.GetSuspendCount(), 1);  // the auto-suspension of going online only
}

TEST_P(TransferSim, ARefusedParameterIsReportedAndFailsTheDownload) {
    CoRegistry& source = Connect();
    // The drive lacks the register of one parameter (and its erase leaves it out).
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_roles","key":11,"erase":13,"save":15,"guarded":[20,21,24,25],"busy_reads":2})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_remove","table":"holding","address":22})"));
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    StatusWnd progress("Download", nullptr, 10);
    const HRESULT hr = source.Download(&progress);
    plat::SetMessageBoxAnswerer(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("During Download, the following communication failures were detected:"),
              std::string::npos)
        << boxes[0];
    EXPECT_NE(boxes[0].find("Setup.ShuntResistance"), std::string::npos) << boxes[0];
    EXPECT_EQ(hr, E_FAIL);
    // The sequence still ran to its end: the drive saved what it took and is closed again.
    EXPECT_NE(sim.Command(R"({"cmd":"regmap_state"})").find(R"("saved": true)"), std::string::npos);
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
}

// A parameter that another command holds when the download reaches it (a
// direct read asked for while the download waits on the drive) is not sent:
// the download still sends the others and runs to its end, names the
// parameter in its box and fails.
TEST_P(TransferSim, AParameterMadeBusyDuringADownloadIsNamedAndFailsIt) {
    CoRegistry& source = Connect();
    SetValue(source, 0x50A9, 0x2045, 0x00012345);
    SetValue(source, 0x50A9, 0x20F8, 470);
    SetValue(source, 0x50A9, 0x20F6, -3);
    const std::vector<int> before = Holding(22, 2);
    RegNode* busy = source.GetRegNode(Addr{0x50A9, 0x20F8});  // Setup.ShuntResistance
    ASSERT_NE(busy, nullptr);
    StatusWnd progress("Download", nullptr, 10);
    bool madeBusy = false, answered = false;
    std::unique_ptr<plat::FunctionWindow> window;
    window = std::make_unique<plat::FunctionWindow>([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_USER) return 0;
        if (!madeBusy) {
            // A read of its own, as a direct read holds it until the answer.
            {
                auto guard = source.Lock();
                busy->SetCmdPending(RID_Read, 2);
            }
            madeBusy = true;
            ReleaseTheWrite();
            ::PostMessage(window->Handle(), WM_USER, 0, 0);
            return 0;
        }
        auto guard = source.Lock();
        if (progress.GetMessage() == "Downloading") {
            // Its answer arrives once the download has queued its writes.
            busy->CompleteCmd(RID_Read);
            answered = true;
            return 0;
        }
        ::PostMessage(window->Handle(), WM_USER, 0, 0);
        return 0;
    });
    // The drive answers the guard value once the message has come during that wait.
    HoldTheNextWrite();
    ASSERT_TRUE(::PostMessage(window->Handle(), WM_USER, 0, 0));
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    const HRESULT hr = source.Download(&progress);
    plat::SetMessageBoxAnswerer(previous);
    EXPECT_TRUE(madeBusy);
    EXPECT_TRUE(answered);
    EXPECT_EQ(hr, E_FAIL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("These parameters were not sent (busy):\nSetup.ShuntResistance"), std::string::npos)
        << boxes[0];
    // The others reached the drive; the busy one was not sent. The sequence
    // ran to its end: the drive saved and is closed again.
    EXPECT_EQ(Holding(20, 2), (std::vector<int>{1, 0x2345}));
    EXPECT_EQ(Holding(22, 2), before);
    EXPECT_EQ(Holding(24, 2), (std::vector<int>{0xFFFF, 0xFFFD}));
    EXPECT_NE(sim.Command(R"({"cmd":"regmap_state"})").find(R"("saved": true)"), std::string::npos);
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
}


// A changed value that the download cannot send (the drive maps it to no
// Modbus register, or the data do not move it): the download sends the
// others and completes, its box says how many changed values were not sent
// and the log names them. A value the drive holds anyway after its set-up
// is erased (the description's), and the drive's own address, are no loss
// and raise no box.
TEST_P(TransferSim, AChangedValueThatCannotBeSentIsCountedInTheBoxAndNamedInTheLog) {
    struct Case {
        const char* what;
        bool changed;         // the unsendable value is given another value
        bool movedByTheData;  // it carries the marks of the parameters a download moves
        const char* name;     // the unsendable parameter; empty: the first the project keeps
        bool reported;
    };
    const Case cases[] = {
        {"a project value at the drive's default", false, false, "", false},
        {"a project value changed", true, false, "", true},
        {"a moved value changed", true, true, "", true},
        {"the drive's address changed", true, false, "Setup.ModbusId", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CoRegistry& source = Connect();
        RegNode* unsendable = nullptr;
        std::function<void(RegNode*)> find = [&](RegNode* node) {
            for (const auto& ch : node->Children()) {
                if (unsendable) return;
                auto* child = static_cast<RegNode*>(ch.get());
                TqlVariant v;
                const int step = child->GetEncodePriority();
                if (!child->IsAtomic()) find(child);
                else if (child->GetAttribute(ATTR_ModbusAddrStart, v) && step >= 1 && step <= 3 &&
                         child->GetId() != 0x20F8 && child->GetAttribute(ATTR_cvxValue, v) &&
                         (v.vt == VT_I2 || v.vt == VT_I4 || v.vt == VT_UI2 || v.vt == VT_UI4))
                    unsendable = child;
            }
        };
        std::string name = c.name;
        {
            auto guard = source.Lock();
            if (name.empty()) find(source.GetDataRoot());
            else unsendable = source.GetRegNode(name.c_str(), -1);
            ASSERT_NE(unsendable, nullptr) << "the project keeps no value the drive maps to a register";
            unsendable->GetFullName(name);
            // The drive maps it to no register.
            if (c.name[0] == 0) unsendable->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40000));
            if (c.movedByTheData) {
                unsendable->SetAttribute(ATTR_KorParameter, TqlVariant(1));
                unsendable->SetAttribute(ATTR_cvxUserApplication, TqlVariant(1));
            }
        }
        if (c.changed) {
            TqlVariant v;
            ASSERT_EQ(source.GetAttribute(name.c_str(), ATTR_cvxValue, v), S_OK);
            TqlVariant other(static_cast<int>(static_cast<long>(v)) + 1);
            ASSERT_EQ(source.SetAttribute(name.c_str(), ATTR_cvxValue, other), S_OK) << name;
        }
        SetValue(source, 0x50A9, 0x20F8, 470);
        const std::string log = ini.File("unsent.log");
        std::remove(log.c_str());
        ASSERT_EQ(source.GetRegistryInterface()->SetTracing(1, log.c_str()), S_OK);
        StatusWnd progress("Download", nullptr, 10);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        EXPECT_EQ(source.Download(&progress), S_OK);
        source.GetRegistryInterface()->SetTracing(0, nullptr);
        if (c.reported) {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, "1 changed value was not sent: the drive keeps its default there. The log names it.");
            EXPECT_NE(dltest::ReadText(log).find("Not sent, " + name + ": no Modbus register on the drive"),
                      std::string::npos)
                << name << "\n" << dltest::ReadText(log);
        } else {
            EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
            EXPECT_EQ(dltest::ReadText(log).find("Not sent"), std::string::npos) << dltest::ReadText(log);
        }
        // The others reached the drive, which saved them and is closed again.
        EXPECT_EQ(Holding(22, 2), (std::vector<int>{0, 470}));
        EXPECT_NE(sim.Command(R"({"cmd":"regmap_state"})").find(R"("saved": true)"), std::string::npos);
        EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
        conns.back().Close();  // one line, one master at a time
    }
}

TEST_P(TransferSim, DeviceValuesOutsideTheLimitsAreListedAfterTheUpload) {
    CoRegistry& reg = Connect();
    // The drive holds 470 and 5; this registry takes at most 100 of the first.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,5,0,470]})"));
    RegNode* shunt = reg.GetRegNode(Addr{0x50A9, 0x20F8});
    ASSERT_EQ(shunt->SetAttribute(ATTR_Min, TqlVariant(0)), S_OK);
    ASSERT_EQ(shunt->SetAttribute(ATTR_Max, TqlVariant(100)), S_OK);
    SetValue(reg, 0x50A9, 0x20F8, 40);
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.find("During Upload") != std::string::npos) boxes.push_back(r.text);
        return IDOK;
    });
    StatusWnd progress("Upload", nullptr, 10);
    EXPECT_EQ(reg.GetRegistryInterface()->Upload(&progress, 7), S_OK);
    plat::SetMessageBoxAnswerer(previous);
    EXPECT_EQ(IntOf(reg, Addr{0x50A9, 0x2045}), 5);
    EXPECT_EQ(IntOf(reg, Addr{0x50A9, 0x20F8}), 40);  // kept, and said so
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Setup.ShuntResistance: the device's value 470 is outside its limits (0 to 100)"),
              std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[0].find("Setup.Scale"), std::string::npos) << boxes[0];

    // Values a later upload takes are not listed again.
    boxes.clear();
    previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        if (r.text.find("During Upload") != std::string::npos) boxes.push_back(r.text);
        return IDOK;
    });
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":22,"values":[0,70]})"));
    EXPECT_EQ(reg.GetRegistryInterface()->Upload(&progress, 7), S_OK);
    plat::SetMessageBoxAnswerer(previous);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(IntOf(reg, Addr{0x50A9, 0x20F8}), 70);
}

TEST_P(TransferSim, AnUpdateToRamWritesTheMarkedParametersUnderTheKey) {
    CoRegistry& reg = Connect();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_remove","table":"holding","address":22})"));
    // Changes made online mark their parameters.
    SetValue(reg, 0x50A9, 0x2045, 77);
    SetValue(reg, 0x50A9, 0x20F8, 5);
    ASSERT_EQ(reg.GetRegistrySubstate(), REGSUB_RAM_UPDATE);
    EXPECT_TRUE(FAILED(reg._UpdateModule()));
    EXPECT_EQ(Holding(20, 2), (std::vector<int>{0, 77}));
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
    // The refused parameter is still to be written, and the state says so.
    EXPECT_EQ(reg.GetRegistrySubstate(), REGSUB_RAM_UPDATE);
    EXPECT_EQ(reg.GetRegNode(Addr{0x50A9, 0x20F8})->GetUpdateFlag(), 2);
    EXPECT_EQ(reg.GetRegNode(Addr{0x50A9, 0x2045})->GetUpdateFlag(), 1);

    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":22,"values":[0,0]})"));
    EXPECT_EQ(reg._UpdateModule(), S_OK);
    EXPECT_EQ(Holding(22, 2), (std::vector<int>{0, 5}));
    EXPECT_EQ(reg.GetRegistrySubstate(), REGSUB_ONLINE);
    EXPECT_EQ(reg._UpdateModule(), E_FAIL);  // nothing left to write
}

// A project that gives the drive's registers to none (or not all) of the
// parameters a transfer cannot do without is refused at once, before
// anything is written to the drive, in a box that names them; nothing says
// the drive may be erased, and nothing waits for a reply that cannot come.
TEST_P(TransferSim, ATransferWithoutTheDrivesRegistersIsRefusedAndNamesThem) {
    struct Case {
        const char* what;
        bool download;
        int left;  // the parameter left without a register; -1: all
        std::vector<const char*> named;
        std::vector<const char*> notNamed;
    };
    const Case cases[] = {
        {"download, no map", true, -1,
         {"Setup.ModulePrivilegedKey", "NVM.UpdatePredefinedSetup", "NVM.WriteRAMtoNVM", "Fault.DriveFaultsBitmap"},
         {}},
        {"download, no erase register", true, 0x23B2, {"NVM.UpdatePredefinedSetup"}, {"Setup.ModulePrivilegedKey"}},
        {"upload, no map", false, -1, {"Setup.ModulePrivilegedKey"}, {}},
        {"upload, a value without its register", false, 0x20F8, {"Setup.ShuntResistance"},
         {"Setup.ModulePrivilegedKey"}},
    };
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        CoRegistry& reg = Connect(c.left);
        std::vector<std::string> boxes;
        auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        StatusWnd progress("Transfer", nullptr, 10);
        const HRESULT hr = c.download ? reg.GetRegistryInterface()->Download(&progress)
                                      : reg.GetRegistryInterface()->Upload(&progress, 7);
        plat::SetMessageBoxAnswerer(previous);
        EXPECT_EQ(hr, CoRegistry::E_REG_UNMAPPED);
        std::erase(boxes, std::string("No motors are defined in the motor ddf files."));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.download ? "The download was not started" : "The upload was not started"),
                  std::string::npos) << boxes[0];
        for (const char* name : c.named) EXPECT_NE(boxes[0].find(name), std::string::npos) << name << " in " << boxes[0];
        for (const char* name : c.notNamed) EXPECT_EQ(boxes[0].find(name), std::string::npos) << name << " in " << boxes[0];
        EXPECT_EQ(boxes[0].find("erased or partial"), std::string::npos) << boxes[0];
        // Nothing was written to the drive: no key, no erase.
        EXPECT_EQ(sim.CountFrames("0206") + sim.CountFrames("0210"), 0);
        EXPECT_EQ(Holding(10, 6), (std::vector<int>{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(Holding(20, 6), (std::vector<int>{0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(reg.GetRegistryState(), REGSTATE_CREATED);
        conns.back().Close();  // one line, one master at a time
    }
}

// Cancel while the drive has not yet answered the key that opens it ends
// the download there: the drive was neither erased nor written, the key
// goes back to 0, and the box says the configuration was not changed.
TEST_P(TransferSim, CancelBeforeTheDriveIsErasedEndsTheDownloadUnchanged) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
    CoRegistry& source = Connect();
    SetValue(source, 0x50A9, 0x20F8, 470);
    // The key's first write gets no answer; the Cancel comes while the
    // download waits for it.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":16,"count":1})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    StatusWnd progress("Download", nullptr, 10);
    // Cancel is pressed on the GUI thread, whose messages the download
    // dispatches while it waits; a watcher tells it once the key is on its way.
    plat::FunctionWindow cancel([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) progress.Cancel();
        return 0;
    });
    std::atomic<bool> over{false};
    std::thread watcher([&] {
        while (!over.load() && sim.CountFrames("0210") == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!over.load()) ::PostMessage(cancel.Handle(), WM_USER, 0, 0);
    });
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    const HRESULT hr = source.GetRegistryInterface()->Download(&progress);
    over = true;
    watcher.join();
    plat::SetMessageBoxAnswerer(previous);
    EXPECT_EQ(hr, E_ABORT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("cancelled before the device's configuration was changed"), std::string::npos) << boxes[0];
    EXPECT_EQ(Holding(20, 6), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Holding(12, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(source.GetRegistryState(), REGSTATE_CREATED);
}

INSTANTIATE_TEST_SUITE_P(Links, TransferSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
