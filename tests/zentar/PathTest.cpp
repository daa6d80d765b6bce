// The communication path of a document: the scanner's choice, the refusals
// of the node address and of a serial port held by the communications
// server, the texts shown, and the project's addresses.
#include "../platform/qt_app.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "tests/registry/PrivateHome.h"
#include "trace/Utils.h"
#include "zentar/ZentarAddressDlg.h"
#include "zentar/ZentarBaseDoc.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// A namespace-scope object, built before the tests run, so its folders can be used from SetUp
// onwards.
PrivateHome g_home("zentar_path");

// A document whose device scanner is replaced by prepared answers. Tests set the chosen members,
// let the document look for a path, and then read the path members that the using declarations
// make public.
class PathDoc : public ZentarBaseDoc {
public:
    explicit PathDoc(RegTypeEnum type) {
        m_regType = type;
        m_driveType = 0x010302;
    }
    void _CreateUApp() override { m_pUApp = new CUApp(); }
    // Stands in for the scanner: it counts the call, notes the address offered and returns the
    // prepared path with its node id and device type. An empty path means that the user cancelled.
    std::string _ChooseDevicePath(const char*, const std::string& ip, DWORD& deviceId, DWORD& deviceType) override {
        ++scans;
        offeredIp = ip;
        deviceId = chosenId;
        deviceType = chosenType;
        return chosen;
    }
    std::string chosen;
    // The same address that New gives the document, so an unchanged choice passes the node address
    // check.
    DWORD chosenId = 3;
    DWORD chosenType = 0;
    int scans = 0;
    std::string offeredIp;
    using ZentarBaseDoc::m_comPort;
    using ZentarBaseDoc::m_ipPath;
    using ZentarBaseDoc::m_pathState;
};

class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApp();
        // Minimal definition files with no names in them, written before a test creates its
        // document.
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf"})
            std::ofstream(g_home.shared + f) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        GetINIFileName(m_ini);
        std::remove(m_ini.c_str());
        // Messages about the installation are answered before anything is recorded, so boxes holds
        // only what a test is about. The address range question and the save question have answers
        // of their own, and the rest get OK.
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            for (const char* installation : {"Motor Definition file", "motor ddf files", "RkInitialize.ini"})
                if (r.text.find(installation) != std::string::npos) return IDOK;
            boxes.push_back(r.text);
            if (r.text.find("Options/Preferences/Communications") != std::string::npos) return rangeAnswer;
            return r.text.find("save the current configuration") != std::string::npos ? answer : IDOK;
        });
    }
    void TearDown() override { plat::SetMessageBoxAnswerer(m_previous); }
    // Creates a document with node address 3, the number that most tables below compare against.
    std::unique_ptr<PathDoc> New(RegTypeEnum type = REG_KOR3) {
        auto doc = std::make_unique<PathDoc>(type);
        EXPECT_TRUE(doc->OnNewDocument());
        EXPECT_TRUE(doc->_SetAddress(3));
        return doc;
    }
    // SetPathState as a download calls it: false when it ended the operation.
    bool Settle(PathDoc& doc, CDWordArray& addresses, const std::string& ip = "none") {
        try {
            // Only UserAbort counts as an ended operation. Any other exception leaves this helper
            // and fails the test.
            doc.SetPathState("Download to Device ID 3", ip, addresses, 0);
            return true;
        } catch (const ZentarBaseDoc::UserAbort&) {
            return false;
        }
    }
    std::string m_ini;
    std::vector<std::string> boxes;
    // The reply to the question about saving the current configuration. rangeAnswer is kept apart
    // so that one test can set either without changing the other.
    int answer = IDOK;
    int rangeAnswer = IDOK;
    plat::MessageBoxAnswerer m_previous;
};

