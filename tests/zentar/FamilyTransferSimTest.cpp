// The programmable family's device procedures against the simulated device,
// over Modbus TCP and over a pseudo-terminal: a Vyx-P project downloaded
// (path picked by the scanner, identity, revisions, the registry's download,
// the reboot and reconnection) and uploaded into another document; the
// refusals that must leave the project as it was.
#include "../platform/qt_app.h"
#include "appframe/QdMultiDocTemplate.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/SimDeviceValues.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "zentar/ZentarTemplates.h"
#include "zentar/InitZentarDLL.h"
#include "zentar/cBaseStream.h"
#include "zentar/family/VyxProgDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>

namespace {

// A Vyx-P document made by its template, as File > New makes it.
struct VyxMade {
    std::unique_ptr<QdMultiDocTemplate> tmpl;
    std::unique_ptr<VyxProgDoc> doc;
    VyxMade() {
        size_t row = 0;
        while (kZentarTemplates[row].resourceId != VyxProgDoc::kTemplateVyxP) ++row;
        const ZentarTemplateRow& r = kZentarTemplates[row];
        tmpl = std::make_unique<QdMultiDocTemplate>(r.resourceId, &VyxProgDoc::classVyxProgDoc, nullptr, nullptr,
                                                    ZentarTemplateFileTest(row), "\nVyxP\nVyx-P Setup\nVyx-P (*.vyxp)\n.vyxp\n");
        doc.reset(static_cast<VyxProgDoc*>(tmpl->CreateNewDocument()));
    }
    ~VyxMade() {
        if (doc) tmpl->RemoveDocument(doc.get());
    }
    VyxProgDoc* operator->() const { return doc.get(); }
};

class VyxTransferSim : public testing::TestWithParam<Link> {
public:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(sim.Ok());
        SetUpFamilySim(ini, sim, 3000, 5000, 2);
        CmpFamilyDoc::SetDeviceChooser([this](CmpFamilyDoc::ScanRequest& r) {
            ++scans;
            r.modbusId = pickedId;
            return GetParam() == Link::Tcp ? std::string("127.0.0.1") : std::string("COM7");
        });
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
    }
    void TearDown() override {
        CmpFamilyDoc::SetDeviceChooser({});
        boxes.reset();
    }
    // A new project whose programs travel to the device (the description
    // data marks none), with the device holding what the procedures read.
    void Prepare(VyxMade& made) {
        ASSERT_TRUE(made->OnNewDocument());
        ASSERT_TRUE(made->_SetAddress(1));
        made->_SetEthernetAddress("127.0.0.1");
        CoRegistry& reg = made->GetCoRegistry();
        MarkProgramsForTransfer(reg);
        // One user program: a project downloads with its programs.
        ASSERT_EQ(reg._CreateProgramInstances(RID_Program, 1), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        made->GetRegistry()->GetInterfaceRev(rev, base);
        moduleRev = rev;
        baseRev = base;
        unsigned short type = 0;
        ASSERT_EQ(reg.GetDriveType(type), S_OK);
        driveType = type;
        Device(reg, "ProductRevInfo.RegistryRevision", moduleRev);
        Device(reg, "ProductRevInfo.PreventUpload", 0);
        Device(reg, "MotorAxis.DriveEnableStatus", 0);
        // The reboot after a download: the warm start, then a read of
        // MotorAxis.AtVel that proves the device is back.
        Device(reg, "SysProgram.WarmStart", 0);
        Device(reg, "MotorAxis.AtVel", 0);
        made->SetRebootDelayMs(100);
        made->SetRebootWaitSeconds(10);
        // Nothing runs on the device, and its program flash can be erased.
        for (std::vector<RegistryIdType> path : {std::vector<RegistryIdType>{0x5006, 0x206A},
                                                 std::vector<RegistryIdType>{RID_Program, 0x206B},
                                                 std::vector<RegistryIdType>{RID_SysProgram, 0x2025}}) {
            RegistryIdType at[MAX_REGISTRY_DEPTH] = {path[0], path[1], 0, 0, 0};
            TqlVariant v;
            ASSERT_EQ(reg.GetAttribute(at, ATTR_cvxValue, v), S_OK);
            DeviceAt(path, static_cast<size_t>(v.GetSize()), 0);
        }
        Identity(moduleRev, baseRev);
    }
    void Device(CoRegistry& reg, const char* name, int value) { SetSimValue(sim, reg, name, value); }
    void DeviceAt(const std::vector<RegistryIdType>& path, size_t size, int value) { SetSimValueAt(sim, path, size, value); }
    void Forget(CoRegistry& reg, const char* name) { ForgetSimValue(sim, reg, name); }
    // A Vyx-P drive (group 1, subgroup 5, model 1, option-1 6) with these interface revisions.
    void Identity(int option, int base, int option2 = 0, int option3 = 0, int product = -1) {
        char regs[160];
        std::snprintf(regs, sizeof regs, R"({"cmd":"set_identity","registers":[2837,1,5,%d,6,%d,%d,0,0,0,0,%d,%d,0]})",
                      product < 0 ? driveType : product, option2, option3, base, option);
        ASSERT_TRUE(sim.Cmd(regs));
    }
    std::string Shown() const {
        std::string all;
        for (const auto& b : boxes->Shown())
            if (b.text.find("motor") == std::string::npos && b.text.find("Motor") == std::string::npos)
                all += b.text + "\n";
        return all;
    }
    // The device's program flash was erased (the first step of writing to it).
    bool Erased() {
        const std::string dump = sim.Command(R"({"cmd":"regdev_dump"})");
        const size_t done = dump.find("handshakes");
        return done != std::string::npos && dump.find("5012.2025", done) != std::string::npos;
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::unique_ptr<plat::ScopedMessageBoxAnswer> boxes;
    int scans = 0;
    DWORD pickedId = 1;
    int moduleRev = 0, baseRev = 0, driveType = 1;
};

TEST_P(VyxTransferSim, AProjectDownloadedAndRebootedUploadsIntoAnotherDocument) {
    VyxMade made;
    Prepare(made);
    CoRegistry& reg = made->GetCoRegistry();
    TqlVariant source(3);
    ASSERT_EQ(reg.SetAttribute("MasterAxis.Source", ATTR_cvxValue, source), S_OK);
    made->GetRegistry()->SetTargetModified(1);

    made->OnDownload();
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(made->GetPathState(), GetParam() == Link::Tcp ? CmpFamilyDoc::EIP_PATH_USE_TCP : CmpFamilyDoc::EIP_PATH_USE_SERIAL);
    EXPECT_TRUE(made->IsConnected());
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
    made->DisconnectFromDevice(FALSE);

    // The remembered path serves the next download without the scanner.
    made->OnDownload();
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(Shown(), "");
    made->DisconnectFromDevice(FALSE);

    VyxMade copy;
    ASSERT_TRUE(copy->OnNewDocument());
    MarkProgramsForTransfer(copy->GetCoRegistry());
    StatusWnd window("Upload", nullptr, 0);
    copy->SetPathState(made->GetPathState());
    copy->SetDevicePath(made->GetDevicePath());
    copy->SetSerialPort(made->GetSerialPort());
    ASSERT_TRUE(copy->Upload(window, CDWordArray{1}, TRUE)) << Shown();
    EXPECT_EQ(Shown(), "");
    TqlVariant v;
    ASSERT_EQ(copy->GetCoRegistry().GetAttribute("MasterAxis.Source", ATTR_cvxValue, v), S_OK);
    EXPECT_EQ(static_cast<int>(v), 3);
    EXPECT_FALSE(copy->IsModified());
    copy->DisconnectFromDevice(FALSE);
}

struct Refusal {
    const char* what;
    std::function<void(VyxTransferSim&, CoRegistry&)> arrange;
    const char* box;  // a box text that must be shown
};

TEST_P(VyxTransferSim, RefusedDownloadsWriteNothingAndKeepTheProjectMarkedModified) {
    const Refusal refusals[] = {
        {"the drive is enabled",
         [](VyxTransferSim& t, CoRegistry& reg) { t.Device(reg, "MotorAxis.DriveEnableStatus", 1); },
         "while the drive is enabled"},
        {"a device newer than this program",
         [](VyxTransferSim& t, CoRegistry&) { t.Identity(40, t.baseRev); },
         "newer than what Caldris Pro"},
        {"another drive model", [](VyxTransferSim& t, CoRegistry&) { t.Identity(t.moduleRev, t.baseRev, 0, 0, t.driveType + 1); },
         "does not match the actual drive type"},
        {"the node address differs", [](VyxTransferSim& t, CoRegistry&) { t.pickedId = 2; }, "Node Address"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        VyxMade made;
        Prepare(made);
        CoRegistry& reg = made->GetCoRegistry();
        r.arrange(*this, reg);
        made->GetRegistry()->SetTargetModified(1);
        made->OnDownload();
        EXPECT_NE(Shown().find(r.box), std::string::npos) << Shown();
        EXPECT_FALSE(Erased());
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_FALSE(made->IsConnected());
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
        pickedId = 1;
    }
}

TEST_P(VyxTransferSim, ProtectedApplicationIsRefusedBeforeTheProjectIsConverted) {
    VyxMade made;
    Prepare(made);
    CoRegistry& reg = made->GetCoRegistry();
    made->SetPathState(CmpFamilyDoc::EIP_PATH_UNKNOWN);
    Device(reg, "ProductRevInfo.PreventUpload", 1);
    // The device's application is of another revision: an upload would
    // convert the project first.
    Device(reg, "ProductRevInfo.RegistryRevision", moduleRev - 1);
    made->OnUpload();
    EXPECT_NE(Shown().find("protected by the author"), std::string::npos) << Shown();
    RevEnum rev = REV_0;
    unsigned short base = 0;
    made->GetRegistry()->GetInterfaceRev(rev, base);
    EXPECT_EQ(rev, moduleRev);
    EXPECT_FALSE(made->IsConnected());
}

TEST_P(VyxTransferSim, GoingOnlineReportsAnUnreadableRevisionAsSuch) {
    VyxMade made;
    Prepare(made);
    made->OnDownload();
    ASSERT_EQ(Shown(), "");
    made->DisconnectFromDevice(FALSE);
    // The device runs the application of this project.
    TqlVariant sequence;
    ASSERT_EQ(made->GetCoRegistry().GetAttribute("ProductRevInfo.SequenceID", ATTR_cvxValue, sequence), S_OK);
    Device(made->GetCoRegistry(), "ProductRevInfo.SequenceID", static_cast<int>(static_cast<long>(sequence)));
    made->ReconnectAction();
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(made->IsConnected());
    made->DisconnectFromDevice(FALSE);

    Forget(made->GetCoRegistry(), "ProductRevInfo.RegistryRevision");
    made->ReconnectAction();
    EXPECT_NE(Shown().find("could not be read"), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find("newer"), std::string::npos);
    EXPECT_FALSE(made->IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Links, VyxTransferSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
