// The base document against the simulated device: a family document with a
// real stream and registry, the device's identity and registry store set
// up as a module that accepts the project, and the settings pointing at the
// device over Modbus TCP or a pseudo-terminal.
#pragma once
#include "../platform/qt_app.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/ZentarNvm.h"
#include "registry/RegNode.h"
#include "tests/registry/PrivateHome.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/cKor3Stream.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

enum class DocLink { Tcp, Rtu };
inline std::string DocLinkName(const testing::TestParamInfo<DocLink>& i) { return i.param == DocLink::Tcp ? "Tcp" : "Rtu"; }

// The project tree of the user application: a root whose validation and
// store into the registry the test decides, and that counts them.
class SimRootNode : public UAppNodeBase {
public:
    using UAppNodeBase::UAppNodeBase;
    void AmIValid(int& ok, int flags, std::string& messages, int) override {
        validations.push_back(flags);
        if (complaint.empty()) return;
        ok = 0;
        messages += complaint;
    }
    void SendToRegistry(int& ok, std::string& messages, int) override {
        ++sends;
        if (sendFailure.empty()) return;
        ok = 0;
        messages += sendFailure;
    }
    std::vector<int> validations;  // the flags of each validation
    int sends = 0;
    std::string complaint;    // non-empty: the application is not valid
    std::string sendFailure;  // non-empty: the store into the registry fails
};

// The user application of the test family: the root above and the
// non-volatile-memory snapshot, whose download question is counted and
// answered "leave the device alone".
class SimUApp : public CUApp {
public:
    SimUApp() {
        m_pNvm = std::make_unique<ZentarNvm>([this](IRegistry*) {
            ++nvmQuestions;
            return static_cast<int>(ZentarNvm::kChoiceNone);
        });
    }
    UAppNodeBase* _CreateRootNode() override { return new SimRootNode(this, GetSoftView(), GetResourceModule()); }
    SimRootNode* Root() const { return static_cast<SimRootNode*>(GetUappRoot()); }
    int nvmQuestions = 0;
};

// The choice tree a user application builds its project tree into.
struct SimProjectTree {
    QWidget slot;
    CoSvcTreeCtrl tree;
    SimProjectTree() {
        slot.setProperty("ctrlId", static_cast<int>(CUApp::kTreeControlId));
        tree.GetViewkitInterface()->AttachWindow(&slot);
    }
};

// A module family: subgroup 1, product id 3, module id 2.
class SimFamilyDoc : public ZentarBaseDoc {
public:
    static constexpr DWORD kCode = 0x010302;
    explicit SimFamilyDoc(RegTypeEnum type = REG_KOR3, DWORD code = kCode) {
        m_regType = type;
        m_driveType = code;
        m_pStream = cBaseStream::BeginThread<cKor3Stream>().release();
        m_rebootSeconds = 3;
        m_rebootDelayMs = 100;
    }
    WORD GetOption1ID() override { return static_cast<WORD>(m_driveType & 0xFF); }
    WORD GetOption1IDAlternative() override { return static_cast<WORD>(kCode & 0xFF); }
    WORD GetMatchingOption1ID(WORD option1) override { return option1 == (kCode & 0xFF) ? option1 : 0; }
    BOOL TestOption1ID(WORD option1) override { return option1 == (kCode & 0xFF); }
    BOOL IsSupportedDev(const DevInfo& d) override { return d.m_nOption1Id == (kCode & 0xFF); }
    void _CreateUApp() override { m_pUApp = new SimUApp(); }
    SimUApp& UApp() { return *static_cast<SimUApp*>(m_pUApp); }
    std::string _ChooseDevicePath(const char*, const std::string&, DWORD& deviceId, DWORD&) override {
        ++scannerRuns;
        deviceId = chosenId;
        return chosenPath;
    }
    BOOL _GetAddresses(CDWordArray& addresses) override {
        if (targets.empty()) return ZentarBaseDoc::_GetAddresses(addresses);
        addresses = targets;
        return TRUE;
    }
    std::string chosenPath;
    DWORD chosenId = 1;
    CDWordArray targets;  // empty: the project's Modbus address
    int scannerRuns = 0;
    using ZentarBaseDoc::m_comPort;
    using ZentarBaseDoc::m_ipPath;
    using ZentarBaseDoc::m_pathState;
    using ZentarBaseDoc::m_rebootSeconds;
    using ZentarBaseDoc::m_rebootDelayMs;
    using ZentarBaseDoc::m_scanDeviceType;
};

