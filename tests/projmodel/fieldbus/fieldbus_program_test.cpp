// The DeviceNet and Profibus pages in the program, as a user works them
// against the simulated drive: File > New makes a Kor-3DN and a Kor-3PB
// project, the pages are chosen in the project's tree, a variable is dropped
// on the DeviceNet assembly map and modules are added to the Profibus map,
// each project is downloaded to a drive that reports its module, and online
// the DeviceNet page's lights follow the module's status on the drive and
// the Profibus data view holds a row per mapped word.
#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/fieldbus/UApp3Dn.h"
#include "projmodel/fieldbus/UApp3Pb.h"
#include "projmodel/fieldbus/ZentarDeviceNet.h"
#include "projmodel/fieldbus/vmDn.h"
#include "projmodel/fieldbus/vmPb.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/projmodel/io/KorProgramSim.h"

#include <cstdio>
#include <vector>

namespace {

using namespace korprogram;

constexpr UINT kKor3DnTemplate = 3301, kKor3PbTemplate = 3298;

class FieldbusProgram : public KorProgramSim {
protected:
    void SetUp() override {
        TqlWinRegistry().SetUserLevel("DeviceNetLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProfibusLevel", USER_LEVEL_SYSTEM);
        KorProgramSim::SetUp();
    }
    // File > New of that kind at the drive's address, with one user program.
    ZentarBaseDoc* NewOf(UINT id, const char* kind, bool program) {
        ZentarBaseDoc* doc = NewProjectThroughMenu(*app, FindTemplate(*app, id), QString::fromLatin1(kind));
        if (!doc || !doc->_SetAddress(1)) return nullptr;
        MarkProgramsForTransfer(doc->GetCoRegistry());
        roundtrip::MarkInstancesForTransfer(doc->GetCoRegistry());
        if (program && FAILED(doc->GetCoRegistry()._CreateProgramInstances(0x500A, 1))) return nullptr;
        return doc;
    }
    // The drive made for the project, its identity naming the fieldbus
    // module (option words 2 and 3).
    void DriveWithModule(ZentarBaseDoc& doc, unsigned option2, unsigned option3) {
        ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, doc));
        unsigned short driveType = 0;
        ASSERT_EQ(doc.GetRegistry()->GetDriveType(driveType), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(rev, base);
        char identity[200];
        std::snprintf(identity, sizeof identity,
                      R"({"cmd":"set_identity","registers":[2837,1,%u,%u,%u,%u,%u,16689,8224,16946,8224,%u,%u,0,0]})",
                      static_cast<unsigned>(doc.GetProductSubGroupFromRegistry()), static_cast<unsigned>(driveType),
                      static_cast<unsigned>(roundtrip::kKor3Module), option2, option3, static_cast<unsigned>(base),
                      static_cast<unsigned>(rev));
        ASSERT_TRUE(sim.Cmd(identity));
    }
    bool DownloadTo(ZentarBaseDoc& doc) {
        PickFirstScannedDevice(nullptr, nullptr);
        app->Frame()->SendCommand(kDownload);
        return doc.IsConnected();
    }
    // The drive holds hex at the project's parameter, padded with zeros to
    // the parameter's size in the project.
    void Hold(ZentarBaseDoc& doc, std::vector<RegistryIdType> path, std::string hex) {
        path.resize(5, 0);
        TqlVariant v;
        ASSERT_EQ(doc.GetRegistry()->GetAttribute(path.data(), ATTR_cvxValue, v), S_OK);
        const size_t size = static_cast<size_t>(v.GetSize()) * 2;
        ASSERT_LE(hex.size(), size);
        hex.resize(size, '0');
        std::string at;
        for (RegistryIdType id : path)
            if (id) at += (at.empty() ? "" : ",") + std::to_string(id);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + at + R"(],"value":")" + hex + "\"}"));
    }
    static CByteArray DnTable(ZentarBaseDoc& doc) {
        const RegistryIdType at[5] = {ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly,
                                      ZentarDeviceNet::kAssemblyTable, 0, 0};
        return StoredBytes(doc.GetRegistry(), at);
    }
    static int FirstOfType(ZentarBaseDoc& doc, int type) {
        IKor3Variables* vars = nullptr;
        if (FAILED(doc.GetRegistry()->GetZentarVariables(&vars)) || !vars) return 0;
        const int handle = FirstVariableOfType(vars, type);
        vars->Release();
        return handle;
    }
    bool Online(ZentarBaseDoc& doc, UINT on) {
        if (doc.GetRegistry()->SetOnlineStatus(static_cast<int>(on)) != S_OK) return false;
        return ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == on; }, 10000);
    }
};

