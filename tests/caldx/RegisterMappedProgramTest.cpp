// The register-mapped kinds in the program as a user works them: File > New
// makes the project, File > Save As writes it as XML, File > Close and File >
// Open bring it back equal; Device > Download sends it to the simulated
// register-mapped drive, once over Modbus TCP and once over a pseudo-terminal
// (serial line COM7), Device > Disconnect lets the drive go, and another new
// project's Device > Upload Drive reads it back equal. On the way the drive is
// enabled, the line drops in the middle of the download and a reply is lost.
// The kinds are shared out over the two lines (four each) so that each run
// stays short; the scanner's choice of the drive is answered through the
// documents' device chooser.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CView.h"
#include "platform/serialport.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/zentar/RegisterMappedSim.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/family/RegisterMappedDoc.h"

#include <QMdiArea>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegisterMappedProgram : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        App();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        ASSERT_TRUE(sim.Ok());
        GetINIFileName(ini);
        PointProgramAtSerialDrive(ini, sim.TcpPort(), "2000");
        // The older drives' kinds are hidden by default.
        for (const char* key : {"M1", "M2", "M3"}) WritePrivateProfileString("General", key, "0", ini.c_str());
        WritePrivateProfileString("TCP", "NormalTimeout", "2000", ini.c_str());
        plat::MapComPort(7, sim.RtuPath());
        ASSERT_NO_FATAL_FAILURE(regsim::SetUpDrive(sim));
        RegisterMappedDoc::SetDeviceChooser([this](const char*, DWORD& id) {
            ++scans;
            id = regsim::kUnit;
            return GetParam() ? std::string("127.0.0.1") : std::string("COM7");
        });
        CZentarFileSave::SetAnswerer([this](CZentarFileSave& dlg) {
            dlg.Answer(savePath, FALSE);
            return true;
        });
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            if (r.text.find("otor") != std::string::npos && r.text.find("file") != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            // The drive's non-volatile values stay where they are.
            if (r.text.find("upload the NVM values") != std::string::npos) return IDNO;
            if (r.text.rfind("Save changes to ", 0) == 0) return IDNO;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
    }
    void TearDown() override {
        plat::SetMessageBoxAnswerer(m_previous);
        RegisterMappedDoc::SetDeviceChooser({});
        CZentarFileSave::SetAnswerer({});
    }
    std::string Boxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }
    static int Value(ZentarBaseDoc& doc, const char* name) {
        TqlVariant v;
        EXPECT_EQ(doc.GetCoRegistry().GetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
        return static_cast<int>(static_cast<long>(v));
    }
    static void SetValue(ZentarBaseDoc& doc, const char* name, int value) {
        TqlVariant v(value);
        ASSERT_EQ(doc.GetCoRegistry().SetAttribute(name, ATTR_cvxValue, v), S_OK) << name;
    }
    // File > New of the kind, through the menu; the project the frame shows.
    RegisterMappedDoc* NewThroughMenu(AServerApp& app, const regsim::Kind& k) {
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        EXPECT_NE(tmpl, nullptr) << k.name;
        if (!tmpl) return nullptr;
        const size_t before = tmpl->GetDocuments().size();
        ChooseInNewDialog(QString::fromLatin1(k.newName));
        if (!menus::Choose(app.Frame(), "&File", "&New")) return nullptr;
        if (!ProcessUntil([&] { return tmpl->GetDocuments().size() == before + 1 && app.Frame()->GetMenuId() == k.templateId; }))
            return nullptr;
        return dynamic_cast<RegisterMappedDoc*>(tmpl->GetDocuments().back());
    }
    // The project that reaches the drive: the drive's register map and the
    // reboot's short first wait.
    void ForTheDrive(RegisterMappedDoc& doc, const regsim::Kind& k) {
        ASSERT_NO_FATAL_FAILURE(regsim::GiveMap(doc.GetCoRegistry(), k));
        doc.SetRebootDelayMs(100);
        doc.SetRebootWaitSeconds(10);
    }
    // The user brings the project's window to the front (a click on it):
    // after the boxes of a refused download the frame may still show its own
    // menu, as it does while a box has the focus.
    static void Front(MainFrame* frame, ZentarBaseDoc& doc) {
        const UINT id = doc.GetDocTemplate() ? doc.GetDocTemplate()->GetResourceIDBase() : 0;
        if (frame->GetMenuId() == id || !doc.GetFirstView()) return;
        frame->MdiArea()->setActiveSubWindow(nullptr);
        frame->MdiArea()->setActiveSubWindow(doc.GetFirstView()->GetParentFrame());
        EXPECT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == id; })) << frame->GetMenuId();
    }
    // Device > Download; the boxes it showed.
    std::string Download(AServerApp& app, ZentarBaseDoc& doc) {
        Front(app.Frame(), doc);
        boxes.clear();
        EXPECT_TRUE(menus::Choose(app.Frame(), "&Device", "Down&load"));
        return Boxes();
    }

    TempHome home;
    SimDevice sim;
    std::string ini;
    std::string savePath;
    std::vector<std::string> boxes;
    int scans = 0;
    plat::MessageBoxAnswerer m_previous;
};

