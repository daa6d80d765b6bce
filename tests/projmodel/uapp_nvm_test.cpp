// The non-volatile-memory parameters and their snapshot over a registry
// whose device side is a table of values: the mapping table against bytes
// written by hand from its layout (entries of d big-endian 16-bit ids,
// zero-padded), snapshots around downloads, uploads and restarts, a
// device-reported table size that cannot be, refused reads and writes, and
// the download question offscreen (kept as a PNG).
#include "drivelink/DisconnectException.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/NvmDlg.h"
#include "projmodel/ZentarNvm.h"
#include "registry/CoRegistry.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/registry/PrivateHome.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QTimer>

#include <map>

namespace {

PrivateHome g_home("nvm_home");

constexpr RegistryIdType kObj = ZentarNvm::kObject;
const Address kSize = Addr({kObj, ZentarNvm::kTableSize});
const Address kTable = Addr({kObj, ZentarNvm::kMappingTable});
const Address kStamp = Addr({kObj, ZentarNvm::kTimeStamp});
const Address kSpeed = Addr({0x5001, 0x2017});
const Address kAccel = Addr({0x5007, 0x8001, 0x2101});
const Address kGone = Addr({0x5009, 0x2003});

// The variables interface: handles from the shared fake, the words coded
// and decoded by the registry's own variables object.
class Vars final : public FakeVariables {
public:
    explicit Vars(IKor3Variables* coder) : m_coder(coder) {}
    HRESULT CodeShort(int value, CByteArray& code) override { return m_coder->CodeShort(value, code); }
    HRESULT DecodeShort(CByteArray& code, int& position, short& value) override {
        return m_coder->DecodeShort(code, position, value);
    }

private:
    IKor3Variables* m_coder;
};

class NvmRegistry : public FakeRegistry {
public:
    NvmRegistry() {
        real.Create(REG_KOR3, static_cast<RevEnum>(28));
        real._SetCreated();
        real.GetRegistryInterface()->GetZentarVariables(&coder);
        vars = std::make_unique<Vars>(coder);
        Add(kSize).attrs[ATTR_cvxValue] = 0;
        Add(kSize).attrs[ATTR_Max] = 32000;
        Add(kStamp).attrs[ATTR_cvxValue] = 0;
        TqlVariant config, device;
        config = &configTable;
        device = &deviceCopy;
        Add(kTable).attrs[ATTR_cvxValue] = config;
        Add(kTable).attrs[ATTR_korValue] = device;
        int handle = 1;
        for (const Address& a : {kSpeed, kAccel}) {
            Parameter(a, 10 * handle);
            vars->vars[handle++].address = a;
        }
    }
    ~NvmRegistry() {
        if (coder) coder->Release();
    }
    // A parameter of the configuration with its user address.
    void Parameter(const Address& a, int value) {
        FakeNode& n = Add(a);
        n.attrs[ATTR_cvxValue] = value;
        n.attrs[ATTR_AtomicDataType] = 3;
        n.attrs[ATTR_cvxUserAddr] = ("P" + std::to_string(a[0]) + "." + std::to_string(a[1])).c_str();
    }
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        vars->AddRef();
        *out = vars.get();
        return S_OK;
    }
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum a, TqlVariant& v) override {
        FakeNode* n = Find(address);
        return n ? n->Set(nullptr, a, v) : E_FAIL;
    }
    HRESULT IsOnline() override { return online ? S_OK : S_FALSE; }
    HRESULT GetRegistryDepth(unsigned int& d) override {
        d = depth;
        return S_OK;
    }
    HRESULT SuspendPolling(int suspend, const char* caller) override {
        suspended += suspend ? 1 : -1;
        suspenders.push_back(caller);
        return S_OK;
    }
    HRESULT ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum, int) override {
        const Address a = Addr({address[0], address[1], address[2], address[3]});
        reads.push_back(a);
        if (refuseRead.count(a)) return E_FAIL;
        if (a == kTable) {
            // As many bytes as the registry's copy holds.
            CByteArray bytes = deviceTable;
            bytes.resize(deviceCopy.size());
            value = bytes;
            return S_OK;
        }
        auto it = device.find(a);
        if (it == device.end()) return E_FAIL;
        value = it->second;
        return S_OK;
    }
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int) override {
        const Address a = Addr({address[0], address[1], address[2], address[3]});
        if (FakeNode* n = Find(address)) n->attrs[ATTR_cvxValue] = value;  // as the registry does before sending
        deviceWrites.push_back({a, static_cast<int>(value)});
        if (refuseWrite) return E_FAIL;
        device[a] = value;
        return S_OK;
    }
    int Config(const Address& a) { return static_cast<int>(Find(a.data())->attrs[ATTR_cvxValue]); }

    CoRegistry real;
    IKor3Variables* coder = nullptr;
    std::unique_ptr<Vars> vars;
    CByteArray configTable;  // the configuration's mapping table
    CByteArray deviceCopy;   // the registry's copy of the device's table
    CByteArray deviceTable;  // the table the device holds
    std::map<Address, TqlVariant> device;
    std::set<Address> refuseRead;
    bool online = true;
    bool refuseWrite = false;
    std::vector<Address> reads;
    std::vector<std::pair<Address, int>> deviceWrites;
    std::vector<std::string> suspenders;
    int suspended = 0;
    unsigned depth = 4;
};