TEST_F(FieldbusProgram, TheDeviceNetAndProfibusPagesAreWorkedFromTheTreeAndGoOnlineToTheDrive) {
    // A Kor-3DN project: the DeviceNet page from the tree, a bit variable
    // dropped on the first bit of assembly block 1.
    ZentarBaseDoc* doc = NewOf(kKor3DnTemplate, "Kor-3DN Setup", true);
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    auto* dnNode = dynamic_cast<UApp3Dn*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idDn));
    ASSERT_NE(dnNode, nullptr) << "a Kor-3DN project has a DeviceNet node";
    auto* dn = dynamic_cast<vmDn*>(Choose(*doc, dnNode));
    ASSERT_NE(dn, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return dn->LoadedMask() == vmDn::kComplete; }, 10000)) << dn->LoadedMask();
    const int bit = FirstOfType(*doc, 7);
    ASSERT_NE(bit, 0);
    ASSERT_NE(dn->BlockItem(1), nullptr);
    ASSERT_TRUE(dn->DropOnItem(dn->BlockItem(1), bit));
    EXPECT_EQ(dnNode->GetMap().GetAssemblyBlock(1)->words[0].cells[15].handle, bit);
    EXPECT_FALSE(DnTable(*doc).empty()) << "the drop is written to the assembly table";
    Shot("fieldbus_program_devicenet");

    // The drive reports a DeviceNet module on line (network status 3) and
    // in operation (module status 2).
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*doc, 0x02, 0x01));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218D}, "0003"));
    ASSERT_NO_FATAL_FAILURE(Hold(*doc, {0x502E, 0x5146, 0x218E}, "0002"));
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*doc)) << Boxes();
    EXPECT_TRUE(boxes.empty()) << Boxes();
    ASSERT_TRUE(Online(*doc, 1));
    dn = dynamic_cast<vmDn*>(Choose(*doc, dnNode));
    ASSERT_NE(dn, nullptr);
    EXPECT_TRUE(dn->Connections().IsOnline());
    EXPECT_TRUE(ProcessUntil([&] {
        return dn->Connections().ShownNetworkLight().on == DnConnectionCalcObject::kGreen &&
               dn->Connections().ShownModuleLight().on == DnConnectionCalcObject::kGreen;
    }, 15000)) << dn->Connections().ShownNetworkLight().on << " " << dn->Connections().ShownModuleLight().on;
    EXPECT_FALSE(dn->Connections().ShownNetworkLight().blink);
    Shot("fieldbus_program_devicenet_online");
    ASSERT_TRUE(Online(*doc, 0));
    app->Frame()->SendCommand(kDisconnect);

    // A second new Kor-3DN project's Device > Upload brings the assembly
    // table back: the dropped variable sits again on bit 0 of block 1.
    ZentarBaseDoc* dnCopy = NewOf(kKor3DnTemplate, "Kor-3DN Setup", false);
    ASSERT_NE(dnCopy, nullptr);
    boxes.clear();
    PickFirstScannedDevice(nullptr, nullptr);
    app->Frame()->SendCommand(kUpload);
    EXPECT_EQ(DnTable(*dnCopy), DnTable(*doc)) << Boxes();
    auto* dnBack = dynamic_cast<UApp3Dn*>(dnCopy->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idDn));
    ASSERT_NE(dnBack, nullptr);
    auto* dnPage = dynamic_cast<vmDn*>(Choose(*dnCopy, dnBack));
    ASSERT_NE(dnPage, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return dnPage->LoadedMask() == vmDn::kComplete; }, 10000));
    const int copiedBit = FirstOfType(*dnCopy, 7);
    ASSERT_NE(copiedBit, 0);
    ASSERT_NE(dnBack->GetMap().GetAssemblyBlock(1), nullptr);
    EXPECT_EQ(dnBack->GetMap().GetAssemblyBlock(1)->words[0].cells[15].handle, copiedBit);
    app->Frame()->SendCommand(kDisconnect);

    // A Kor-3PB project: a send and a receive module of two words each.
    ZentarBaseDoc* pbDoc = NewOf(kKor3PbTemplate, "Kor-3PB Setup", true);
    ASSERT_NE(pbDoc, nullptr);
    auto* pbNode = dynamic_cast<UApp3Pb*>(pbDoc->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idPb));
    ASSERT_NE(pbNode, nullptr) << "a Kor-3PB project has a Profibus node";
    auto* pb = dynamic_cast<vmPb*>(Choose(*pbDoc, pbNode));
    ASSERT_NE(pb, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return pb->LoadedMask() == vmPb::kComplete; }, 10000)) << pb->LoadedMask();
    pb->Command(vmPb::kSendSize, 2);
    pb->Command(vmPb::kAddSendModule, 0);
    pb->Command(vmPb::kReceiveSize, 2);
    pb->Command(vmPb::kAddReceiveModule, 0);
    ASSERT_EQ(pbNode->GetMap().GetSendList().size(), 1u);
    ASSERT_EQ(pbNode->GetMap().GetReceiveList().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(DriveWithModule(*pbDoc, 0x04, 0x02));
    boxes.clear();
    ASSERT_TRUE(DownloadTo(*pbDoc)) << Boxes();
    EXPECT_TRUE(boxes.empty()) << Boxes();
    ASSERT_TRUE(Online(*pbDoc, 1));
    pb = dynamic_cast<vmPb*>(Choose(*pbDoc, pbNode));
    ASSERT_NE(pb, nullptr);
    EXPECT_TRUE(pb->OnlineData().IsOnline());
    ASSERT_EQ(pb->OnlineData().Records(0).size(), 2u);
    ASSERT_EQ(pb->OnlineData().Records(1).size(), 2u);
    ASSERT_NE(pb->OnlineData().Root(), nullptr);
    EXPECT_EQ(pb->OnlineData().Root()->ElementAt(0).GetValue(), "Master Send Data");
    Shot("fieldbus_program_profibus_online");
    ASSERT_TRUE(Online(*pbDoc, 0));
}

}  // namespace
