// The base document: new and open, the heartbeat's modified mark, saving
// both project forms and the secured copy, failures that must leave no
// registry behind, and closing while a device operation runs.
#include "DocumentFixture.h"
#include "corelib/CCmdUI.h"
#include "drivelink/CTransportLayer.h"
#include "platform/gui/msgbox.h"
#include "tests/corelib/FakeRegistry.h"
#include "platform/profile.h"
#include "registry/CoRegistry.h"
#include "registry/TraceLog.h"
#include "trace/Utils.h"
#include "zentar/CZentarFileSave.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <regex>

namespace {

struct Kind {
    const char* name;
    RegTypeEnum type;
    DWORD code;
    const char* ext;
    bool binary;
};

// One kind of each module family, in both project forms.
const Kind kKinds[] = {
    {"Kor3", REG_KOR3, 0x10305, ".KOR3", true},        {"Kor4", REG_KOR4, 0x10306, ".KOR4", true},
    {"Xol4", REG_XOL4, 0x10309, ".VRO", true},         {"VyxP", REG_VYXP, 0x50306, ".vyxp", true},
    {"Wyb", REG_KORWYB, 0x20101, ".ex", false},         {"VyxB", REG_VYXB, 0x50101, ".vyx", false},
    {"Ovm", REG_OVM, 0x20101, ".ex", false},            {"Kor2", REG_KOR2OVD, 0x20104, ".ex", false},
};

TEST_F(DocumentTest, EachFamilyKindIsCreatedSavedClosedAndReopenedEqual) {
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        const std::string path = File(std::string("project_") + k.name + k.ext);
        std::string first;
        {
            auto doc = std::make_unique<TestFamilyDoc>(k.type, k.code);
            ASSERT_TRUE(doc->OnNewDocument());
            EXPECT_FALSE(doc->IsModified());
            ASSERT_NE(doc->GetRegistry(), nullptr);
            ASSERT_TRUE(doc->DoSave(path.c_str()));
            EXPECT_FALSE(doc->IsModified());
            EXPECT_EQ(doc->GetPathName(), path);
            first = ReadAll(path);
            ASSERT_FALSE(first.empty());
        }
        EXPECT_TRUE(ZentarBaseDoc::TestFile(path.c_str(), static_cast<WORD>(k.code & 0xFF), static_cast<WORD>(k.type)));
        auto doc = std::make_unique<TestFamilyDoc>(k.type, k.code);
        ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetRegistryType(), k.type);
        ASSERT_TRUE(doc->DoSave(path.c_str()));
        if (k.binary) {
            EXPECT_EQ(ReadAll(path), first);
        } else {
            EXPECT_EQ(XmlContent(ReadAll(path)), XmlContent(first));
        }
        EXPECT_FALSE(std::filesystem::exists(path + "s"));
    }
}

// With the communications trace on, saving a project writes the registry's
// trace to Save.log and opening it to Open.log, in both project forms; the
// trace is closed again when the save or the open ends. Off, neither log is
// written.
TEST_F(DocumentTest, TheCommunicationsTraceLogsSaveAndOpen) {
    const std::string ini = GetINIFileName();
    const std::string folder = TraceLog::UserLogFolder();
    ASSERT_FALSE(folder.empty());
    const std::string saveLog = folder + "Save.log", openLog = folder + "Open.log";
    for (const Kind& k : {kKinds[0], kKinds[4]}) {
        for (bool traced : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (traced ? " traced" : " not traced"));
            WritePrivateProfileString("Serial", "Trace", traced ? "1" : "0", ini.c_str());
            std::filesystem::remove(saveLog);
            std::filesystem::remove(openLog);
            const std::string path = File(std::string("traced_") + k.name + k.ext);
            {
                auto doc = std::make_unique<TestFamilyDoc>(k.type, k.code);
                ASSERT_TRUE(doc->OnNewDocument());
                ASSERT_TRUE(doc->DoSave(path.c_str()));
                EXPECT_FALSE(doc->GetCoRegistry().IsTracing());
            }
            EXPECT_EQ(std::filesystem::exists(saveLog), traced);
            EXPECT_FALSE(std::filesystem::exists(openLog));
            if (traced) {
                EXPECT_NE(ReadAll(saveLog).find("Trace Log File: " + saveLog), std::string::npos) << ReadAll(saveLog);
            }
            auto doc = std::make_unique<TestFamilyDoc>(k.type, k.code);
            ASSERT_TRUE(doc->OnOpenDocument(path.c_str()));
            EXPECT_FALSE(doc->GetCoRegistry().IsTracing());
            EXPECT_EQ(std::filesystem::exists(openLog), traced);
            if (traced) {
                EXPECT_NE(ReadAll(openLog).find("Trace Log File: " + openLog), std::string::npos) << ReadAll(openLog);
            }
        }
    }
    WritePrivateProfileString("Serial", "Trace", nullptr, ini.c_str());
    std::filesystem::remove(saveLog);
    std::filesystem::remove(openLog);
}