// Bytes of a table written from its layout: each address as d 16-bit
// big-endian words, zero-padded.
CByteArray TableOf(std::initializer_list<Address> entries, unsigned d) {
    CByteArray out;
    for (const Address& a : entries)
        for (unsigned i = 0; i < d; ++i) {
            out.push_back(static_cast<BYTE>(a[i] >> 8));
            out.push_back(static_cast<BYTE>(a[i] & 0xFF));
        }
    return out;
}

void SetOption(const char* key, int value) {
    std::string ini;
    GetINIFileName(ini);
    if (value < 0) WritePrivateProfileString("PreferencesCaldrOperation", key, nullptr, ini.c_str());
    else WritePrivateProfileString("PreferencesCaldrOperation", key, std::to_string(value).c_str(), ini.c_str());
}

class Nvm : public ::testing::Test {
protected:
    void SetUp() override {
        SetOption("DownloadOptions", -1);
        SetOption("UploadNVMOptions", -1);
    }
    void TearDown() override {
        SetOption("DownloadOptions", -1);
        SetOption("UploadNVMOptions", -1);
    }
    // The device holds both parameters in its table, with its own values.
    void DeviceHolds() {
        reg.deviceTable = TableOf({kSpeed, kAccel}, reg.depth);
        reg.device[kSize] = 2;
        reg.device[kSpeed] = 111;
        reg.device[kAccel] = 222;
    }
    NvmRegistry reg;
    int asked = 0;
    int answer = ZentarNvm::kChoiceNone;
    ZentarNvm nvm{[this](IRegistry*) {
        ++asked;
        return answer;
    }};
    plat::ScopedMessageBoxAnswer boxes{IDNO};
};

