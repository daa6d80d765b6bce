// A ".tst" script run by the main frame's timer against the simulated
// device: the document downloads the script's "Set:" lines as drive
// parameters over Modbus TCP and reads one back for "Get:".
#include "platform/folders.h"
#include "AppframeTest.h"
#include "RecordingHooks.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "netbus/MbRemoteModbus.h"
#include "platform/gui/CWinApp.h"
#include "platform/profile.h"
#include "sim/SimDevice.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace aft;

namespace {

// Drive parameter menu.param is holding register menu * 100 + param - 1.
bool ParseSet(const std::string& line, int& menu, int& param, int& value) {
    // The word before the colon is not looked at. All three numbers must be read for the line to
    // count: "Set: 11.23 = 42" gives menu 11, parameter 23 and value 42. On failure some of the
    // outputs may already be written.
    const size_t colon = line.find(':');
    return colon != std::string::npos && std::sscanf(line.c_str() + colon + 1, " %d.%d = %d", &menu, &param, &value) == 3;
}

// Replaces the logging of TestDoc with real Modbus traffic for the download and the read-back. The
// sets are kept first and written later, each step opens its own connection, and the results go
// into the shared DocLog for the test to check.
class SimDoc : public TestDoc {
    CALDX_DECLARE_DYNCREATE(SimDoc)
public:
    void LoadArrayBatchTestSets(CStringArray& sets) override { m_sets = sets; }
    void BatchTestDownLoad() override {
        MbRemoteModbus master;
        // Without a connection nothing is logged, so the test sees the missing "write" entries.
        if (!Connect(master)) return;
        for (const std::string& s : m_sets) {
            int menu, param, value;
            // Lines that do not parse are skipped. 11.23 goes to register 11 * 100 + 23 - 1 =
            // 1122, and 1.1 to register 100.
            if (ParseSet(s, menu, param, value))
                DocLog::Get().calls.push_back("write " + std::to_string(master.PresetSingleRegister(
                                                             1, static_cast<WORD>(menu * 100 + param - 1),
                                                             static_cast<WORD>(value))));
        }
        master.CloseConnection(TRUE);
    }
    void GetBatchTestParameter(std::string line) override {
        int menu = 0, param = 0;
        MbRemoteModbus master;
        // A line without a colon is read from its start, because npos + 1 wraps to 0. The
        // connection is only tried once both numbers are there.
        if (std::sscanf(line.c_str() + line.find(':') + 1, " %d.%d", &menu, &param) != 2 || !Connect(master)) return;
        std::vector<WORD> values(1);
        const WORD result = master.ReadOutputRegisters(1, static_cast<WORD>(menu * 100 + param - 1), 1, values);
        DocLog::Get().calls.push_back("read " + std::to_string(result) + " " +
                                      std::to_string(values[0]));
        master.CloseConnection(TRUE);
    }

private:
    // The script's "BatchIP:" (host:port) tells where the device is.
    static bool Connect(MbRemoteModbus& master) {
        std::string ini;
        GetINIFileName(ini);
        const std::string where = plat::ProfileString("TCP", "BatchIP", "", ini);
        // Splits at the last colon. An empty or missing entry has none and counts as no
        // connection; what follows the colon must be a number, or std::stoi throws.
        const size_t colon = where.rfind(':');
        if (colon == std::string::npos) return false;
        return master.openConnection(FALSE, where.substr(0, colon), static_cast<WORD>(std::stoi(where.substr(colon + 1))),
                                     2000) != FALSE;
    }
    CStringArray m_sets;
};
CALDX_IMPLEMENT_DYNCREATE(SimDoc, TestDoc)

TEST(BatchSim, AScriptDownloadsItsSetsToTheDeviceAndReadsOneBack) {
    App();
    TempHome home;
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    // The log is shared by all tests of the program, so entries from earlier ones would upset the
    // count of writes.
    DocLog::Get().calls.clear();

    CWinApp app;
    app.AddDocTemplate(std::make_unique<QdMultiDocTemplate>(3290, RUNTIME_CLASS(SimDoc), nullptr, RUNTIME_CLASS(TestView),
                                                            nullptr, "\nKor3Axis\nKor3\n\n.kor3\n"));
    auto hooks = std::make_shared<HookLog>();
    MainFrame frame(std::make_unique<RecordingHooks>(hooks));
    ASSERT_TRUE(frame.LoadFrame());

    // Writes a project file that TestDoc::Serialize accepts when the script opens it.
    SimDoc saved;
    const std::string project = home.File("axis1.kor3");
    ASSERT_TRUE(saved.OnSaveDocument(project.c_str()));
    hooks->script = home.File("download.tst");
    // One keyword is in lower case on purpose of coverage: both set lines must be downloaded. They
    // stand before "Open:", so they have to be kept until "Download:".
    WriteFile(hooks->script, "Comm: TCP\n"
                             "BatchIP: 127.0.0.1:" + std::to_string(sim.TcpPort()) + "\n"
                             "Set: 11.23 = 42\n"
                             "set: 1.1 = 1500\n"
                             "Open: " + project + "\n"
                             "Download:\n"
                             "Get: 11.23\n"
                             "Text: finished\n");
    frame.SendCommand(ID_BATCH_TEST);
    // While the script runs, starting another is disabled and aborting is enabled.
    EXPECT_FALSE(frame.OnUpdateBatchTest());
    EXPECT_TRUE(frame.OnUpdateAbortBatchTest());
    ASSERT_TRUE(ProcessUntil([&] { return !frame.IsBatchTestRunning(); }));

    EXPECT_EQ(frame.GetBatchCommMode(), 3);
    const std::vector<std::string>& calls = DocLog::Get().calls;
    // One successful write for each set line.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "write 0"), 2);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "read 0 42"), calls.end());
    // Asks the simulator itself, so the value is known to have reached the device and not just to
    // have been sent.
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":1,"param":1})").find("\"value\": 1500"), std::string::npos);
    const std::string log = ReadFile(plat::PrivateLogFolder() + "BatchTest.log");
    EXPECT_NE(log.find("File: " + project + "\r\n"), std::string::npos);
    EXPECT_NE(log.find("Download:\r\n"), std::string::npos);
    // The text is logged with the space that followed its colon.
    EXPECT_NE(log.find(" finished\r\n== Batch Testing Complete ==\r\n"), std::string::npos);
}

}  // namespace
