// The program publisher, the library's class factory, its registration in
// the settings store and its registered messages.
#include "platform/OleObjectFactory.h"
#include "platform/settings.h"
#include "platform/winmsg.h"
#include "projmodel/CProjmodelApp.h"
#include "projmodel/CUApp.h"
#include "projmodel/CoUApp3Program.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "tests/viewkit/ViewkitFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Asks the library for the class factory, then the factory for an instance, and returns null if
// either step fails, so callers must check. The caller gets one reference on the publisher and has
// to release it. factoryOut is filled before the instance is made, so it is set even when
// CreateInstance fails.
IProgPublisher* FromFactory(IClassFactory** factoryOut = nullptr) {
    void* f = nullptr;
    if (projmodel::DllGetClassObject(CLSID_CoUApp3Program, IID_IClassFactory, &f) != S_OK) return nullptr;
    auto* factory = static_cast<IClassFactory*>(f);
    if (factoryOut) *factoryOut = factory;
    void* p = nullptr;
    if (factory->CreateInstance(nullptr, IID_IProgPublisher, &p) != S_OK) return nullptr;
    // The plain cast from void* is right only because the interface asked for is the type cast to;
    // change both together.
    return static_cast<IProgPublisher*>(p);
}

TEST(ProgramPublisher, AnInstanceFromTheFactoryHasNoProgram) {
    // The object count is compared with this starting value, so objects already alive from
    // elsewhere do not upset the test.
    const long before = CProjmodelApp::Get().Server().Objects();
    IProgPublisher* pub = FromFactory();
    ASSERT_NE(pub, nullptr);
    EXPECT_EQ(CProjmodelApp::Get().Server().Objects(), before + 1);
    EXPECT_EQ(pub->ParseProgram(1, 2), E_NOTIMPL);
    BOOL online = 7;
    EXPECT_EQ(pub->IsOnline(&online), E_NOTIMPL);
    EXPECT_EQ(pub->SetModified(), E_NOTIMPL);
    // The text starts non-empty so that the empty result proves the failing call clears it; the id
    // below goes from 5 to -1 for the same reason.
    std::string tip = "old";
    EXPECT_EQ(pub->GetWordTip("", tip), E_FAIL);  // an empty word before the node is looked for
    EXPECT_EQ(tip, "");
    int id = 5;
    EXPECT_EQ(pub->GetHelpId("Dist", &id), E_NOTIMPL);
    EXPECT_EQ(id, -1);
    void* unknown = nullptr;
    ASSERT_EQ(pub->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, pub);
    // Gives back the reference QueryInterface added. Without it the Release below would not return
    // 0 and the object count would stay one too high.
    static_cast<IProgPublisher*>(unknown)->Release();
    // While an object lives, and while the library is initialised at all,
    // it may not be unloaded.
    EXPECT_EQ(projmodel::DllCanUnloadNow(), S_FALSE);
    EXPECT_EQ(pub->Release(), 0u);
    EXPECT_EQ(CProjmodelApp::Get().Server().Objects(), before);
    EXPECT_EQ(projmodel::DllCanUnloadNow(), S_FALSE);
    void* none = nullptr;
    // A known class with an interface its factory lacks gives a different code from an id that
    // names no class at all, as in the next check.
    EXPECT_EQ(projmodel::DllGetClassObject(CLSID_CoUApp3Program, IID_IProgPublisher, &none), E_NOINTERFACE);
    EXPECT_EQ(projmodel::DllGetClassObject(IID_IProgPublisher, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
}

// A node whose overrides record or answer what the publisher passes on, so the test can see what
// reached the node and how its 0 or 1 becomes a result code.
class Program : public UApp3ProgramBase {
public:
    using UApp3ProgramBase::UApp3ProgramBase;
    RegistryIdType GetRegistryObjectId() const override { return 20490; }
    RegistryIdType GetInstanceParameterId() const override { return 34047; }
    int GetCompileKind() const override { return 0; }
    void SetWhereAmILine(int line) { m_nWhereAmILine = line; }
    int ParseProgram(int a, int b, int c) override {
        parsed = {a, b, c};
        return 1;
    }
    // Returning 0 leaves id alone; the publisher then reports E_FAIL and -1. For "Dist" it reports
    // S_OK and 77.
    int GetVariableHelpId(const std::string& word, int& id) override {
        if (word != "Dist") return 0;
        id = 77;
        return 1;
    }
    std::vector<int> parsed;
};

TEST(ProgramPublisher, ABoundPublisherAnswersForItsNode) {
    vkt::AppInit init;
    // Declared before the node, which is given its address: locals are destroyed in reverse order,
    // so the container outlives the node.
    CUApp uapp;
    Program node(&uapp, nullptr, nullptr);
    node.SetCaption("Homing");
    node.Lines().GetInstrMsg(0, 0);
    PrgInstrMsg* wrong = node.Lines().GetInstrMsg(1, 2);
    wrong->redDot = 1;
    wrong->message = "Unknown word";
    node.Lines().GetInstrMsg(2, 4);
    node.SetWhereAmILine(1);
    IProgPublisher* pub = node.GetProgPublisher();

    EXPECT_EQ(pub->ParseProgram(4, 5), S_OK);
    // The publisher's call takes two arguments and the node's three; the last arrives as 0.
    EXPECT_EQ(node.parsed, (std::vector<int>{4, 5, 0}));
    BOOL error = 9;
    EXPECT_EQ(pub->GetLineError(1, &error), S_OK);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(pub->GetLineError(3, &error), E_PROG_NO_LINE);  // past the last record
    EXPECT_EQ(error, 0);
    std::string text;
    EXPECT_EQ(pub->GetLineErrorText(1, text), S_OK);
    EXPECT_EQ(text, "Unknown word");
    EXPECT_EQ(pub->GetLineErrorText(9, text), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(pub->SetLineError(2, 1), S_OK);
    EXPECT_EQ(node.Lines().FindLineRecordExact(2)->message, "Unknown word");
    EXPECT_EQ(pub->SetLineError(7, 1), E_FAIL);
    EXPECT_EQ(pub->ProbeLine(1, 0), E_FAIL);  // even for a line that exists
    int marks = 5;
    EXPECT_EQ(pub->GetWhereAmILine(1, &marks), S_OK);
    EXPECT_EQ(marks, 1);
    std::string name;
    EXPECT_EQ(pub->GetProgramName(name), S_OK);
    EXPECT_EQ(name, "Homing");
    int id = 0;
    EXPECT_EQ(pub->GetHelpId("Speed", &id), E_FAIL);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(pub->GetHelpId("Dist", &id), S_OK);
    EXPECT_EQ(id, 77);
    // The completion list needs the container's root.
    std::vector<std::string> texts;
    int found = 0;
    short address[5] = {};
    EXPECT_EQ(pub->GetCompletionList(address, 0, &texts, &found), E_FAIL);

    // Online only for a last status of exactly 1.
    BOOL online = 9;
    // Status 2 shows that the publisher does not take just any non-zero status as online. No
    // messages are pumped between the change and the check.
    for (UINT status : {0u, 2u, 1u}) {
        uapp.ChangeOnlineStatus(status);
        EXPECT_EQ(pub->IsOnline(&online), S_OK);
        EXPECT_EQ(online, status == 1 ? 1 : 0) << status;
    }
    EXPECT_EQ(node.IsModified(), 0);
    EXPECT_EQ(pub->SetModified(), S_OK);
    EXPECT_EQ(node.IsModified(), 1);
    // A client's AddRef and Release pair leaves the node's publisher alone.
    pub->AddRef();
    pub->Release();
    EXPECT_EQ(pub->GetParseState(&found), S_OK);
}

TEST(ProjmodelLibrary, RegistersItsClassInTheSettingsStoreAndSaysSo) {
    vkt::TestHome();
    ASSERT_EQ(projmodel::DllRegisterServer(), S_OK);
    const std::string clsid = COleObjectFactory::GuidString(CLSID_CoUApp3Program);
    EXPECT_EQ(clsid, "{3F9C0B2F-C735-47B5-B84C-1C36AB348E43}");
    // Returns "?" when the key or its value cannot be read, so a missing entry fails the
    // comparison instead of looking like an empty one. The size goes in as the buffer's capacity,
    // and the zeroed buffer keeps the text terminated.
    auto read = [](const std::string& key) {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return std::string("?");
        char buf[1024] = {};
        DWORD size = sizeof buf, type = 0;
        const LONG r = RegQueryValueEx(k, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        return r == ERROR_SUCCESS ? std::string(buf) : std::string("?");
    };
    EXPECT_EQ(read("Software\\Classes\\CLSID\\" + clsid + "\\InprocServer32"), projmodel::LibraryPath());
    EXPECT_NE(projmodel::LibraryPath().find("projmodel"), std::string::npos);
    EXPECT_EQ(read("Software\\Classes\\CLSID\\" + clsid + "\\ProgID"), "CoUApp3Program");
    // The two entries point at each other: class id to program name above, program name back to
    // class id here.
    EXPECT_EQ(read("Software\\Classes\\CoUApp3Program\\CLSID"), clsid);

    // A store that cannot be written is reported, not passed off as done:
    // its folder would have to be made below a plain file.
    const std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const std::string blocker = config + "/not-a-folder";
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // path below it is used.
    std::ofstream(blocker) << "x";
    setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    const HRESULT hr = projmodel::DllRegisterServer();
    // The environment belongs to the whole process, so it is put back before the result is checked
    // and later tests find their store again.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::filesystem::remove(blocker);
    EXPECT_TRUE(FAILED(hr));
}

TEST(ProjmodelLibrary, RegisteredMessagesAreThePlatformsOwn) {
    const ProjmodelMessages& m = ProjmodelRegisteredMessages();
    // Registering the same name again yields the same number, so equality shows the library used
    // exactly this name.
    EXPECT_EQ(m.findHelp, RegisterWindowMessage("Qd_FIND_HELP"));
    EXPECT_EQ(m.attributeChanged, RegisterWindowMessage("CoRegistry::AttributeChanged"));
    EXPECT_EQ(m.unsubscribe, RegisterWindowMessage("CoRegistry::Unsubscribe"));
    // Zero is what RegisterWindowMessage returns on failure; this checks only that a number was
    // obtained, not under which name.
    EXPECT_NE(m.sysTimer, 0u);
    EXPECT_TRUE(CProjmodelApp::Get().IsInitialized());
}

}  // namespace
