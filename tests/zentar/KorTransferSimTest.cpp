// The Kor-3 and Kor-4 module documents against the simulated drive, over
// Modbus TCP and over a pseudo-terminal: a project downloaded and uploaded
// back into another document equal; the secured copy's download into the
// devices the user selects.
#include "../platform/qt_app.h"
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
#include "tests/registry/WholeTransfer.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "zentar/family/CmpFamilyDoc.h"
#include "zentar/family/Kor3Doc.h"
#include "zentar/family/Kor4Doc.h"

#include "projmodel/motion/MotionKit.h"
#include "tests/registry/LiveValues.h"
#include "tests/zentar/PollingHold.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

// Named: the test program may build its sources as one unit.
namespace kor_sim {

// A module document whose device scanner picks the simulated drive.
template <class Family>
class PickingDoc : public Family {
public:
    PickingDoc() { this->m_bAutoDelete = FALSE; }
    std::string _ChooseDevicePath(const char*, const std::string&, DWORD& deviceId, DWORD&) override {
        ++scans;
        deviceId = 1;
        return path;
    }
    std::string path;
    int scans = 0;
    using Family::m_rebootSeconds;
    using Family::m_rebootDelayMs;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<KorModuleDoc>()> make;
    WORD module;    // option-1 id of the family's module
    WORD ethernet;  // option-1 id of its Ethernet variant
};

const Kind kKinds[] = {
    {"Kor-3", [] { return std::unique_ptr<KorModuleDoc>(new PickingDoc<Kor3Doc>()); }, 5, 10},
    {"Kor-4", [] { return std::unique_ptr<KorModuleDoc>(new PickingDoc<Kor4Doc>()); }, 6, 11},
};

template <class F>
void SetPath(KorModuleDoc& doc, const std::string& path) {
    if (auto* d = dynamic_cast<PickingDoc<F>*>(&doc)) {
        d->path = path;
        d->m_rebootSeconds = 10;
        d->m_rebootDelayMs = 100;
    }
}

// What travels of a project: its programs, each with its name and code.
std::string Programs(KorModuleDoc& doc) {
    std::string all;
    for (const char* object : {"SysProgram", "Program"}) {
        TqlVariant size;
        EXPECT_EQ(doc.GetCoRegistry().GetAttribute((std::string(object) + ".TableSize").c_str(), ATTR_cvxValue, size), S_OK);
        all += std::string(object) + " " + size.GetText() + ":";
        for (long i = 0; i < static_cast<long>(size); ++i)
            for (const char* item : {"Name", "Code"}) {
                TqlVariant v;
                const std::string name = std::string(object) + "." + std::to_string(i) + "." + item;
                all += " " + (doc.GetCoRegistry().GetAttribute(name.c_str(), ATTR_cvxValue, v) == S_OK ? v.GetText()
                                                                                                       : "<none>");
            }
        all += "\n";
    }
    return all;
}

int Value(KorModuleDoc& doc, const char* name) {
    TqlVariant v;
    EXPECT_EQ(doc.GetCoRegistry().GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    return static_cast<int>(static_cast<long>(v));
}

class KorTransferSim : public testing::TestWithParam<Link> {
public:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(sim.Ok());
        SetUpFamilySim(ini, sim, 3000, 20000, 1);  // no case here tests a time-out
        // An upload does not ask whether to read the non-volatile values too: the preference says no.
        ini.Set("PreferencesCaldrOperation", "UploadNVMOptions", "1");
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
    }
    void TearDown() override {
        CmpFamilyDoc::SetSecureSelector({});
        boxes.reset();
        for (const std::string& f : files) std::remove(f.c_str());
    }
    std::string LinkPath() const { return GetParam() == Link::Tcp ? "127.0.0.1" : "COM7"; }
    std::unique_ptr<KorModuleDoc> New(const Kind& kind) {
        std::unique_ptr<KorModuleDoc> doc = kind.make();
        SetPath<Kor3Doc>(*doc, LinkPath());
        SetPath<Kor4Doc>(*doc, LinkPath());
        EXPECT_TRUE(doc->OnNewDocument());
        return doc;
    }
    // A project (with one user program, which only a device takes: its
    // code is empty), and the drive carrying the family's module at the
    // project's revisions.
    std::unique_ptr<KorModuleDoc> Prepared(const Kind& kind, bool program = true) {
        std::unique_ptr<KorModuleDoc> doc = New(kind);
        EXPECT_TRUE(doc->_SetAddress(1));
        doc->_SetEthernetAddress("127.0.0.1");
        if (program) { EXPECT_EQ(doc->GetCoRegistry()._CreateProgramInstances(RID_Program, 1), S_OK); }
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc->GetRegistry()->GetInterfaceRev(rev, base);
        unsigned short driveType = 0;
        EXPECT_EQ(doc->GetCoRegistry().GetDriveType(driveType), S_OK);
        Identity(doc->GetProductSubGroupFromRegistry(), driveType, kind.module, base, rev);
        for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                    {0x5012, 0x2025}, {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}}) {
            RegistryIdType at[] = {object, item, 0};
            TqlVariant v;
            EXPECT_EQ(doc->GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK);
            EXPECT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(item) +
                                R"(],"value":")" + std::string(2 * static_cast<size_t>(v.GetSize()), '0') + "\"}"));
        }
        // The author's upload lock, which a secured copy carries into the device.
        Device(*doc, "ProductRevInfo.PreventUpload", 0);
        return doc;
    }
    void Device(KorModuleDoc& doc, const char* name, int value) {
        RegNode* node = doc.GetCoRegistry().GetRegNode(name, -1);
        ASSERT_NE(node, nullptr) << name;
        std::string ids;
        for (DescNode* n = node; n && n->GetParent(); n = n->GetParent())
            ids = std::to_string(n->GetId()) + (ids.empty() ? "" : ",") + ids;
        TqlVariant v;
        ASSERT_EQ(doc.GetCoRegistry().GetAttribute(name, ATTR_cvxValue, v), S_OK);
        std::string hex;
        const size_t size = static_cast<size_t>(v.GetSize());
        for (size_t i = 0; i < size; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", (static_cast<unsigned>(value) >> (8 * (size - 1 - i))) & 0xFF);
            hex += b;
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + ids + R"(],"value":")" + hex + "\"}"));
    }
    void Identity(WORD subgroup, WORD product, WORD module, WORD base, WORD option) {
        Identity(sim, subgroup, product, module, base, option);
    }
    static void Identity(SimDevice& device, WORD subgroup, WORD product, WORD module, WORD base, WORD option) {
        char json[300];
        std::snprintf(json, sizeof json,
                      R"({"cmd":"set_identity","registers":[2837,1,%u,%u,%u,0,0,16689,8224,16946,8224,%u,%u,0]})",
                      subgroup, product, module, base, option);
        ASSERT_TRUE(device.Cmd(json)) << json;
    }
    std::string EditedShown() const { return WithoutLineVoltageCheck(Shown()); }
    std::string Shown() const {
        std::string all;
        for (const auto& b : boxes->Shown())
            if (b.text.find("motor") == std::string::npos && b.text.find("Motor") == std::string::npos &&
                b.text.find("RkInitialize.ini") == std::string::npos)
                all += b.text + "\n";
        return all;
    }
    int Erasures() { return SimFlashErasures(sim); }
    // Points an upload at the simulated drive, as the Upload All choice does.
    void UploadPath() { ini.Set("TCP", "IP", GetParam() == Link::Tcp ? "127.0.0.1" : ""); }
    std::string File(const std::string& name) {
        files.push_back((std::filesystem::temp_directory_path() / ("kor_sim_" + std::to_string(getpid()) + name)).string());
        files.push_back(files.back() + "s");
        return files[files.size() - 2];
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::unique_ptr<plat::ScopedMessageBoxAnswer> boxes;
    std::vector<std::string> files;
};

