// The program makes a project as a user does: File > New picks the Kor-3
// kind in the tree of families, the project is saved, closed, opened again
// through File > Open's document manager, and comes back equal. The XML
// kinds, whose documents are not in the program, say so on New and Open.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "tests/caldx/NewDialog.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "zentar/ZentarBaseDoc.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace aft;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProjectRoundTrip, AKor3ProjectIsMadeSavedAndOpenedAgainEqual) {
    App();
    TempHome home;
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxProjectRoundTrip-" + std::to_string(getpid());
    std::string chosen;
    env.askOpenFile = [&](QWidget*, const std::vector<std::string>&, std::string& path) {
        path = chosen;
        return true;
    };
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    QdMultiDocTemplate* kor3 = nullptr;
    for (const auto& t : app.GetTemplates())
        if (auto* q = dynamic_cast<QdMultiDocTemplate*>(t.get()); q && q->GetResourceID() == 3290) kor3 = q;
    ASSERT_NE(kor3, nullptr);

    ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
    app.Frame()->SendCommand(0xE100);  // File > New
    ASSERT_EQ(kor3->GetDocuments().size(), 1u);
    auto* made = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().front());
    ASSERT_NE(made, nullptr);
    const std::string path = home.File("axis1.kor3");
    std::filesystem::remove(path);
    ASSERT_TRUE(made->DoSave(path.c_str()));
    const std::string written = ReadAll(path);
    ASSERT_FALSE(written.empty());
    made->OnCloseDocument();
    EXPECT_TRUE(kor3->GetDocuments().empty());

    chosen = path;
    app.Frame()->SendCommand(0xE101);  // File > Open
    ASSERT_EQ(kor3->GetDocuments().size(), 1u);
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(kor3->GetDocuments().front());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetPathName(), path);
    EXPECT_FALSE(reopened->IsModified());
    const std::string again = home.File("axis1-again.kor3");
    ASSERT_TRUE(reopened->DoSave(again.c_str()));
    EXPECT_TRUE(ReadAll(again) == written);
    // The project is now the newest of the recent files.
    ASSERT_NE(app.GetRecentFileList(), nullptr);
    EXPECT_FALSE(app.GetRecentFileList()->Files().empty());

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
    std::filesystem::remove(path);
    std::filesystem::remove(again);
}

// The register-mapped kinds keep XML projects; their family documents are
// not part of the program, so their templates make no document. File > New
// and File > Open of such a project must say so rather than do nothing.
TEST(ProjectRoundTrip, XmlKindsWithoutTheirFamilyReportNewAndOpenAsFailed) {
    struct XmlKind {
        const char* newName;
        UINT templateId;
        const char* regType;
        const char* ext;
    };
    const XmlKind kinds[] = {
        {"Vyx-B Setup", 3318, "REG_VYXB", ".vyx"}, {"Vyx-I Setup", 3319, "REG_VYXI", ".vyx"},
        {"Vyx-IDN Setup", 3320, "REG_VYXIDN", ".vyx"}, {"Wyb Setup", 3314, "REG_KORWYB", ".ex"},
        {"Wyi Setup", 3315, "REG_KORWYI", ".ex"}, {"WyiDn Setup", 3316, "REG_KORWYIDN", ".ex"},
        {"Ovm with Kor-2 Setup", 3324, "REG_KOR2OVD", ".ex"}, {"Ovm Setup", 3323, "REG_OVM", ".ex"},
    };
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxXmlKinds-" + std::to_string(getpid());
    std::string chosen;
    env.askOpenFile = [&](QWidget*, const std::vector<std::string>&, std::string& path) {
        path = chosen;
        return true;
    };
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    auto failures = [&] {
        size_t n = 0;
        for (const plat::MessageBoxRequest& r : boxes.Shown()) n += r.text == "Failed to create empty document.";
        return n;
    };
    auto documents = [&] {
        size_t n = 0;
        for (const auto& t : app.GetTemplates()) n += t->GetDocuments().size();
        return n;
    };
    for (const XmlKind& k : kinds) {
        SCOPED_TRACE(k.newName);
        size_t before = failures();
        ChooseInNewDialog(QString::fromLatin1(k.newName));
        app.Frame()->SendCommand(0xE100);  // File > New
        EXPECT_EQ(failures(), before + 1);
        EXPECT_EQ(documents(), 0u);

        // Its own template claims the file; no document opens and the user is told.
        chosen = home.File(std::string("drive") + k.ext);
        WriteFile(chosen, std::string("<?xml version=\"1.0\"?>\n<CaldrisPro RegType=\"") + k.regType + "\"/>\n");
        size_t claimed = 0;
        for (const auto& t : app.GetTemplates())
            if (auto* q = dynamic_cast<QdMultiDocTemplate*>(t.get()); q && q->MatchDocType(chosen.c_str()))
                claimed = q->GetResourceID();
        EXPECT_EQ(claimed, k.templateId);
        before = failures();
        app.Frame()->SendCommand(0xE101);  // File > Open
        EXPECT_EQ(failures(), before + 1);
        EXPECT_EQ(documents(), 0u);
        std::filesystem::remove(chosen);
    }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