TEST_F(DocumentTest, ProjectPathIsKeptInTheRegistryAndFollowsSaveAndOpen) {
    // The registry keeps the name as fixed-width text (an even number of
    // bytes, blank-filled); the path and the name read back without the fill.
    const std::string odd = File("odd.KOR3");
    const std::string even = File("even.KOR3");
    ASSERT_NE(odd.size() % 2, even.size() % 2);
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    std::string stored, name;
    ASSERT_TRUE(doc->GetProductRevInfoFilePath(stored));
    EXPECT_EQ(stored, doc->GetPathName());
    // The drive's field holds 32 characters: a path that does not fit keeps
    // its file name, never a cut folder; a file name that does not fit
    // leaves the field empty.
    const auto kept = [](const std::string& p) {
        const std::string file = p.substr(p.rfind('/') + 1);
        return p.size() + p.size() % 2 <= 32 ? p : file.size() + file.size() % 2 <= 32 ? file : "";
    };
    const std::string longName = File(std::string(40, 'n') + ".KOR3");
    const std::string deep = File("a folder whose name alone fills the drive's field");
    std::filesystem::create_directories(deep);
    const std::string longPath = deep + "/belt.KOR3";
    const std::string shortPath = "/tmp/k" + std::to_string(::getpid()) + ".KOR3";
    for (const std::string& p : {odd, even, shortPath, longName, longPath}) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(doc->DoSave(p.c_str()));
        if (kept(p).empty()) {
            EXPECT_FALSE(doc->GetProductRevInfoFilePath(stored));
            EXPECT_FALSE(doc->GetProductRevInfoFileName(name));
            continue;
        }
        ASSERT_TRUE(doc->GetProductRevInfoFilePath(stored));
        EXPECT_EQ(stored, kept(p));
        ASSERT_TRUE(doc->GetProductRevInfoFileName(name));
        EXPECT_EQ(name, p.substr(p.rfind('/') + 1));
    }
    std::filesystem::remove(longName);
    std::filesystem::remove(shortPath);
    std::filesystem::remove_all(deep);
    auto reopened = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(reopened->OnOpenDocument(odd.c_str()));
    ASSERT_TRUE(reopened->GetProductRevInfoFilePath(stored));
    EXPECT_EQ(stored, kept(odd));
    // A name the drive gave back filled out to its field (blanks, zeros), as
    // an upload brings it: the title, the file and the recent files take the
    // name alone.
    struct Case {
        std::string held, path, name;
    } cases[] = {
        {"conveyor.Kor3      ", "conveyor.Kor3", "conveyor.Kor3"},
        {std::string("C:\\axes\\lift.KOR3") + std::string(3, '\0'), "C:\\axes\\lift.KOR3", "lift.KOR3"},
        {"/home/u/feed.KOR3 ", "/home/u/feed.KOR3", "feed.KOR3"},
        // What a hostile drive or file may hold: the name alone, never a
        // folder, a zero, a control character or a byte that is no text.
        {"../../x.KOR3", "../../x.KOR3", "x.KOR3"},
        {"../../../../../../../etc/x", "../../../../../../../etc/x", "x"},
        {std::string("ok.KOR3\0../../evil.KOR3", 23), std::string("ok.KOR3\0../../evil.KOR3", 23), "ok.KOR3"},
        {"a\tb\x1b[2J\x7f\r\nc.KOR3", "a\tb\x1b[2J\x7f\r\nc.KOR3", "ab[2Jc.KOR3"},
        {"\xff\xfe" "belt.KOR3", "\xff\xfe" "belt.KOR3", "\xef\xbf\xbd\xef\xbf\xbd" "belt.KOR3"},
        {"/home/user/Documents/Coldme", "/home/user/Documents/Coldme", "Coldme"},
        {"/home/u/..", "/home/u/..", ""},
        {" \x01 ", " \x01", ""},
    };
    for (const Case& c : cases) {
        TqlVariant v;
        ASSERT_EQ(doc->GetRegistry()->GetAttribute("ProductRevInfo.FileName", ATTR_cvxValue, v), S_OK);
        if (v.vt == VT_TQLBYTEARRAY && v.pTqlBytes) v.pTqlBytes->assign(c.held.begin(), c.held.end());
        else v.bstrVal = c.held;
        ASSERT_EQ(doc->GetRegistry()->SetAttribute("ProductRevInfo.FileName", ATTR_cvxValue, v), S_OK);
        ASSERT_TRUE(doc->GetProductRevInfoFilePath(stored));
        EXPECT_EQ(stored, c.path);
        name.clear();
        EXPECT_EQ(doc->GetProductRevInfoFileName(name), !c.name.empty());
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(DocumentTest, SecuredCopyIsWrittenOnlyWhenAskedAndOnlyForBinaryProjects) {
    const std::string bin = File("secure.KOR3");
    const std::string xml = File("secure.ex");
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    // Through the save dialog, with its box ticked.
    CZentarFileSave::SetAnswerer([&](CZentarFileSave& d) {
        EXPECT_TRUE(d.HasSecureBox());
        d.Answer(bin, TRUE);
        return true;
    });
    ASSERT_TRUE(doc->DoSave(nullptr));
    CZentarFileSave::SetAnswerer({});
    ASSERT_TRUE(std::filesystem::exists(bin + "s"));
    EXPECT_NE(ReadAll(bin + "s").find("Secured Test"), std::string::npos);
    EXPECT_EQ(ReadAll(bin).find("Secured Test"), std::string::npos);
    EXPECT_FALSE(doc->IsInSecureMode());
    std::remove((bin + "s").c_str());
    ASSERT_TRUE(doc->DoSave(bin.c_str()));
    EXPECT_FALSE(std::filesystem::exists(bin + "s"));

    auto xdoc = std::make_unique<TestFamilyDoc>(REG_KORWYB, 0x20101);
    ASSERT_TRUE(xdoc->OnNewDocument());
    xdoc->SetSaveSecure(TRUE);
    ASSERT_TRUE(xdoc->DoSave(xml.c_str()));
    EXPECT_FALSE(std::filesystem::exists(xml + "s"));
}

// A project without a file is offered under the first word of its title,
// also when the title begins with a blank, and never under an empty name.
TEST_F(DocumentTest, SaveOfAProjectWithoutAFileProposesItsTitlesFirstWord) {
    struct Case {
        const char* title;
        const char* proposed;
    };
    const Case cases[] = {
        {"Kor-3    [lift.Kor3]", "Kor-3"},
        {" Vyx-P Configuration  ", "Vyx-P"},
        {" #Feeder;2", "Feeder"},
        {"   ", "Untitled"},
    };
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    std::string proposed;
    CZentarFileSave::SetAnswerer([&](CZentarFileSave& d) {
        proposed = d.GetProposedName();
        return false;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        doc->SetPathName("", FALSE);
        doc->CDocument::SetTitle(c.title);
        proposed.clear();
        EXPECT_FALSE(doc->DoSave(nullptr));
        EXPECT_EQ(proposed.substr(proposed.rfind('/') + 1), c.proposed);
    }
    CZentarFileSave::SetAnswerer({});
}

TEST_F(DocumentTest, CancelledSaveDialogWritesNothing) {
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    const std::string before = doc->GetPathName();
    CZentarFileSave::SetAnswerer([](CZentarFileSave&) { return false; });
    EXPECT_FALSE(doc->DoSave(nullptr));
    CZentarFileSave::SetAnswerer({});
    EXPECT_EQ(doc->GetPathName(), before);
    EXPECT_FALSE(std::filesystem::exists(before));
}

TEST_F(DocumentTest, FailedSecuredCopyIsReportedAndKeepsTheModifiedMark) {
    const std::string bin = File("blocked.KOR3");
    std::filesystem::create_directory(bin + "s");  // a folder where the copy would go
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    doc->SetSaveSecure(TRUE);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_TRUE(doc->DoSave(bin.c_str()));
    std::filesystem::remove(bin + "s");
    EXPECT_TRUE(std::filesystem::exists(bin));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(doc->IsModified());
}

// A registry of a category this program has no project form for: it names
// its drive type, and counts what it is asked to write.
class UnknownCategoryRegistry : public FakeRegistry {
public:
    HRESULT GetDriveType(unsigned short& driveType) override {
        driveType = 3;
        return S_OK;
    }
    HRESULT GetRegistryCategory(int& category) override {
        category = 6;
        return S_OK;
    }
    HRESULT Encode() override {
        ++writes;
        return S_OK;
    }
    HRESULT EncodeFile(const char*) override {
        ++writes;
        return S_OK;
    }
    HRESULT SetTargetModified(int modified) override {
        targetModified = modified;
        return S_OK;
    }
    int writes = 0, targetModified = 1;
};

// Such a project saves nothing and reports the save as failed: no file is
// made and the project keeps its marks of unsaved changes.
TEST_F(DocumentTest, AProjectOfAnUnknownRegistryCategoryIsNotSaved) {
    const std::string path = File("unknown.KOR3");
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(doc->OnNewDocument());
    doc->SetModifiedFlag(TRUE);
    UnknownCategoryRegistry unknown;
    IRegistry* own = doc->m_pRegistry;
    doc->m_pRegistry = &unknown;
    EXPECT_FALSE(doc->DoSave(path.c_str()));
    doc->m_pRegistry = own;
    EXPECT_EQ(unknown.writes, 0);
    EXPECT_EQ(unknown.targetModified, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + "s"));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(DocumentTest, NewDocumentsAreNumberedAcrossFamiliesAndStartUnmodified) {
    auto a = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    auto b = std::make_unique<TestFamilyDoc>(REG_KORWYB, 0x20101);
    ASSERT_TRUE(a->OnNewDocument());
    ASSERT_TRUE(b->OnNewDocument());
    int na = 0, nb = 0;
    ASSERT_EQ(std::sscanf(a->GetPathName().c_str(), "AXIS_%d.KOR3", &na), 1) << a->GetPathName();
    ASSERT_EQ(std::sscanf(b->GetPathName().c_str(), "AXIS_%d.KOR3", &nb), 1) << b->GetPathName();
    EXPECT_EQ(nb, na + 1);
    EXPECT_FALSE(a->IsModified());
    a->OnSysTimer(0, 0);
    EXPECT_FALSE(a->IsModified());
    // The first heartbeat after a registry change marks the document.
    a->GetRegistry()->SetTargetModified(1);
    a->OnSysTimer(0, 0);
    EXPECT_TRUE(a->IsModified());
}

TEST_F(DocumentTest, FailedOpenIsReportedAndLeavesNoRegistryToRunOn) {
    const std::string broken = File("broken.KOR3");
    std::ofstream(broken, std::ios::binary) << "\x03" "abc";
    const std::string brokenXml = File("broken.ex");
    std::ofstream(brokenXml) << "<CaldrisPro RegType=\"REG_KORWYB\"><";
    for (const std::string& p : {broken, brokenXml, g_home.dir + "/missing.KOR3"}) {
        SCOPED_TRACE(p);
        plat::ScopedMessageBoxAnswer boxes(IDOK);
        auto doc = std::make_unique<TestFamilyDoc>(p.find(".ex") != std::string::npos ? REG_KORWYB : REG_KOR3, 0x10305);
        EXPECT_FALSE(doc->OnOpenDocument(p.c_str()));
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(doc->GetRegistry(), nullptr);
        EXPECT_EQ(doc->OnSysTimer(0, 0), 0);  // a heartbeat touches nothing
        EXPECT_FALSE(doc->IsModified());
    }
}

TEST_F(DocumentTest, MissingUserApplicationIsReportedOnceAndNewFails) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305, /*failUApp=*/true);
    EXPECT_FALSE(doc->OnNewDocument());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(doc->GetRegistry(), nullptr);
    EXPECT_EQ(doc->GetUApp(), nullptr);
}