TEST_P(KorTransferSim, AProjectDownloadedAndUploadedBackIsEqual) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
        std::unique_ptr<KorModuleDoc> made = Prepared(kind);
        // A jog with select lines of its own, a home, an e-mail and an
        // explicit message with their texts, which travel with them.
        EXPECT_GT(wholetransfer::MakeNestedInstances(made->GetCoRegistry()), 0);
        EXPECT_TRUE(wholetransfer::MakeAHome(made->GetCoRegistry()));
        EXPECT_GT(wholetransfer::MakeByteArrayTextInstances(made->GetCoRegistry()), 0);
        // Every value that travels is edited; the drive's type and address
        // stay those of the drive.
        // (the line voltages a drive takes follow its type)
        EXPECT_GT(wholetransfer::EditEveryTravellingValueBut(made->GetCoRegistry(),
                                                             {"MotorAxis.DriveType", "MotorAxis.LineVoltage"}),
                  200);
        // The author's upload guard stays off: the drive refuses to upload what it guards.
        TqlVariant off(0);
        ASSERT_EQ(made->GetCoRegistry().SetAttribute("ProductRevInfo.PreventUpload", ATTR_cvxValue, off), S_OK);
        ASSERT_TRUE(made->_SetAddress(1));
        made->_SetEthernetAddress("127.0.0.1");
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
        made->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(made->Download()) << Shown();
        EXPECT_EQ(EditedShown(), "");
        EXPECT_TRUE(made->IsConnected());
        EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
        made->DisconnectFromDevice(FALSE);

        std::unique_ptr<KorModuleDoc> copy = New(kind);
        ASSERT_NE(Programs(*copy), Programs(*made));
        UploadPath();
        StatusWnd window("Upload", nullptr, 0);
        ASSERT_TRUE(copy->Upload(window, CDWordArray{1}, TRUE)) << Shown();
        EXPECT_EQ(EditedShown(), "");
        EXPECT_EQ(Value(*copy, "Program.TableSize"), 1);
        EXPECT_EQ(Programs(*copy), Programs(*made));
        EXPECT_FALSE(copy->IsModified());
        copy->DisconnectFromDevice(FALSE);
        // The whole registry came back as it was sent (both offline now).
        EXPECT_EQ(wholetransfer::DifferencesBut(made->GetCoRegistry(), copy->GetCoRegistry(), {wholetransfer::kLinkAddress}),
                  "");
    }
}