inline PrivateHome& DocSimHome() {
    static PrivateHome home("zentar_devops");
    return home;
}

class DocSimTest : public testing::TestWithParam<DocLink> {
public:
    void SetUp() override {
        TestApp();
        PrivateHome& home = DocSimHome();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(home.shared + f) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        GetINIFileName(m_ini);
        std::remove(m_ini.c_str());
        ASSERT_TRUE(sim.Ok());
        Ini("TCP", "Port", std::to_string(sim.TcpPort()));
        Ini("TCP", "NormalTimeout", "400");
        Ini("Serial", "Port", "7");
        Ini("Serial", "Baud Rate", "38400");
        Ini("Commhub", "DirectReadTimeout", "1500");
        Ini("Serial", "FlashErase", "10000");
        plat::MapComPort(7, sim.RtuPath());
        // The snapshot asks nothing after an upload unless a test wants it to.
        Ini("PreferencesCaldrOperation", "UploadNVMOptions", "1");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"busy_reads","value":1})"));
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
                if (r.text.find(installation) != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            return answerFor ? answerFor(r.text) : answer;
        });
    }
    void TearDown() override {
        docs.clear();
        trees.clear();
        plat::SetMessageBoxAnswerer(m_previous);
    }
    void Ini(const char* section, const char* key, const std::string& value) {
        WritePrivateProfileString(section, key, value.c_str(), m_ini.c_str());
    }

    // A new project whose device is the simulated one, at the link of the
    // test; the device's identity matches the project's revisions.
    SimFamilyDoc& NewDoc(RegTypeEnum type = REG_KOR3) {
        docs.push_back(std::make_unique<SimFamilyDoc>(type));
        SimFamilyDoc& doc = *docs.back();
        EXPECT_TRUE(doc.OnNewDocument());
        // The project tree a view builds for the document.
        trees.push_back(std::make_unique<SimProjectTree>());
        doc.UApp().Initialize(doc.GetRegistry(), &trees.back()->tree, nullptr, nullptr);
        EXPECT_NE(doc.UApp().Root(), nullptr);
        doc.chosenPath = GetParam() == DocLink::Tcp ? "127.0.0.1" : "COM7";
        EXPECT_TRUE(doc._SetAddress(1));
        MarkProgramsForTransfer(doc.GetCoRegistry());
        // A project carries a user program (the program pages make it).
        EXPECT_EQ(doc.GetCoRegistry()._CreateProgramInstances(0x500A, 1), S_OK);
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(rev, base);
        this->base = base;
        SetIdentity(SimFamilyDoc::kCode, base, static_cast<WORD>(rev));
        for (auto [object, item] : {std::pair<RegistryIdType, RegistryIdType>{0x5006, 0x206A}, {0x500A, 0x206B},
                                    {0x5012, 0x2025},
                                    {0x5012, 0x200B}, {0x5006, 0x2010}, {0x5022, 0x2192}})
            DeviceZero(doc, object, item);
        return doc;
    }
    // The program items travel to and from the device as a module keeps
    // them (the description data marks none).
    static void MarkProgramsForTransfer(CoRegistry& reg) {
        const auto mark = [&](std::initializer_list<RegistryIdType> ids) {
            RegistryIdType at[MAX_REGISTRY_DEPTH] = {};
            size_t i = 0;
            for (RegistryIdType id : ids) at[i++] = id;
            for (DescNode* node : {reg.GetDescNode(at), static_cast<DescNode*>(reg.GetRegNode(at))}) {
                if (!node) continue;
                node->SetAttribute(ATTR_FnCreate, TqlVariant(1));
                node->SetAttribute(ATTR_FnRead, TqlVariant(1));
            }
        };
        for (RegistryIdType object : {RegistryIdType{0x5012}, RegistryIdType{0x500A}})
            for (RegistryIdType item : {RegistryIdType{0x2001}, RegistryIdType{0x20FD}, RegistryIdType{0x2030}, RegistryIdType{0x20FB}})
                mark({object, 0x84FF, item});
        mark({0x5012, 0x21C3});
        mark({0x500A, 0x2015});
    }
    void SetIdentity(DWORD code, WORD base, WORD option, WORD vendor = 0x0B15, WORD option2 = 0, WORD option3 = 0) {
        char json[300];
        std::snprintf(json, sizeof json,
                      R"({"cmd":"set_identity","registers":[%u,1,%u,%u,%u,%u,%u,16689,8224,16946,8224,%u,%u,0]})", vendor,
                      static_cast<unsigned>(code >> 16), static_cast<unsigned>(code >> 8 & 0xFF),
                      static_cast<unsigned>(code & 0xFF), option2, option3, base, option);
        ASSERT_TRUE(sim.Cmd(json)) << json;
    }
    // A zero of the registry's size for the parameter, held by the device.
    void DeviceZero(ZentarBaseDoc& doc, RegistryIdType object, RegistryIdType item) { DeviceValue(doc, object, item, 0); }
    void DeviceValue(ZentarBaseDoc& doc, RegistryIdType object, RegistryIdType item, unsigned value) {
        RegistryIdType at[] = {object, item, 0};
        TqlVariant v;
        ASSERT_EQ(doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v), S_OK) << std::hex << object << "." << item;
        const size_t size = static_cast<size_t>(v.GetSize());
        std::string hex;
        for (size_t i = 0; i < size; ++i) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", (value >> (8 * (size - 1 - i))) & 0xFF);
            hex += b;
        }
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + std::to_string(object) + "," + std::to_string(item) +
                            R"(],"value":")" + hex + "\"}"));
    }
    std::string Dump() { return sim.Command(R"({"cmd":"regdev_dump"})"); }
    int WarmStarts() {
        const std::string d = Dump();
        const size_t at = d.find("\"warm_starts\": ");
        return at == std::string::npos ? -1 : std::atoi(d.c_str() + at + 15);
    }
    void Fault(const std::string& json) { ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault",)" + json + "}")) << json; }
    // What a failed operation must leave: the document offline and idle,
    // the project as it was.
    void ExpectOfflineAndKept(SimFamilyDoc& doc, int rev) {
        EXPECT_FALSE(doc.IsConnected());
        EXPECT_NE(doc.GetRegistry()->IsOnline(), S_OK);
        EXPECT_FALSE(doc.IsTransferring());
        RevEnum now = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(now, base);
        EXPECT_EQ(static_cast<int>(now), rev);
        CDWordArray a;
        EXPECT_TRUE(doc._GetAddresses(a));
        EXPECT_EQ(a, CDWordArray{1});
    }
    int Rev(ZentarBaseDoc& doc) {
        RevEnum now = REV_0;
        unsigned short base = 0;
        doc.GetRegistry()->GetInterfaceRev(now, base);
        return static_cast<int>(now);
    }
    bool Erased() { return Dump().find("5012.2025", Dump().find("handshakes")) != std::string::npos; }
    bool Shown(const std::string& part) const {
        for (const auto& b : boxes)
            if (b.find(part) != std::string::npos) return true;
        return false;
    }
    std::string AllBoxes() const {
        std::string s;
        for (const auto& b : boxes) s += "[" + b + "]\n";
        return s;
    }

    SimDevice sim;
    std::string m_ini;
    std::vector<std::string> boxes;
    int answer = IDOK;
    WORD base = 0;  // the project's base interface revision
    std::function<int(const std::string&)> answerFor;
    std::vector<std::unique_ptr<SimProjectTree>> trees;  // outlive the documents
    std::vector<std::unique_ptr<SimFamilyDoc>> docs;
    plat::MessageBoxAnswerer m_previous;
};
