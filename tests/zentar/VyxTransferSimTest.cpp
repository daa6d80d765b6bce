// The register-mapped documents' download and upload against the simulated
// register-mapped drive, over Modbus TCP and over a pseudo-terminal: a
// project of each register-mapped kind (the Vyx models, Wyb, Wyi, WyiDn,
// Kor-2 and Ovm), made by its template, sent to the drive (identity,
// revisions, drive type, its enable input, the registry's register writes,
// the restart), online with it again after a disconnect, and read back into
// another document; a lost reply, a dropped line, an enabled drive and an
// unreadable enable input; a secured project that every drive refuses.
#include "../platform/qt_app.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "corelib/PrivilegedKey.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/RegisterMappedSim.h"
#include "tests/zentar/SimDeviceValues.h"
#include "platform/profile.h"
#include "zentar/family/CmpFamilyDoc.h"
#include "zentar/family/Kor2Doc.h"
#include "zentar/family/KorWyiDoc.h"
#include "zentar/family/OvmDoc.h"
#include "zentar/family/VyxDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using regsim::KindNamed;
using VyxKind = regsim::Kind;
constexpr DWORD kVyxUnit = regsim::kUnit;

struct VyxDocMade : MadeByTemplate<RegisterMappedDoc> {
    explicit VyxDocMade(const VyxKind& k) : MadeByTemplate(k.templateId, k.docClass) {}
    explicit VyxDocMade(UINT templateId) : MadeByTemplate(templateId, &VyxDoc::classVyxDoc) {}
};

class VyxRegisterSim : public testing::TestWithParam<Link> {
public:
    void SetUp() override {
        TestApp();
        ASSERT_TRUE(sim.Ok());
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
            std::ofstream(ini.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        // The drive's replies are given two seconds, as a loaded machine needs.
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), 2000);
        ini.Set("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "1");
        ini.Set("Commhub", "DirectReadTimeout", "5000");
        ASSERT_NO_FATAL_FAILURE(regsim::SetUpDrive(sim));
        RegisterMappedDoc::SetDeviceChooser([this](const char*, DWORD& id) {
            ++scans;
            id = kVyxUnit;
            return GetParam() == Link::Tcp ? std::string("127.0.0.1") : std::string("COM7");
        });
        AnswerBoxes();
    }
    void TearDown() override {
        RegisterMappedDoc::SetDeviceChooser({});
        CmpFamilyDoc::SetSecureSelector({});
        boxes.reset();
    }