// The secured copy goes into the selected devices of the family, each by
// the ordinary download; other devices are skipped, and the document ends
// closed and out of secure mode.
TEST_P(KorTransferSim, TheSecuredCopyIsDownloadedIntoTheSelectedModules) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = File(std::string(kind.name) + (kind.module == 5 ? ".Kor3" : ".Kor4"));
        {
            std::unique_ptr<KorModuleDoc> author = Prepared(kind, false);
            author->SetSaveSecure(TRUE);
            ASSERT_TRUE(author->DoSave(path.c_str()));
        }
        ASSERT_TRUE(std::filesystem::exists(path + "s"));


        int selections = 0;
        std::vector<WORD> offered;
        std::unique_ptr<KorModuleDoc> secure = New(kind);
        CmpFamilyDoc::SetSecureSelector([&](const std::vector<std::unique_ptr<DevInfo>>& supported,
                                             std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen) {
            ++selections;
            for (const auto& d : supported) offered.push_back(d->GetOption1ID());
            const std::string where = GetParam() == Link::Tcp ? "127.0.0.1=1~Drive" : "com7=1~Drive";
            // The Ethernet variant of the module is not this download's.
            auto other = std::make_unique<DevInfo>(1, 1, 1, kind.ethernet, 0, 0);
            other->m_nAddress = 1;
            chosen.emplace_back(where, std::move(other));
            auto module = std::make_unique<DevInfo>(1, 1, 1, kind.module, 0, 0);
            module->m_nAddress = 1;
            chosen.emplace_back(where, std::move(module));
            return TRUE;
        });
        const int erasures = Erasures();
        secure->SecureDownload(path + "s");
        EXPECT_EQ(selections, 1);
        EXPECT_NE(std::find(offered.begin(), offered.end(), kind.module), offered.end());
        // The download itself is the ordinary one, with its own outcome: one
        // began, into the module; the Ethernet variant was skipped.
        EXPECT_EQ(Erasures(), erasures + 1);
        EXPECT_FALSE(secure->IsInSecureMode());
        EXPECT_FALSE(secure->IsConnected());
        EXPECT_EQ(secure->GetPathState(), GetParam() == Link::Tcp ? 2 : 1);
    }
}

