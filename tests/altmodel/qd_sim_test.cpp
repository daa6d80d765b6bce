// The register-mapped families' container end to end: a Vyx-B registry
// online to the simulated register-mapped drive (unit 2) through the
// register-mapped stream, the project tree built and shown, the setup page
// shown from the tree and bound through the family's control table, and
// the project report printed to PDF and read back with pdftotext: the
// status snapshot holds the values the drive gave and marks those it did
// not give.
#include "altmodel/CUAppQd.h"
#include "appframe/PrintJob.h"
#include "platform/gui/CDC.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "registry/RegNode.h"
#include "tests/appframe/PdfText.h"
#include "tests/platform/modal.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cQdStream.h"

#include <QDir>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

constexpr RegistryIdType kBusVoltage[2] = {0x509B, 0x21D2};  // AxisStatus.BusVoltage

class QdSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), 500);
        ini.Set("Commhub", "DirectReadTimeout", "1000");
        // The drive keeps its bus voltage in holding registers 40 and 41.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,480]})"));
        conn.reg = MakeRegistry(REG_VYXB, 28);
        RegNode* node = conn.reg->GetRegNode(Addr{kBusVoltage[0], kBusVoltage[1]});
        ASSERT_NE(node, nullptr);
        node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + 40));
        conn.reg->GetRegNode(Addr{0x50A9, 0x2339})->SetAttribute(ATTR_cvxValue, TqlVariant("Axis S"));
        conn.Open(Link::Tcp, 2, false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(uapp.Initialize(conn.reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()), 1);
    }
    void TearDown() override {
        uapp.ShutDown();
        conn.Close();
    }
    // Runs the view's ticks until done.
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done, 10000); }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cQdStream> conn;
    CUAppQd uapp;
};

TEST_F(QdSim, TheProjectOnlineToTheDriveShowsItsTreeAndPagesAndPrintsItsReport) {
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    const std::vector<std::string> rows = pv.Rows();
    const std::vector<std::string> expected = {"Axis S", "Status", "Graph", "Setup", "Motor", "Position", "Velocity",
                                               "Ramps", "Torque", "Tuning", "Shunt", "Teach", "Faults", "I/O",
                                               "Digital Inputs", "Digital Outputs", "Analog Input", "Analog Outputs"};
    EXPECT_EQ(rows, expected);

    // The setup page from the tree, its controls bound through the family's table.
    UAppNodeBase* setup = uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup);
    ASSERT_NE(setup, nullptr);
    pv.Click(setup);
    ASSERT_TRUE(Until([&] { return uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); }));
    EXPECT_EQ(uapp.GetBvmCurrent()->GetuiDialog(), 4442u);
    EXPECT_NE(uapp.GetControlTable().GetRegistryAddress(47904), nullptr);  // Setup.AxisName
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/qd_sim_setup.png").arg(dir)));
    }

    // The report: setup sections only; the status snapshot is read afresh.
    const std::string pdf = QDir::tempPath().toStdString() + "/altmodel_sim_report_" + std::to_string(getpid()) + ".pdf";
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&printer);
        CDC dc(&painter, &printer);
        PrintJob job(&dc);
        job.PrepareDC(&dc, nullptr);
        OnModal([](QWidget* dlg) {
            Click(dlg, CPrintOptionsDlg::kClearAll);
            Click(dlg, CPrintOptionsDlg::kSetup);
            Click(dlg, IDOK);
        });
        ASSERT_EQ(uapp.Print(&job), 1);
        for (int p = 0; p < job.GetNumPages(); ++p) {
            if (p > 0) printer.newPage();
            job.Print(&dc, p);
        }
        painter.end();
    }
    const std::string text = PdfText(pdf);
    std::remove(pdf.c_str());
    for (const char* present : {"Vyx-B Drive", "Filename", "Status", "Setup", "Faults", "n/a"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    EXPECT_EQ(text.find("Digital Inputs"), std::string::npos);  // the I/O sections were not chosen
    // The bus voltage the drive gave is printed, not marked.
    std::string busLine;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find("480") != std::string::npos || line.find("48.0") != std::string::npos) busLine = line;
    }
    EXPECT_FALSE(busLine.empty()) << text;
    EXPECT_EQ(busLine.find("n/a"), std::string::npos) << busLine;
}

}  // namespace