    // The drive of the kind at the Quadrel interface revision base.
    void Identity(const VyxKind& k, int base = 34) { regsim::Identity(sim, k, base); }
    // A project of the kind for the drive at kVyxUnit, its registers mapped.
    void Prepare(RegisterMappedDoc& doc, const VyxKind& k) {
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc._SetAddress(kVyxUnit));
        ASSERT_NO_FATAL_FAILURE(regsim::GiveMap(doc.GetCoRegistry(), k));
        doc.SetRebootDelayMs(100);
        doc.SetRebootWaitSeconds(10);
        ASSERT_NO_FATAL_FAILURE(Identity(k));
    }
    void Set(RegisterMappedDoc& doc, const char* name, int value) {
        TqlVariant v(value);
        ASSERT_EQ(doc.GetCoRegistry().SetAttribute(name, ATTR_cvxValue, v), S_OK);
    }
    int Get(RegisterMappedDoc& doc, const char* name) {
        TqlVariant v;
        EXPECT_EQ(doc.GetCoRegistry().GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
        return static_cast<int>(static_cast<long>(v));
    }
    std::vector<int> Holding(int address, int count) { return regsim::Holding(sim, address, count); }
    // The texts of the boxes shown since the last AnswerBoxes(), one a line
    // (the note that this fresh home has no motors left out).
    std::string Shown() const {
        std::string all;
        for (const auto& b : boxes->Shown())
            if (b.text.find("motor") == std::string::npos) all += b.text + "\n";
        return all;
    }
    void AnswerBoxes(int answer = IDOK) {
        boxes.reset();
        boxes = std::make_unique<plat::ScopedMessageBoxAnswer>(answer);
    }
    // The drive's project read back into a new document of the kind.
    void UploadInto(RegisterMappedDoc& copy, const RegisterMappedDoc& from) {
        ZentarBaseDoc::DevicePath path;
        if (GetParam() == Link::Tcp) path.ip = "127.0.0.1";
        else path.comPort = 7;
        copy.SetUploadPath(path);
        StatusWnd window("Upload", nullptr, 0);
        ASSERT_TRUE(copy.Upload(window, CDWordArray{kVyxUnit}, TRUE)) << Shown();
        (void)from;
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::unique_ptr<plat::ScopedMessageBoxAnswer> boxes;
    int scans = 0;
};

// Each kind's project goes to the drive, which keeps its values and ends
// closed and saved; the project is then no longer marked as changed, goes
// online with the drive again after a disconnect, and another document of
// the kind reads the same values back. One reply lost on the way costs a
// repeat, not the download.
// The kinds go over the lines the other way round from the program's test,
// so that each kind meets both.
TEST_P(VyxRegisterSim, EachKindIsDownloadedReconnectedAndUploadedBackEqualThroughALostReply) {
    const auto& names = GetParam() == Link::Tcp ? regsim::kOnSerial : regsim::kOnTcp;
    for (const char* name : names) {
        const VyxKind& k = KindNamed(name);
        SCOPED_TRACE(k.name);
        VyxDocMade made(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*made.doc, k));
        Set(*made.doc, "Setup.Scale", 0x00012345);
        Set(*made.doc, "Setup.ShuntResistance", 470);
        Set(*made.doc, "Setup.ShuntMaxEnergy", -3);
        made->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":16,"count":1})"));

        EXPECT_TRUE(made->Download()) << Shown();
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(Holding(20, 6), (std::vector<int>{1, 0x2345, 0, 470, 0xFFFF, 0xFFFD}));
        const std::string state = sim.Command(R"({"cmd":"regmap_state"})");
        EXPECT_NE(state.find("\"saved\": true"), std::string::npos) << state;
        EXPECT_EQ(Holding(10, 2), (std::vector<int>{0, 0}));  // the drive is closed again
        EXPECT_EQ(Holding(40, 1), (std::vector<int>{1}));     // and was restarted
        EXPECT_TRUE(made->IsConnected());
        EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_EQ(made->GetRegistryType(), static_cast<RegTypeEnum>(k.regType));
        EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), 0);
        made->DisconnectFromDevice(FALSE);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0]})"));

        // Going online again on the path the download took: polling held
        // only while it checked the drive, the project still the drive's.
        made->ReconnectAction();
        EXPECT_TRUE(made->IsConnected()) << Shown();
        EXPECT_EQ(Shown(), "");
        EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), 0);
        EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
        made->DisconnectFromDevice(FALSE);

        VyxDocMade copy(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*copy.doc, k));
        ASSERT_NO_FATAL_FAILURE(UploadInto(*copy.doc, *made.doc));
        EXPECT_EQ(Shown(), "");
        for (const char* name : regsim::kMoved)
            EXPECT_EQ(Get(*copy.doc, name), Get(*made.doc, name)) << name;
        CDWordArray address;
        ASSERT_TRUE(copy->_GetAddresses(address));
        EXPECT_EQ(address, (CDWordArray{kVyxUnit}));
        EXPECT_EQ(copy->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_EQ(copy->GetUApp()->GetDeviceNetFlag() != 0, k.option2 != 0);
        EXPECT_EQ(copy->GetCoRegistry().GetSuspendCount(), 0);
        copy->DisconnectFromDevice(FALSE);
        AnswerBoxes();
    }
    EXPECT_EQ(scans, static_cast<int>(std::size(names)));
}

// A drive that is enabled, or whose enable input cannot be read, takes
// nothing; a line that drops in the middle of the registry's writes ends the
// download. Each time the project stays marked as not matching the drive,
// the document is disconnected and a further download starts afresh.
TEST_P(VyxRegisterSim, StoppedDownloadsKeepTheProjectMarkedAndReleasePolling) {
    struct Stop {
        const char* what;
        const char* fault;  // control command; empty for none
        const char* box;
        bool writesNothing;
    };
    const Stop stops[] = {
        {"an enabled drive", R"({"cmd":"regmap_set","table":"inputs","address":0,"values":[1]})",
         "Unable to continue with the download while the drive is enabled.", true},
        {"an enable input that cannot be read", R"({"cmd":"fault","kind":"exception","code":4,"fn":2,"count":-1})",
         "Unable to continue with the download while the drive is enabled.", true},
        {"a line that drops", R"({"cmd":"fault","kind":"drop","fn":16,"skip":2,"count":-1})",
         "The device was disconnected during the download.", false},
    };
    const VyxKind& k = KindNamed("Vyx-I");
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
        VyxDocMade made(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*made.doc, k));
        Set(*made.doc, "Setup.ShuntResistance", 470);
        made->GetRegistry()->SetTargetModified(1);
        ASSERT_TRUE(sim.Cmd(s.fault));

        EXPECT_FALSE(made->Download());
        EXPECT_NE(Shown().find(s.box), std::string::npos) << Shown();
        if (s.writesNothing) {
            EXPECT_EQ(Holding(22, 2), (std::vector<int>{0, 0}));
        }
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_FALSE(made->IsConnected());
        // Polling was given back.
        EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), 0);

        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"inputs","address":0,"values":[0]})"));
        AnswerBoxes();
        EXPECT_TRUE(made->Download()) << Shown();
        EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_FALSE);
        made->DisconnectFromDevice(FALSE);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0]})"));
        AnswerBoxes();
    }
}