TEST_F(PathTest, TheScannersChoiceBecomesThePathOnlyWhenItCanBeUsed) {
    struct Case {
        const char* what;
        const char* chosen;
        DWORD chosenId;
        DWORD deviceType;
        const char* activePort;  // [Commhub] ActivePort
        bool used;
        // 0 is no path, 1 serial and 2 TCP.
        int state;
        const char* box;  // part of the one message shown, or null
    };
    // With ActivePort 2, COM1 is refused and COM2 accepted, while device type 0x1000 lets COM1
    // through. The refused COM1 still leaves state 1, so the state alone does not tell whether the
    // operation went on.
    const Case cases[] = {
        {"a TCP address", "10.0.0.5", 3, 0, nullptr, true, 2, nullptr},
        {"a serial port", "com2", 3, 0, nullptr, true, 1, nullptr},
        {"the user cancelled", "", 3, 0, nullptr, false, 0, nullptr},
        {"too short a path", "CO", 3, 0, nullptr, false, 0, "You need to select a communications path"},
        {"another node address", "10.0.0.5", 4, 0, nullptr, false, 0, "(Current Value: 3) must match the Modbus Node Address of the drive (Current Value: 4)"},
        {"a port the server holds", "COM1", 3, 0, "2", false, 1, "active for COM2"},
        {"the port the server holds", "COM2", 3, 0, "2", true, 1, nullptr},
        {"the server's check switched off", "COM1", 3, 0x1000, "2", true, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ini file lives through the whole loop, so a row without an active port writes -1
        // over the value of the row before.
        WritePrivateProfileString("Commhub", "ActivePort", c.activePort ? c.activePort : "-1", m_ini.c_str());
        auto doc = New();
        doc->chosen = c.chosen;
        doc->chosenId = c.chosenId;
        doc->chosenType = c.deviceType;
        // Cleared after New, so that messages from creating the document are not counted.
        boxes.clear();
        CDWordArray addresses{3};
        EXPECT_EQ(Settle(*doc, addresses), c.used);
        EXPECT_EQ(doc->m_pathState, c.state);
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box && !boxes.empty()) { EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0]; }
        if (c.used) { EXPECT_EQ(addresses, CDWordArray{3}); }
    }
}

TEST_F(PathTest, AStoredTcpPathIsKeptWhileItMatchesTheProject) {
    auto doc = New();
    doc->chosen = "10.0.0.5";
    CDWordArray addresses{3};
    ASSERT_TRUE(Settle(*doc, addresses, "10.0.0.5"));
    // The path holds the address and the node id joined by an equals sign.
    EXPECT_EQ(doc->m_ipPath, "10.0.0.5=3");
    EXPECT_EQ(doc->scans, 1);
    // The same address and id: no scanner.
    ASSERT_TRUE(Settle(*doc, addresses, "10.0.0.5"));
    EXPECT_EQ(doc->scans, 1);
    // The project's address changed: the scanner opens again.
    CDWordArray four{4};
    // The scanner must now answer with 4 as well, or the choice would be refused for not matching
    // the project's address.
    doc->chosenId = 4;
    EXPECT_TRUE(Settle(*doc, four, "10.0.0.5"));
    EXPECT_EQ(doc->scans, 2);
    EXPECT_EQ(doc->m_ipPath, "10.0.0.5=4");
}

TEST_F(PathTest, ASerialPathNeverWritesAnAddressIntoTheProject) {
    auto doc = New(REG_KOR3EIP);
    RegistryIdType ip[] = {0x506F, 0x5164, 0x2250, 0};
    TqlVariant before(0x0A090909ul);  // 10.9.9.9, not the default device address
    ASSERT_EQ(doc->GetRegistry()->SetAttribute(ip, ATTR_cvxValue, before), S_OK);
    for (const char* serial : {"COM2", "com 3"}) {
        SCOPED_TRACE(serial);
        // Without a path the document has to ask the scanner again. The second reset below does
        // the same for OnPathChange, so both ways of choosing a path are tried.
        doc->m_pathState = 0;
        doc->chosen = serial;
        doc->chosenId = 3;
        CDWordArray addresses{3};
        ASSERT_TRUE(Settle(*doc, addresses));
        doc->m_pathState = 0;
        doc->OnPathChange();
        TqlVariant after;
        ASSERT_EQ(doc->GetRegistry()->GetAttribute(ip, ATTR_cvxValue, after), S_OK);
        // The address must still be the number stored above. A serial path turned into an address
        // would have replaced it.
        EXPECT_EQ(static_cast<unsigned long>(after), 0x0A090909ul);
    }
    // A TCP path chosen in the scanner is the project's address, held as the
    // dotted text the pages show (this registry keeps the address as text).
    doc->m_pathState = 0;
    doc->chosen = "10.1.2.3";
    CDWordArray addresses{3};
    ASSERT_TRUE(Settle(*doc, addresses));
    TqlVariant after;
    ASSERT_EQ(doc->GetRegistry()->GetAttribute(ip, ATTR_cvxValue, after), S_OK);
    ASSERT_EQ(after.vt, VT_BSTR);
    // Trailing blanks are cut off before the comparison. If the text were all blanks,
    // find_last_not_of would give npos, npos + 1 is 0, and the result would be an empty string.
    EXPECT_EQ(after.bstrVal.substr(0, after.bstrVal.find_last_not_of(' ') + 1), "10.1.2.3");
}