// A cancelled selection, or a secured file that does not open, touches no
// device; the document still ends closed and out of secure mode.
TEST_P(KorTransferSim, ACancelledOrUnreadableSecureDownloadTouchesNoDevice) {
    const Kind& kind = kKinds[0];
    const std::string path = File("cancel.Kor3");
    {
        std::unique_ptr<KorModuleDoc> author = Prepared(kind, false);
        author->SetSaveSecure(TRUE);
        ASSERT_TRUE(author->DoSave(path.c_str()));
    }
    int selections = 0;
    CmpFamilyDoc::SetSecureSelector([&](const std::vector<std::unique_ptr<DevInfo>>&,
                                         std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>&) {
        ++selections;
        return FALSE;
    });
    const int erasures = Erasures();
    for (const std::string& file : {path + "s", path + "-missing"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<KorModuleDoc> secure = New(kind);
        secure->SecureDownload(file);
        EXPECT_FALSE(secure->IsInSecureMode());
        EXPECT_FALSE(secure->IsConnected());
    }
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(Erasures(), erasures);
}

// A hold another holder took on polling stays through every transfer of
// the module documents, and polling runs again when that holder lets go.
TEST_P(KorTransferSim, ATransferGivesBackOnlyItsOwnPollingHold) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
        std::unique_ptr<KorModuleDoc> doc = Prepared(kind);
        doc->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(doc->Download()) << Shown();
        ASSERT_TRUE(doc->IsConnected());
        UploadPath();
        size_t seen = boxes->Shown().size();
        pollinghold::EachKeepsTheHold(*doc, pollinghold::Transfers(CDWordArray{1}), [&] {
            std::string text;
            for (size_t i = seen; i < boxes->Shown().size(); ++i) text += boxes->Shown()[i].text + "\n";
            seen = boxes->Shown().size();
            return WithoutLineVoltageCheck(text);
        });
        doc->DisconnectFromDevice(FALSE);
    }
}

// The drive's motion as the program reads it: the motor's and the master's
// velocity and whether the drive commands motion.
std::string Motion(KorModuleDoc& doc) {
    std::string all;
    for (const char* name : {"MotorAxis.VelFeedback", "MotorAxis.CommandingMotion", "MasterAxis.VelFeedback"}) {
        const std::vector<RegistryIdType> path = PathOf(doc.GetCoRegistry(), name);
        RegistryIdType at[MAX_REGISTRY_DEPTH] = {};
        std::copy(path.begin(), path.end(), at);
        TqlVariant v;
        const HRESULT r = doc.GetRegistry()->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(0), 0);
        all += std::string(all.empty() ? "" : " ") + name + "=" + (r == S_OK ? std::to_string(static_cast<long>(v)) : "?");
    }
    return all;
}

// The commands among the atomic writes a device took, by name, but for the
// restart that ends a download, which the download itself commands.
std::string CommandsWritten(SimDevice& device, CoRegistry& reg) {
    const std::string answer = device.Command(R"({"cmd":"regdev_writes"})");
    EXPECT_NE(answer.find("\"ok\": true"), std::string::npos) << answer;
    std::string commands;
    for (size_t p = answer.find("[\""); p != std::string::npos; p = answer.find("[\"", p + 1)) {
        const size_t from = p + 2, to = answer.find('"', from);
        const std::string path = answer.substr(from, to - from);
        const size_t dot = path.find('.'), last = path.rfind('.');
        if (dot == std::string::npos) continue;
        const auto id = [&](size_t a, size_t b) {
            return static_cast<RegistryIdType>(std::stoul(path.substr(a, b - a), nullptr, 16));
        };
        const std::string object = livevalues::NameOf(reg, id(0, dot));
        const std::string name = livevalues::NameOf(reg, id(last + 1, path.size()));
        if (name == "WarmStart" && (object == "SysProgram" || object == "NVM")) continue;
        if (const char* what = livevalues::ClassOf(object, name); what && std::string(what) == "a command")
            commands += object + "." + name + " (" + path + ")\n";
    }
    return commands;
}