// A drive that answers the transfer, but not as asked, was not
// disconnected: the box of a download and of an upload says what it did
// (refused with its exception, or answered with a wrong size, Modbus Id or
// function), and the project keeps its values and its mark.
TEST_P(VyxRegisterSim, ATransferTheDriveAnswersWronglySaysWhatItDid) {
    struct Case {
        const char* what;
        const char* fault;  // the fault's kind and values
        const char* download;
        const char* upload;
    };
    // A function of the same frame length, so that the serial line reads
    // the answer whole: 6 for the writes' echo (16), 4 for the reads (3).
    const Case cases[] = {
        {"an exception reply", R"("kind":"exception","code":4)",
         "The device refused the download (exception 4, server device failure).  The download was not completed.",
         "The device refused the upload (exception 4, server device failure).  The upload was not completed."},
        {"a reply of the wrong size", R"("kind":"short","length":5)",
         "During the download the device answered with a wrong size: 5 bytes where 6 were due.",
         "During the upload the device answered with a wrong size: 5 bytes where 7 were due."},
        {"a reply from another Modbus Id", R"("kind":"wrong_unit","unit":9)",
         "During the download the device answered with a wrong Modbus Id: 9 to a request for 2.",
         "During the upload the device answered with a wrong Modbus Id: 9 to a request for 2."},
        {"a reply of another function", R"("kind":"wrong_function")",
         "During the download the device answered with a wrong function: 6 to a request of function 16.",
         "During the upload the device answered with a wrong function: 4 to a request of function 3."},
    };
    // The requests of the moved values (holding registers 20, 22 and 24),
    // by their function and first register.
    const auto fault = [this](const Case& c, int function, int other) {
        for (const char* reg : {"0014", "0016", "0018"}) {
            char json[200];
            std::snprintf(json, sizeof json, R"({"cmd":"fault",%s,"function":%d,"fn":%d,"contains":"%02x%s","count":-1})",
                          c.fault, other, function, function, reg);
            ASSERT_TRUE(sim.Cmd(json));
        }
    };
    const VyxKind& k = KindNamed(GetParam() == Link::Tcp ? "Wyi" : "Kor-2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
        VyxDocMade made(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*made.doc, k));
        Set(*made.doc, "Setup.ShuntResistance", 470);
        made->GetRegistry()->SetTargetModified(1);
        ASSERT_NO_FATAL_FAILURE(fault(c, 16, 6));
        EXPECT_FALSE(made->Download());
        EXPECT_NE(Shown().find(c.download), std::string::npos) << Shown();
        EXPECT_EQ(Shown().find("disconnected"), std::string::npos) << Shown();
        EXPECT_EQ(Get(*made.doc, "Setup.ShuntResistance"), 470);
        EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
        EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), 0);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        made->DisconnectFromDevice(FALSE);

        // The upload of the drive's values into a project of the kind.
        AnswerBoxes(IDYES);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,7,0,8,0,9]})"));
        VyxDocMade copy(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*copy.doc, k));
        Set(*copy.doc, "Setup.ShuntResistance", 470);
        ASSERT_NO_FATAL_FAILURE(fault(c, 3, 4));
        ZentarBaseDoc::DevicePath path;
        if (GetParam() == Link::Tcp) path.ip = "127.0.0.1";
        else path.comPort = 7;
        copy->SetUploadPath(path);
        StatusWnd window("Upload", nullptr, 0);
        EXPECT_FALSE(copy->Upload(window, CDWordArray{kVyxUnit}, TRUE));
        EXPECT_NE(Shown().find(c.upload), std::string::npos) << Shown();
        EXPECT_EQ(Shown().find("disconnected"), std::string::npos) << Shown();
        EXPECT_EQ(Get(*copy.doc, "Setup.ShuntResistance"), 470);
        EXPECT_EQ(copy->GetCoRegistry().GetSuspendCount(), 0);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        copy->DisconnectFromDevice(FALSE);
        AnswerBoxes();
    }
}