// A batch run's path: its serial port for the serial modes (the settings
// follow), its [TCP] BatchIP for the TCP mode, the port alone otherwise.
TEST_F(PathTest, ABatchRunTakesItsPortAndMode) {
    struct Case {
        int mode;
        int pathState;  // 1 serial, 2 TCP
        const char* serialPort;  // in the settings afterwards
        const char* tcpIp;
        const char* ipPath;
    } cases[] = {
        {0, 1, "6", "", ""},
        {2, 1, "6", "", ""},
        {3, 2, "1", "10.1.2.3", "10.1.2.3=4"},
        {7, 1, "1", "untouched", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto doc = New();
        // Known values are written for each row, so a setting the call leaves alone can be told
        // from one it changes.
        WritePrivateProfileString("Serial", "Port", "1", m_ini.c_str());
        WritePrivateProfileString("TCP", "IP", "untouched", m_ini.c_str());
        WritePrivateProfileString("TCP", "BatchIP", "10.1.2.3=4", m_ini.c_str());
        doc->m_ipPath.clear();
        EXPECT_EQ(doc->_TakeBatchPath(6, c.mode), c.mode);
        EXPECT_EQ(doc->m_pathState, c.pathState);
        // The port is taken over in each of these modes, including the TCP one.
        EXPECT_EQ(doc->m_comPort, 6);
        EXPECT_EQ(plat::ProfileString("Serial", "Port", "", m_ini), c.serialPort);
        EXPECT_EQ(plat::ProfileString("TCP", "IP", "", m_ini), c.tcpIp);
        EXPECT_EQ(doc->m_ipPath, c.ipPath);
    }
}

TEST_F(PathTest, ThePathShownAndTheAddressInIt) {
    auto doc = New();
    EXPECT_EQ(doc->GetCurrentPath(), "Path not set");
    EXPECT_EQ(doc->GetStringPathState(), "Path not set");
    doc->m_pathState = 1;
    EXPECT_EQ(doc->GetCurrentPath(), "Path not set");  // no port yet
    doc->m_comPort = 3;
    EXPECT_EQ(doc->GetCurrentPath(), "COM 3: #3");
    EXPECT_EQ(doc->GetStringPathState(), "Serial");
    doc->m_pathState = 2;
    doc->m_ipPath = "10.0.0.5=3";
    EXPECT_EQ(doc->GetCurrentPath(), "10.0.0.5 #3");
    doc->SetModbusInStrTcpPath(9);
    EXPECT_EQ(doc->m_ipPath, "10.0.0.5=9");
    // Only a path with both an address and an equals sign is changed. The first text lacks the
    // sign and the second the address.
    for (const char* unchanged : {"10.0.0.5", "=3"}) {
        doc->m_ipPath = unchanged;
        doc->SetModbusInStrTcpPath(9);
        EXPECT_EQ(doc->m_ipPath, unchanged);
    }
    // Changing the id inside the TCP path has not changed the document's own address.
    EXPECT_EQ(doc->GetAddress(), 3u);
    EXPECT_TRUE(doc->_SetAddress(17));
    EXPECT_EQ(doc->GetAddress(), 17u);
}

TEST_F(PathTest, PathChangeForgetsThePathOrChoosesOne) {
    auto doc = New();
    doc->m_pathState = 2;
    // With a path set the command only forgets it and does not scan. The second call starts from
    // state 0 and therefore opens the scanner.
    doc->OnPathChange();
    EXPECT_EQ(doc->m_pathState, 0);
    EXPECT_EQ(doc->scans, 0);
    doc->chosen = "COM4";
    doc->OnPathChange();
    EXPECT_EQ(doc->scans, 1);
    EXPECT_EQ(doc->m_pathState, 1);
    EXPECT_EQ(doc->m_comPort, 4);
    // The commands' states.
    CCmdUI ui;
    // Passing a CCmdUI asks for the state of a command. With nullptr in its place, as in the
    // convert test, the command is carried out.
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_PATH_CHANGE, &ui));
    EXPECT_EQ(ui.m_nCheck, 1);
    CCmdUI reconnect;
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_RECONNECT, &reconnect));
    EXPECT_TRUE(reconnect.m_bEnabled);
    CCmdUI disconnect;
    EXPECT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_GLOBAL_DISCONNECT, &disconnect));
    EXPECT_FALSE(disconnect.m_bEnabled);
}