TEST_F(Nvm, TheMappingTableIsWrittenFromTheListAndKeptWhenItMatches) {
    nvm.SetRegistryPointer(&reg);
    struct Case {
        unsigned depth;
        CByteArray bytes;
    } cases[] = {
        {4, {0x50, 0x01, 0x20, 0x17, 0, 0, 0, 0, 0x50, 0x07, 0x80, 0x01, 0x21, 0x01, 0, 0}},
        {5, {0x50, 0x01, 0x20, 0x17, 0, 0, 0, 0, 0, 0, 0x50, 0x07, 0x80, 0x01, 0x21, 0x01, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        reg.depth = c.depth;
        nvm.RemoveAllParameters();
        EXPECT_EQ(nvm.AddParameter(kSpeed.data()), 1);
        EXPECT_EQ(nvm.AddParameter(kAccel.data()), 1);
        EXPECT_EQ(nvm.AddParameter(kSpeed.data()), 0);  // present already
        EXPECT_EQ(nvm.AddParameter(kGone.data()), 1);   // listed, but the registry does not know it
        EXPECT_EQ(reg.configTable, c.bytes) << c.depth;
        EXPECT_EQ(reg.Config(kSize), 2);
    }
    EXPECT_NE(reg.Config(kStamp), 0);  // stamped with the time of the change

    // Nothing changed: the table is not rewritten and the stamp stays.
    ASSERT_EQ(nvm.RemoveParameter(kGone.data()), 1);
    reg.Add(kStamp).attrs[ATTR_cvxValue] = 7;
    nvm.WriteMappingTable(1);
    EXPECT_EQ(reg.Config(kStamp), 7);
    int ok = 1;
    std::string messages;
    nvm.SendToRegistry(ok, messages, 0);
    EXPECT_EQ(reg.Config(kStamp), 7);

    EXPECT_EQ(nvm.RemoveParameter(kSpeed.data()), 1);
    EXPECT_EQ(nvm.RemoveParameter(kSpeed.data()), 0);
    EXPECT_EQ(reg.configTable, TableOf({kAccel}, 5));
    EXPECT_EQ(reg.Config(kSize), 1);
    EXPECT_EQ(nvm.FindParameter(kAccel.data()), 0);
    EXPECT_EQ(nvm.FindParameter(kSpeed.data()), 0xFFFF);
}

TEST_F(Nvm, LoadingReadsTheTablesEntriesTheRegistryKnows) {
    nvm.SetRegistryPointer(&reg);
    CByteArray table = {0x00, 0x07, 0x12, 0x34};  // words outside an entry are skipped
    for (BYTE b : TableOf({kSpeed, kGone, kAccel}, 4)) table.push_back(b);
    // An entry longer than any address is no entry.
    for (int w : {0x5001, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0})
        for (BYTE b : {static_cast<BYTE>(w >> 8), static_cast<BYTE>(w)}) table.push_back(b);
    reg.configTable = table;
    int ok = 1;
    std::string messages;
    nvm.LoadFromRegistry(ok, messages, 0);
    ASSERT_EQ(nvm.GetParameters().size(), 2u);
    EXPECT_EQ(nvm.GetParameters()[0].address, kSpeed);
    EXPECT_EQ(nvm.GetParameters()[1].address, kAccel);
    EXPECT_EQ(reg.Config(kStamp), 1);                   // a table never stamped gets 1
    EXPECT_EQ(reg.configTable, TableOf({kSpeed, kAccel}, 4));  // rewritten without what it could not use

    TqlNode<>* head = nullptr;
    EXPECT_EQ(nvm.CreateParameterNodes(head), 1);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetAt(0).GetValue(), "P20481.8215");
    ASSERT_NE(head->GetNext(), nullptr);
    EXPECT_EQ(head->GetNext()->GetAt(0).GetAttribute(1), 1u);
    EXPECT_EQ(nvm.RemoveParameterOfNode(head->GetNext()), 1);
    EXPECT_THROW(nvm.RemoveParameterOfNode(head->GetNext()), CInvalidArgException);  // index 1 is gone
    head->DeleteMeAndMySiblings();
}

TEST_F(Nvm, AKeptSnapshotGoesBackToTheDeviceAfterTheRestartAndTheConfigurationKeepsItsValues) {
    DeviceHolds();
    SetOption("DownloadOptions", 2);
    nvm.SetRegistryPointer(&reg);
    nvm.SetOnlineStatus(1);
    EXPECT_EQ(nvm.PreDownload(), 1);
    EXPECT_EQ(nvm.GetKeep(), 1);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(nvm.GetSnapshot().size(), 2u);
    EXPECT_EQ(nvm.GetDeviceTableSize(), 2);
    EXPECT_TRUE(reg.deviceWrites.empty());
    // The download overwrites the device; the restart brings its values back.
    reg.device[kSpeed] = 10;
    reg.device[kAccel] = 20;
    EXPECT_EQ(nvm.DeviceRestart(), 1);
    const std::vector<std::pair<Address, int>> written = {{kSpeed, 111}, {kAccel, 222}};
    EXPECT_EQ(reg.deviceWrites, written);
    EXPECT_EQ(reg.Config(kSpeed), 10);
    EXPECT_EQ(reg.Config(kAccel), 20);
    EXPECT_EQ(nvm.GetKeep(), 0);
    reg.deviceWrites.clear();
    EXPECT_EQ(nvm.DeviceRestart(), 1);  // only once
    EXPECT_TRUE(reg.deviceWrites.empty());
}

TEST_F(Nvm, TheQuestionsChoicesAndADismissedQuestionNeverWrites) {
    DeviceHolds();
    nvm.SetRegistryPointer(&reg);
    nvm.SetOnlineStatus(1);
    struct Case {
        int option;  // DownloadOptions
        int answer;
        int asked;
        int keep;
        int config;  // the configuration's value of the first parameter afterwards
        size_t reads;
    } cases[] = {
        {3, ZentarNvm::kChoiceNone, 1, 0, 10, 0},           // Cancel, Escape or the close box
        {3, ZentarNvm::kChoiceProjectValues, 1, 0, 10, 0},  // OK
        {7, ZentarNvm::kChoiceKeepDeviceValues, 1, 1, 10, 4},
        {3, ZentarNvm::kChoiceCopyIntoProject, 1, 0, 111, 4},
        {1, ZentarNvm::kChoiceNone, 0, 0, 111, 4},
        {0, ZentarNvm::kChoiceKeepDeviceValues, 0, 0, 10, 0},
    };
    for (const Case& c : cases) {
        SetOption("DownloadOptions", c.option);
        answer = c.answer;
        asked = 0;
        reg.reads.clear();
        reg.deviceWrites.clear();
        reg.Add(kSpeed).attrs[ATTR_cvxValue] = 10;
        EXPECT_EQ(nvm.PreDownload(), 1) << c.option << "/" << c.answer;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(nvm.GetKeep(), c.keep);
        EXPECT_EQ(reg.Config(kSpeed), c.config);
        EXPECT_EQ(reg.reads.size(), c.reads);  // the table size, the table and the two values
        EXPECT_EQ(reg.suspended, 0);           // polling resumed after every choice
        EXPECT_TRUE(reg.deviceWrites.empty());
        nvm.DeviceRestart();
        EXPECT_EQ(reg.deviceWrites.size(), c.keep ? 2u : 0u);
    }
    EXPECT_EQ(reg.suspenders, (std::vector<std::string>{"ZentarNvm::PreDownload", "ZentarNvm::PreDownload",
                                                        "ZentarNvm::PreDownload", "ZentarNvm::PreDownload"}));
}

TEST_F(Nvm, TheDevicesTableSizeIsBounded) {
    nvm.SetRegistryPointer(&reg);
    nvm.SetOnlineStatus(1);
    struct Case {
        int64_t size;
        bool throws;
    } cases[] = {{32001, true}, {0x7FFFFFFF, true}, {-1, true}, {32000, false}, {0, false}};
    for (const Case& c : cases) {
        reg.device[kSize] = TqlVariant(static_cast<long>(c.size));
        reg.deviceTable.clear();
        reg.reads.clear();
        if (c.throws) {
            try {
                nvm.TakeSnapshot();
                ADD_FAILURE() << c.size;
            } catch (const CDisconnectException3& e) {
                EXPECT_EQ(e.m_strProblem, "Failed to read SerialEE.TableSize from Drive");
                EXPECT_EQ(e.m_strSource, "[ZentarNvm::TakeSnapshot]");
                EXPECT_EQ(e.m_strSolution, "Check your Connections. Try again");
            }
            EXPECT_EQ(reg.reads, std::vector<Address>{kSize}) << c.size;  // nothing more is read
            EXPECT_LE(reg.deviceCopy.size(), 32000u * 4 * 2);
        } else {
            // A table of zeros names nothing the registry knows: an empty snapshot.
            EXPECT_EQ(nvm.TakeSnapshot(), 1) << c.size;
            EXPECT_TRUE(nvm.GetSnapshot().empty());
            EXPECT_EQ(nvm.UpdateFromNvm(), 1);  // it applies nothing
        }
    }
}

TEST_F(Nvm, UnknownEntriesAreDroppedAndRefusedDeviceAccessThrows) {
    DeviceHolds();
    reg.deviceTable = TableOf({kSpeed, kGone, kAccel}, 4);
    reg.device[kSize] = 3;
    nvm.SetRegistryPointer(&reg);
    nvm.SetOnlineStatus(1);
    EXPECT_EQ(nvm.UpdateFromNvm(), 1);
    ASSERT_EQ(nvm.GetSnapshot().size(), 2u);
    EXPECT_EQ(reg.Config(kSpeed), 111);
    EXPECT_EQ(reg.Config(kAccel), 222);

    struct Case {
        Address refused;
        const char* problem;
    } cases[] = {{kSize, "Failed to read SerialEE.TableSize from Drive"},
                 {kTable, "Failed to read SerialEE.MappingTable from the Drive"},
                 {kAccel, "Failed to read NVM variable: P20487.32769 from the Drive"}};
    for (const Case& c : cases) {
        reg.refuseRead = {c.refused};
        try {
            nvm.TakeSnapshot();
            ADD_FAILURE() << c.problem;
        } catch (const CDisconnectException3& e) {
            EXPECT_EQ(e.m_strProblem, c.problem);
        }
    }
    reg.refuseRead.clear();
    ASSERT_EQ(nvm.TakeSnapshot(), 1);
    reg.refuseWrite = true;
    reg.Add(kSpeed).attrs[ATTR_cvxValue] = 5;
    try {
        nvm.SendSnapshotToDrive();
        ADD_FAILURE();
    } catch (const CDisconnectException3& e) {
        EXPECT_EQ(e.m_strProblem, "Failed to write NVM variable: P20481.8215 to the Drive");
        EXPECT_EQ(e.m_strSource, "[ZentarNvm::SendSnapshotToDrive]");
    }
    EXPECT_EQ(reg.Config(kSpeed), 5);  // the configuration keeps its own value
}

TEST_F(Nvm, UploadsAskUnlessToldAndAnOfflineUpdateWaitsForTheConnection) {
    DeviceHolds();
    nvm.SetRegistryPointer(&reg);
    // No preference: asked after every upload; No leaves the values.
    EXPECT_EQ(nvm.PostUpload(), 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Do you want to upload the NVM values?");
    EXPECT_EQ(boxes.Shown()[0].caption, "Upload NVM");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(reg.Config(kSpeed), 10);
    // Yes while offline: the update waits, and runs once online.
    boxes.SetAnswer(IDYES);
    EXPECT_EQ(nvm.PostUpload(), 1);
    EXPECT_EQ(nvm.IsRefreshPending(), 1);
    EXPECT_EQ(reg.Config(kSpeed), 10);
    EXPECT_EQ(nvm.SetOnlineStatus(1), 1);
    EXPECT_EQ(nvm.IsRefreshPending(), 0);
    EXPECT_EQ(reg.Config(kSpeed), 111);
    // Told not to: no question, no update.
    SetOption("UploadNVMOptions", 1);
    reg.device[kSpeed] = 333;
    EXPECT_EQ(nvm.PostUpload(), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(reg.Config(kSpeed), 111);
    SetOption("UploadNVMOptions", 0);
    EXPECT_EQ(nvm.PostUpload(), 1);
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(reg.Config(kSpeed), 333);
}

// Yes to the question after an upload keeps the upload whatever the
// non-volatile memory gives: a device kind without the table has nothing to
// take, and a table that cannot be read is told in a box while the project
// keeps the uploaded values; a line lost meanwhile goes on to the caller.
TEST_F(Nvm, AnUploadKeepsItsValuesWhenTheNvmValuesCannotBeTaken) {
    DeviceHolds();
    nvm.SetRegistryPointer(&reg);
    nvm.SetOnlineStatus(1);
    boxes.SetAnswer(IDYES);
    struct Case {
        const char* what;
        bool table;  // the registry holds SerialEE
        bool refused;
        bool online;
        const char* box;  // after the question; nullptr: none
        bool throws;
    } cases[] = {
        {"no table", false, false, true, nullptr, false},
        {"the size refused", true, true, true,
         "The project was uploaded, but its NVM values were not: Failed to read SerialEE.TableSize from Drive.", false},
        {"the line lost", true, true, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeNode> held;
        if (!c.table) held = std::move(reg.nodes[kSize]), reg.nodes.erase(kSize);
        if (c.refused) reg.refuseRead = {kSize};
        reg.online = c.online;
        reg.Add(kSpeed).attrs[ATTR_cvxValue] = 10;
        const size_t shown = boxes.Shown().size();
        bool threw = false;
        try {
            EXPECT_EQ(nvm.PostUpload(), 1);
        } catch (const CDisconnectException3&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws);
        EXPECT_EQ(reg.Config(kSpeed), 10);  // the uploaded value stays
        ASSERT_EQ(boxes.Shown().size(), shown + (c.box ? 2 : 1));
        if (c.box) EXPECT_EQ(boxes.Shown().back().text.rfind(c.box, 0), 0u) << boxes.Shown().back().text;
        if (held) reg.nodes[kSize] = std::move(held);
        reg.refuseRead.clear();
        reg.online = true;
    }
}

// The question offscreen: each button gives its choice; Escape and Cancel
// choose nothing.
TEST(NvmQuestion, ButtonsGiveTheirChoicesAndDismissingChoosesNothing) {
    vkt::AppInit init;
    struct Case {
        int button;  // 0: Escape
        int choice;
    } cases[] = {{IDOK, 1}, {NvmDlg::kCopyIntoProject, 2}, {NvmDlg::kKeepDeviceValues, 3}, {IDCANCEL, 0}, {0, 0}};
    for (const Case& c : cases) {
        NvmDlg dlg(nullptr);
        ASSERT_NE(dlg.Window(), nullptr);
        QTimer::singleShot(0, [&] {
            if (const char* dir = std::getenv("CALDX_SHOT_DIR"); dir && c.button == IDOK) {
                QDir().mkpath(dir);
                dlg.Window()->grab().save(QString("%1/nvm_question.png").arg(dir));
            }
            if (c.button == 0) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(dlg.Window(), &escape);
                return;
            }
            if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg.Window(), c.button))) b->click();
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.GetChoice(), c.choice) << c.button;
    }
}

}  // namespace