// A secured project of these families goes to no drive: each drive of the
// family that the user picks is reached on its own path and refused with the
// family's text; a drive of another model is passed over. The drive keeps
// its values, the user's connection settings stay as they were, and the
// document ends closed and out of secure mode.
TEST_P(VyxRegisterSim, ASecureDownloadRefusesEachPickedDriveAndLeavesTheSettingsAlone) {
    struct Secured {
        const char* kind;
        const char* refusal;
        WORD otherOption1;  // a model of the family this project is not for
    };
    const Secured cases[] = {
        {"Vyx-IDN", "Secure Downloads are not supported by Vyxb, Vyxi or VyxiDn.", 1},
        {"WyiDn", "Secure Downloads are not supported by Wyb, Wyi or WyiDn.", 4},
        {"Kor-2", "Secure Downloads are not supported by this module.  Please upgrade the module.", 1},
        {"Ovm", "Secure Downloads are not supported by this target device (Ovm).", 4},
    };
    ini.Set("TCP", "IP", "10.9.8.7");
    // The older drives are offered only when shown.
    for (const char* key : {"M1", "M2", "M3"}) ini.Set("General", key, "0");
    const auto settings = [&] {
        return plat::ProfileString("Serial", "Port", "-", ini.Ini()) + "/" + plat::ProfileString("TCP", "IP", "-", ini.Ini()) +
               "/" + plat::ProfileString("TCP", "DeviceType", "-", ini.Ini());
    };
    const std::string before = settings();
    for (const Secured& c : cases) {
        SCOPED_TRACE(c.kind);
        const VyxKind& k = KindNamed(c.kind);
        const std::string path = ini.File(std::string("secured-") + c.kind + (k.docClass == &VyxDoc::classVyxDoc ? ".vyx" : ".ex"));
        {
            VyxDocMade author(k);
            ASSERT_NO_FATAL_FAILURE(Prepare(*author.doc, k));
            Set(*author.doc, "Setup.ShuntResistance", 470);
            ASSERT_TRUE(author->OnSaveDocument(path.c_str()));
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":20,"values":[0,0,0,0,0,0]})"));
        VyxDocMade secure(k);
        ASSERT_NO_FATAL_FAILURE(Prepare(*secure.doc, k));
        secure->m_bAutoDelete = FALSE;
        std::vector<WORD> offered;
        CmpFamilyDoc::SetSecureSelector([&](const std::vector<std::unique_ptr<DevInfo>>& supported,
                                             std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen) {
            for (const auto& d : supported) offered.push_back(d->GetOption1ID());
            const std::string where = GetParam() == Link::Tcp ? "127.0.0.1=2~Drive" : "com7=2~Drive";
            for (WORD option1 : {c.otherOption1, static_cast<WORD>(k.option1)}) {
                auto d = std::make_unique<DevInfo>(1, k.subgroup, k.product, option1, k.option2, k.option3);
                d->m_nAddress = kVyxUnit;
                chosen.emplace_back(where, std::move(d));
            }
            return TRUE;
        });
        AnswerBoxes();
        secure->SecureDownload(path);
        EXPECT_NE(std::find(offered.begin(), offered.end(), static_cast<WORD>(k.option1)), offered.end());
        EXPECT_EQ(Shown(), std::string(c.refusal) + "\n");
        EXPECT_EQ(Holding(22, 2), (std::vector<int>{0, 0}));
        EXPECT_EQ(secure->GetPathState(), GetParam() == Link::Tcp ? 2 : 1);
        EXPECT_FALSE(secure->IsInSecureMode());
        EXPECT_FALSE(secure->IsConnected());
        EXPECT_EQ(settings(), before);
    }
}

// Cases taken over TCP only.
class TcpVyxRegisterSim : public VyxRegisterSim {};