// Convert: the project goes to the newest revisions only when nothing
// stops it; a save that is cancelled or fails stops it.
TEST_F(PathTest, ConvertUpgradesOnlyAfterTheSaveQuestion) {
    struct Case {
        const char* what;
        int answer;
        const char* savePath;
        bool converted;
    };
    const std::string writable = g_home.dir + "/saved.kor3";
    const Case cases[] = {
        {"cancel", IDCANCEL, nullptr, false},
        {"yes, and the save fails", IDYES, "/nonexistent-folder/project.kor3", false},
        {"no", IDNO, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto doc = New();
        RegTypeEnum type = REG_INVALID;
        doc->GetRegistry()->GetCurrentRegistryType(type);
        // An older revision gives the command something to upgrade.
        ASSERT_TRUE(SUCCEEDED(doc->GetRegistry()->Recreate(type, static_cast<RevEnum>(30), 30, 1)));
        // Recreate may leave the target marked as modified. Clearing the mark lets the check below
        // attribute it to the conversion.
        doc->GetRegistry()->SetTargetModified(0);
        if (c.savePath) doc->SetPathName(c.savePath, FALSE);
        CCmdUI ui;
        ASSERT_TRUE(doc->OnCmdMsg(ZentarBaseDoc::ID_CONVERT, &ui));
        EXPECT_TRUE(ui.m_bEnabled);
        boxes.clear();
        answer = c.answer;
        doc->OnCmdMsg(ZentarBaseDoc::ID_CONVERT, nullptr);
        // Back to the default, so the answer for this row does not reach the next document.
        answer = IDOK;
        RevEnum rev = REV_0;
        unsigned short base = 0;
        doc->GetRegistry()->GetInterfaceRev(rev, base);
        // A conversion ends at revision 36 with base 34. A stopped one must leave both at 30.
        EXPECT_EQ(static_cast<int>(rev), c.converted ? 36 : 30);
        EXPECT_EQ(base, c.converted ? 34 : 30);
        EXPECT_EQ(doc->GetRegistry()->IsTargetModified() == S_OK, c.converted);
        CCmdUI after;
        doc->OnCmdMsg(ZentarBaseDoc::ID_CONVERT, &after);
        EXPECT_EQ(after.m_bEnabled, !c.converted);
    }
}

// The address entry: digits only, a Modbus device address 1 to 247, and a
// question outside the scanned range.
TEST_F(PathTest, AnAddressEntryIsAModbusDeviceAddress) {
    auto doc = New();
    struct Case {
        const char* text;
        int answer;       // to the range question
        bool taken;
        WORD address;
        const char* box;  // part of the message shown, or null
    };
    // 247 is a valid address but above the scanned range, so it brings up the question. 65537
    // would become 1 if cut to 16 bits, and the table expects a refusal instead. The two rows with
    // "3" differ only in the answer, which alone decides whether the address is taken.
    const Case cases[] = {
        {"7", IDOK, true, 7, nullptr},
        {"247", IDYES, true, 247, "greater than the maximum"},
        {"1", IDYES, true, 1, "less than the minimum"},
        {"", IDOK, false, 0, "allowable characters"},
        {"12a", IDOK, false, 0, "allowable characters"},
        {"-3", IDOK, false, 0, "allowable characters"},
        {"0", IDOK, false, 0, "'0' is not a valid"},
        {"248", IDOK, false, 0, "not a valid modbus address"},
        {"65536", IDOK, false, 0, "not a valid modbus address"},
        {"65537", IDOK, false, 0, "not a valid modbus address"},
        {"99999999999999999999", IDOK, false, 0, "not a valid modbus address"},
        {"3", IDNO, false, 0, "less than the minimum"},
        {"3", IDYES, true, 3, "less than the minimum"},
        {"200", IDNO, false, 0, "greater than the maximum"},
    };
    // The scanned range is 4 to 100, which puts the document's own address 3 just below it. The
    // dialog must show that address all the same.
    ZentarAddressDlg dlg(doc.get(), 4, 100, nullptr);
    EXPECT_EQ(dlg.GetCurrent(), 3);
    EXPECT_EQ(dlg.Edit()->text().toStdString(), "3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        rangeAnswer = c.answer;
        WORD address = 0;
        EXPECT_EQ(dlg.Validate(c.text, address), c.taken);
        if (c.taken) { EXPECT_EQ(address, c.address); }
        EXPECT_EQ(!boxes.empty(), c.box != nullptr);
        if (c.box && !boxes.empty()) { EXPECT_NE(boxes[0].find(c.box), std::string::npos) << boxes[0]; }
    }
}

}  // namespace