// A project uploaded from a drive that gears and jogs, the motion started by
// the program's own commands, carries none of it: its download into a
// second drive sends that drive no command, and nothing moves there.
TEST_P(KorTransferSim, AnUploadFromAMovingDriveStartsNothingOnTheNextDrive) {
    SimDevice second;
    ASSERT_TRUE(second.Ok());
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(IDOK);
        // Both drives are Kor-3 drives with their axes, of the project's revisions.
        for (SimDevice* device : {&sim, &second}) {
            ASSERT_TRUE(device->Cmd(R"({"cmd":"kor3"})"));
            ASSERT_TRUE(device->Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
        }
        std::unique_ptr<KorModuleDoc> made = Prepared(kind, false);
        // The drive's first jog, which the user added to the project with a
        // velocity to jog at.
        RegistryIdType jogs[MAX_REGISTRY_DEPTH] = {0x501D, 0, 0, 0, 0};
        ASSERT_EQ(made->GetCoRegistry().CreateSpecificInstance(jogs, 0xACFF, 0), S_OK);
        TqlVariant jogVel(2000);
        ASSERT_EQ(made->GetCoRegistry().SetAttribute("Jog.0.Vel", ATTR_cvxValue, jogVel), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        made->GetRegistry()->GetInterfaceRev(rev, base);
        unsigned short driveType = 0;
        ASSERT_EQ(made->GetCoRegistry().GetDriveType(driveType), S_OK);
        Identity(second, made->GetProductSubGroupFromRegistry(), driveType, kind.module, base, rev);
        made->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(made->Download()) << Shown();
        ASSERT_TRUE(made->IsConnected());

        // The drive's enable input switched on, the gearing page's and the
        // jog page's commands: the virtual master runs, the axis gears to it,
        // and a jog is held.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
        IRegistry* reg = made->GetRegistry();
        for (const std::vector<RegistryIdType>& at :
             {std::vector<RegistryIdType>{0x50BD, 0x200D}, {0x5039, 0x21CE}, {0x501D, 0xAC00, 0x200D}}) {
            RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
            std::copy(at.begin(), at.end(), address);
            std::string why;
            EXPECT_TRUE(motion::WriteCommand(reg, address, 1, &why)) << SimPathIds(at) << ": " << why;
        }
        const std::string moving = Motion(*made);
        EXPECT_NE(moving.find("MotorAxis.CommandingMotion=1"), std::string::npos) << moving;
        EXPECT_EQ(moving.find("MotorAxis.VelFeedback=0 "), std::string::npos) << moving;
        made->DisconnectFromDevice(FALSE);

        // The project comes back from the moving drive.
        std::unique_ptr<KorModuleDoc> copy = New(kind);
        UploadPath();
        StatusWnd window("Upload", nullptr, 0);
        ASSERT_TRUE(copy->Upload(window, CDWordArray{1}, TRUE)) << Shown();
        const std::string still = Motion(*copy);
        EXPECT_NE(still.find("MotorAxis.CommandingMotion=1"), std::string::npos) << "uploaded from a moving drive: " << still;
        copy->DisconnectFromDevice(FALSE);

        // ... and goes to the second drive, which is at rest.
        dltest::PointAtSimulatedDevice(ini, second.TcpPort(), second.RtuPath(), 3000);
        second.Command(R"({"cmd":"regdev_writes"})");
        copy->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(copy->Download()) << Shown();
        ASSERT_TRUE(copy->IsConnected());
        EXPECT_EQ(CommandsWritten(second, copy->GetCoRegistry()), "");
        EXPECT_EQ(Motion(*copy), "MotorAxis.VelFeedback=0 MotorAxis.CommandingMotion=0 MasterAxis.VelFeedback=0");
        copy->DisconnectFromDevice(FALSE);
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), 3000);
        // Off again: the next kind's download wants the drive disabled.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":false})"));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, KorTransferSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace kor_sim