TEST_F(DocumentTest, CloseDuringATransferWaitsForItOrLeavesTheDocumentOpen) {
    bool destroyed = false;
    auto* doc = new TestFamilyDoc(REG_KOR3, 0x10305);
    doc->destroyed = &destroyed;
    ASSERT_TRUE(doc->OnNewDocument());
    {
        ZentarBaseDoc::TransferScope transfer(*doc);
        ASSERT_TRUE(transfer.Acquired());
        ZentarBaseDoc::TransferScope second(*doc);
        EXPECT_FALSE(second.Acquired());
        {
            plat::ScopedMessageBoxAnswer no(IDNO);
            doc->OnCloseDocument();
            EXPECT_EQ(no.Shown().size(), 1u);
        }
        EXPECT_FALSE(destroyed);
        EXPECT_FALSE(doc->IsTransferCancelRequested());
        {
            plat::ScopedMessageBoxAnswer yes(IDYES);
            doc->OnCloseDocument();
            doc->OnCloseDocument();  // asked once
            EXPECT_EQ(yes.Shown().size(), 1u);
        }
        EXPECT_TRUE(doc->IsTransferCancelRequested());
        QCoreApplication::processEvents();
        EXPECT_FALSE(destroyed);
        EXPECT_TRUE(doc->IsTransferring());
    }
    EXPECT_FALSE(destroyed);  // not inside the transfer's caller
    EXPECT_TRUE(ProcessUntil([&] { return destroyed; }));
}