// A drive of an older revision asks to convert the project. The question
// saves this document; its Cancel, or a save that fails, stops the download
// with nothing converted; a conversion that was made stays marked as the
// user's change when the download after it does not complete.
TEST_P(TcpVyxRegisterSim, TheConversionQuestionSavesThisProjectAndItsCancelConvertsNothing) {
    // The question and the save are the same on either line.
    const VyxKind& k = KindNamed("Vyx-I");
    ini.Set("PreferencesCaldrOperation", "IgnoreFileSaveOnConversion", "0");
    VyxDocMade made(k);
    ASSERT_NO_FATAL_FAILURE(Prepare(*made.doc, k));
    ASSERT_NO_FATAL_FAILURE(Identity(k, 33));  // registry revision 35
    const std::string path = ini.File("converted.vyx");
    made->SetPathName(path.c_str(), FALSE);
    const auto revision = [&] {
        RevEnum rev = REV_0;
        unsigned short base = 0;
        made->GetRegistry()->GetInterfaceRev(rev, base);
        return static_cast<int>(rev);
    };
    ASSERT_EQ(revision(), 36);

    // Yes, but the project cannot be written where it belongs; and Cancel:
    // nothing is converted either way.
    const std::string unwritable = ini.File("no-such-folder/converted.vyx");
    for (const auto& [name, answer] : {std::pair<std::string, int>{unwritable, IDYES}, {path, IDCANCEL}}) {
        SCOPED_TRACE(answer);
        made->SetPathName(name.c_str(), FALSE);
        AnswerBoxes(answer);
        EXPECT_FALSE(made->Download());
        EXPECT_NE(Shown().find("Do you want to save the current configuration before it is converted?"), std::string::npos)
            << Shown();
        EXPECT_EQ(revision(), 36);
        EXPECT_FALSE(made->IsConnected());
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Yes: this project is saved as it was, then converted. The drive's map
    // is the project's own and goes with the old registry, so the download
    // after the conversion cannot complete.
    AnswerBoxes(IDYES);
    EXPECT_FALSE(made->Download());
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream saved(path);
    const std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("RegIrev=\"36\""), std::string::npos);
    EXPECT_NE(text.find("<Parm name=\"Setup.ModbusId\">2</Parm>"), std::string::npos);
    EXPECT_EQ(revision(), 35);
    EXPECT_NE(made->GetRegistry()->IsTargetModified(), S_FALSE);
    EXPECT_TRUE(made->IsModified());
    EXPECT_EQ(made->GetCoRegistry().GetSuspendCount(), 0);
}

// An upload that the line cuts short leaves the project marked as not the
// drive's, gives polling back and disconnects. (Over the serial line the
// same costs the reply time-outs; a line dropped there is taken by the
// download's case above.)
TEST_P(TcpVyxRegisterSim, AnUploadCutShortKeepsTheProjectMarked) {
    const VyxKind& k = KindNamed("Ovm");
    VyxDocMade copy(k);
    ASSERT_NO_FATAL_FAILURE(Prepare(*copy.doc, k));
    copy->GetRegistry()->SetTargetModified(1);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"drop","fn":3,"skip":1,"count":-1})"));
    ZentarBaseDoc::DevicePath path;
    if (GetParam() == Link::Tcp) path.ip = "127.0.0.1";
    else path.comPort = 7;
    copy->SetUploadPath(path);
    AnswerBoxes(IDYES);
    StatusWnd window("Upload", nullptr, 0);
    EXPECT_FALSE(copy->Upload(window, CDWordArray{kVyxUnit}, TRUE));
    EXPECT_NE(Shown(), "");
    EXPECT_NE(copy->GetRegistry()->IsTargetModified(), S_FALSE);
    EXPECT_EQ(copy->GetCoRegistry().GetSuspendCount(), 0);
    EXPECT_FALSE(copy->IsConnected());
}

