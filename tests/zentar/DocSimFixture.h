// The base document against the simulated device: a family document with a
// real stream and registry, the device's identity and registry store set
// up as a module that accepts the project, and the settings pointing at the
// device over Modbus TCP or a pseudo-terminal.
#pragma once
#include "../platform/qt_app.h"
#include "SimFamilyDoc.h"
#include "corelib/IRegistry.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "registry/RegNode.h"
#include "tests/registry/PrivateHome.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

enum class DocLink { Tcp, Rtu };
inline std::string DocLinkName(const testing::TestParamInfo<DocLink>& i) { return i.param == DocLink::Tcp ? "Tcp" : "Rtu"; }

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
        Ini("Serial", "Port", "7");
        Ini("Serial", "Baud Rate", "38400");
        Ini("Serial", "FlashErase", "10000");
        GenerousTimeouts();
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
    // The program's own reply and direct-command time-outs: long enough for
    // the simulated device on a loaded machine.
    void GenerousTimeouts() {
        Ini("TCP", "NormalTimeout", "2000");
        Ini("Commhub", "DirectReadTimeout", "20000");
    }
    // For a case that tests a time-out or a late reply: short waits (the
    // reply time-out counts from the next connection on).
    void ShortTimeouts() {
        Ini("TCP", "NormalTimeout", "400");
        Ini("Commhub", "DirectReadTimeout", "1500");
    }

    // A new project whose device is the simulated one, at the link of the
    // test; the device's identity matches the project's revisions.
    SimFamilyDoc& NewDoc(RegTypeEnum type = REG_KOR3) {
        GenerousTimeouts();
        docs.push_back(std::make_unique<SimFamilyDoc>(type));
        SimFamilyDoc& doc = *docs.back();
        EXPECT_TRUE(doc.OnNewDocument());
        // The project tree a view builds for the document.
        trees.push_back(std::make_unique<SimProjectTree>());
        doc.UApp().Initialize(doc.GetRegistry(), &trees.back()->tree, nullptr, nullptr);
        EXPECT_NE(doc.UApp().Root(), nullptr);
        doc.chosenPath = GetParam() == DocLink::Tcp ? "127.0.0.1" : "COM7";
        EXPECT_TRUE(doc._SetAddress(1));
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
    void SetIdentity(DWORD code, WORD base, WORD option, WORD vendor = 0x0B15, WORD option2 = 0, WORD option3 = 0) {
        const std::string json = SimIdentityCommand(code, base, option, vendor, option2, option3);
        ASSERT_TRUE(sim.Cmd(json)) << json;
    }
    // The device keeps the stamp of the application a download gave it, as
    // a module does: the stamp the project now holds.
    void KeepDownloadStamp(ZentarBaseDoc& doc) {
        RegistryIdType sequence[] = {0x5022, 0x22E2, 0};
        TqlVariant v;
        EXPECT_EQ(doc.GetRegistry()->GetAttribute(sequence, ATTR_cvxValue, v), S_OK);
        DeviceValue(doc, 0x5022, 0x22E2, static_cast<unsigned>(static_cast<unsigned long>(v)));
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
    // A fault that silences, drops, holds back or delays replies tests a
    // time-out: the program's waits are short until the next case's document.
    void Fault(const std::string& json) {
        for (const char* kind : {R"("kind":"timeout")", R"("kind":"drop")", R"("kind":"hold")", R"("kind":"delay")"})
            if (json.find(kind) != std::string::npos) ShortTimeouts();
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault",)" + json + "}")) << json;
    }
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