// A direct command of the registry that waits for its device keeps the
// event loop running: a close asked for meanwhile is made after the wait.
TEST_F(DocumentTest, CloseWhileTheRegistryWaitsForItsDeviceHappensAfterTheWait) {
    bool destroyed = false;
    auto* doc = new TestFamilyDoc(REG_KOR3, 0x10305);
    doc->destroyed = &destroyed;
    ASSERT_TRUE(doc->OnNewDocument());
    bool asked = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(doc->GetCoRegistry().IsWaiting());
        doc->OnCloseDocument();
        asked = true;
        EXPECT_FALSE(destroyed);
        // Nor may the registry be taken down under the wait.
        EXPECT_EQ(doc->GetCoRegistry().Destroy(), CoRegistry::E_REG_BUSY);
    });
    for (int i = 0; i < 500 && !asked; ++i) doc->GetCoRegistry()._PumpMessages();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(ProcessUntil([&] { return destroyed; }));
}

TEST_F(DocumentTest, CommandMapRunsItsHandlersAndPassesOthersOn) {
    auto doc = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD, nullptr));
    EXPECT_EQ(doc->downloads, 1);
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_UNHOOK_WATCH, nullptr));
    // Download is offered unless a transfer of the document runs.
    CCmdUI ui(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD);
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
    {
        ZentarBaseDoc::TransferScope busy(*doc);
        CCmdUI during(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD);
        EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD, &during));
        EXPECT_FALSE(during.m_bEnabled);
    }
    EXPECT_FALSE(doc->OnCmdMsg(99999, nullptr));
}