TEST_P(RegisterMappedProgram, EachKindIsSavedReopenedDownloadedAndUploadedBackEqual) {
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxRegisterMapped-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    MainFrame* frame = app.Frame();
    bool first = true;
    const auto& names = GetParam() ? regsim::kOnTcp : regsim::kOnSerial;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const regsim::Kind& k = regsim::KindNamed(name);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        ASSERT_NO_FATAL_FAILURE(regsim::Identity(sim, k));

        // File > New, the drive's address and values as the pages give them,
        // File > Save As: an XML project of the kind.
        RegisterMappedDoc* made = NewThroughMenu(app, k);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetRuntimeClass(), k.docClass);
        ASSERT_TRUE(made->_SetAddress(regsim::kUnit));
        const std::map<std::string, int> values = {
            {"Setup.Scale", 0x00012345}, {"Setup.ShuntResistance", 470 + k.regType}, {"Setup.ShuntMaxEnergy", -3}};
        for (const auto& [item, value] : values) SetValue(*made, item.c_str(), value);
        savePath = home.File(std::string("drive-") + k.name + (k.docClass == &VyxDoc::classVyxDoc ? ".vyx" : ".ex"));
        std::filesystem::remove(savePath);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
        ASSERT_TRUE(std::filesystem::exists(savePath));
        const std::string saved = FileText(savePath);
        EXPECT_NE(saved.find("<CaldrisPro"), std::string::npos);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return tmpl->GetDocuments().empty();
        }));

        // File > Open: the same project, as it was saved.
        chosen = savePath;
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
        ASSERT_TRUE(ProcessUntil([&] { return tmpl->GetDocuments().size() == 1u && frame->GetMenuId() == k.templateId; }))
            << frame->GetMenuId();
        auto* doc = dynamic_cast<RegisterMappedDoc*>(tmpl->GetDocuments().front());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetPathName(), savePath);
        EXPECT_EQ(doc->GetRegistryType(), static_cast<RegTypeEnum>(k.regType));
        EXPECT_FALSE(doc->IsProjectModified());
        for (const auto& [item, value] : values) EXPECT_EQ(Value(*doc, item.c_str()), value) << item;
        CDWordArray address;
        ASSERT_TRUE(doc->_GetAddresses(address));
        EXPECT_EQ(address, (CDWordArray{regsim::kUnit}));
        EXPECT_EQ(FileText(savePath), saved);
        ASSERT_NO_FATAL_FAILURE(ForTheDrive(*doc, k));

        if (first) {
            // An enabled drive takes nothing; a line that drops in the middle
            // of the registry's writes ends the download. The project stays
            // marked as not the drive's, and polling is given back.
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"inputs","address":0,"values":[1]})"));
            EXPECT_NE(Download(app, *doc).find("while the drive is enabled"), std::string::npos) << Boxes();
            EXPECT_EQ(regsim::Holding(sim, 22, 2), (std::vector<int>{0, 0}));
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"inputs","address":0,"values":[0]})"));
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"drop","fn":16,"skip":2,"count":-1})"));
            EXPECT_NE(Download(app, *doc).find("disconnected during the download"), std::string::npos) << Boxes();
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
            EXPECT_FALSE(doc->IsConnected());
            EXPECT_NE(doc->GetRegistry()->IsTargetModified(), S_FALSE);
            EXPECT_EQ(doc->GetCoRegistry().GetSuspendCount(), 0);
            first = false;
        }

        // One reply lost on the way costs a repeat, not the download.
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":16,"count":1})"));
        EXPECT_EQ(Download(app, *doc), "");
        ASSERT_TRUE(doc->IsConnected());
        EXPECT_EQ(regsim::Holding(sim, 20, 6), (std::vector<int>{1, 0x2345, 0, 470 + k.regType, 0xFFFF, 0xFFFD}));
        EXPECT_EQ(regsim::Holding(sim, 40, 1), (std::vector<int>{1}));  // the drive was restarted
        EXPECT_EQ(doc->GetRegistry()->IsTargetModified(), S_FALSE);
        Front(frame, *doc);
        // Upload NVM: the kind's project keeps no NVM values apart from its
        // parameters, and the command says so; the project stays online.
        boxes.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Upload &NVM"));
        EXPECT_NE(Boxes().find("This project keeps no NVM values apart from its parameters"), std::string::npos)
            << Boxes();
        EXPECT_TRUE(doc->IsConnected());
        EXPECT_TRUE(menus::Enabled(frame, "&Device", "&Disconnect"));
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
        EXPECT_FALSE(doc->IsConnected());
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0]})"));

        // Another new project of the kind takes the drive's by Upload Drive.
        RegisterMappedDoc* copy = NewThroughMenu(app, k);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, doc);
        ASSERT_TRUE(copy->_SetAddress(regsim::kUnit));
        ASSERT_NO_FATAL_FAILURE(ForTheDrive(*copy, k));
        boxes.clear();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
        for (const auto& [item, value] : values) EXPECT_EQ(Value(*copy, item.c_str()), value) << item << Boxes();
        EXPECT_EQ(copy->GetRegistryType(), static_cast<RegTypeEnum>(k.regType));
        EXPECT_EQ(copy->GetRegistry()->IsTargetModified(), S_FALSE);

        app.CloseAllDocuments(TRUE);
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return tmpl->GetDocuments().empty();
        }));
    }
    EXPECT_EQ(scans, 8);
    app.ExitInstance();
    delete frame;
}

INSTANTIATE_TEST_SUITE_P(Lines, RegisterMappedProgram, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Tcp" : "SerialPty"; });

}  // namespace