// Which template takes a found drive (Upload All asks each), which devices a
// project's path choice offers, and which registry type the drive's identity
// names agree: a Vyx-IDN drive is a Vyx-I drive (option-1 id 4) fitted with
// the DeviceNet interface.
TEST(VyxIdentity, TemplatesScannerAndRegistryAgreeOnEachModel) {
    TestApp();
    dltest::IniEnv ini;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    struct Drive {
        WORD option1, option2, option3;
        UINT takenBy;  // 0: no Vyx template takes it
        int regType;
    };
    const Drive drives[] = {
        {1, 0, 0, VyxDoc::kTemplateVyxB, 13},
        {4, 0, 0, VyxDoc::kTemplateVyxI, 14},
        {4, 2, 1, VyxDoc::kTemplateVyxIDN, 15},
        {8, 0, 0, 0, 0},
    };
    for (const Drive& d : drives) {
        SCOPED_TRACE(d.option1 * 100 + d.option2 * 10 + d.option3);
        const DevInfo found(1, 5, 3, d.option1, d.option2, d.option3);
        for (UINT id : {VyxDoc::kTemplateVyxB, VyxDoc::kTemplateVyxI, VyxDoc::kTemplateVyxIDN}) {
            VyxDocMade made(id);
            EXPECT_EQ(made->IsSupportedDev(found) != FALSE, id == d.takenBy) << id;
            if (id != d.takenBy) continue;
            ASSERT_TRUE(made->OnNewDocument());
            std::vector<std::unique_ptr<DevInfo>> offered;
            made->_GetSupportedDevs(&offered);
            EXPECT_NE(std::find_if(offered.begin(), offered.end(),
                                   [&](const auto& o) {
                                       return o->GetProductID() == 3 && o->GetOption1ID() == d.option1 &&
                                              o->GetOption2ID() == d.option2 && o->GetOption3ID() == d.option3;
                                   }),
                      offered.end());
            RegTypeEnum type = REG_INVALID;
            DevInfo identity = found;
            ASSERT_EQ(made->GetRegistry()->GetRegistryType(type, identity), S_OK);
            EXPECT_EQ(static_cast<int>(type), d.regType);
            EXPECT_EQ(made->GetRegistryType(), d.regType);
        }
    }
}

// A Vyx-B project that gives the drive's key no register (address 40000
// names none): its download is refused before the drive is opened, and an
// upload into such a project is refused too, each in one box that names
// what has no register; neither says the line was lost, and the drive got
// no write.
TEST_P(VyxRegisterSim, AProjectWithoutTheDrivesRegistersSaysWhatCannotBeMoved) {
    const VyxKind& k = KindNamed("Vyx-B");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
    const auto withoutTheKey = [](RegisterMappedDoc& doc) {
        RegNode* key = doc.GetCoRegistry().GetRegNode(Addr{PrivilegedKey::kObject, PrivilegedKey::kParameter});
        ASSERT_NE(key, nullptr);
        key->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40000));
    };
    VyxDocMade made(k);
    ASSERT_TRUE(made->OnNewDocument());
    ASSERT_NO_FATAL_FAILURE(withoutTheKey(*made.doc));
    ASSERT_TRUE(made->_SetAddress(kVyxUnit));
    made->SetRebootDelayMs(100);
    ASSERT_NO_FATAL_FAILURE(Identity(k));
    made->GetRegistry()->SetTargetModified(1);
    EXPECT_FALSE(made->Download());
    const std::string sent = Shown();
    EXPECT_NE(sent.find("The download was not started"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Setup.ModulePrivilegedKey"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("disconnected"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("erased or partial"), std::string::npos) << sent;
    EXPECT_EQ(sim.CountFrames("0206") + sim.CountFrames("0210"), 0);
    EXPECT_EQ(made->GetRegistry()->IsTargetModified(), S_OK);
    made->DisconnectFromDevice(FALSE);
    AnswerBoxes();

    VyxDocMade copy(k);
    ASSERT_TRUE(copy->OnNewDocument());
    ASSERT_NO_FATAL_FAILURE(withoutTheKey(*copy.doc));
    ZentarBaseDoc::DevicePath path;
    if (GetParam() == Link::Tcp) path.ip = "127.0.0.1";
    else path.comPort = 7;
    copy->SetUploadPath(path);
    StatusWnd window("Upload", nullptr, 0);
    EXPECT_FALSE(copy->Upload(window, CDWordArray{kVyxUnit}, TRUE));
    const std::string read = Shown();
    EXPECT_NE(read.find("The upload was not started"), std::string::npos) << read;
    EXPECT_NE(read.find("Setup.ModulePrivilegedKey"), std::string::npos) << read;
    EXPECT_EQ(read.find("disconnected"), std::string::npos) << read;
    EXPECT_EQ(sim.CountFrames("0206") + sim.CountFrames("0210"), 0);
    copy->DisconnectFromDevice(FALSE);
}

INSTANTIATE_TEST_SUITE_P(Links, VyxRegisterSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);
INSTANTIATE_TEST_SUITE_P(Tcp, TcpVyxRegisterSim, testing::Values(Link::Tcp), LinkName);

}  // namespace