TEST_F(DocumentTest, EthernetAddressIsReadAndWrittenForEthernetTypesOnly) {
    auto eth = std::make_unique<TestFamilyDoc>(REG_KOR3EIP, 0x1030A);
    ASSERT_TRUE(eth->OnNewDocument());
    eth->_SetEthernetAddress("10.1.2.5");
    EXPECT_EQ(eth->_GetEthernetAddresFromRegistry(), "10.1.2.5");
    // The module's registry holds the address as text: the text the pages
    // show is the dotted address, never its 32-bit value in decimal.
    RegistryIdType ip[] = {0x506F, 0x5164, 0x2250, 0};
    TqlVariant held;
    ASSERT_EQ(eth->GetRegistry()->GetAttribute(ip, ATTR_cvxValue, held), S_OK);
    ASSERT_EQ(held.vt, VT_BSTR);
    EXPECT_EQ(held.bstrVal.substr(0, held.bstrVal.find_last_not_of(' ') + 1), "10.1.2.5");
    eth->_SetEthernetAddress("");
    EXPECT_EQ(eth->_GetEthernetAddresFromRegistry(), "10.1.2.5");
    eth->_SetEthernetAddress("0.0.0.0");
    EXPECT_EQ(eth->_GetEthernetAddresFromRegistry(), CTransportLayer::kDefaultIpAddress);

    auto plain = std::make_unique<TestFamilyDoc>(REG_KOR3, 0x10305);
    ASSERT_TRUE(plain->OnNewDocument());
    EXPECT_EQ(plain->_GetEthernetAddresFromRegistry(), CTransportLayer::kDefaultIpAddress);
    EXPECT_EQ(plain->_GetEthernetAddresFromDrive(), CTransportLayer::kDefaultIpAddress);
    EXPECT_FALSE(plain->_IsEthernetChangeAddressEnabled());
}

}  // namespace
