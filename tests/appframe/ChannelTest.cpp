// The base document's channel to the comms server and the device find and
// upload dialogs, against boot loaders of the simulated device on a
// pseudo-terminal.
#include "AppframeTest.h"
#include "appframe/FindDlg.h"
#include "appframe/QdDocProxy.h"
#include "appframe/QdMessages.h"
#include "appframe/UploadDlg.h"
#include "commhub/CKernel.h"
#include "commhub/CommChannel.h"
#include "commhub/CommCodes.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/MsgItem.h"
#include "datacell/UInt16.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/serialport.h"
#include "sim/SimDevice.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace aft;

namespace {

constexpr int kPort = 9;

SimDevice& Sim() { return SimDevice::Shared(); }

bool PumpUntil(const std::function<bool()>& done, int limitMs = 60000) { return ProcessUntil(done, limitMs); }

// A document that keeps every answer it owns.
class ChannelDoc : public TestDoc {
public:
    LRESULT OnResponse(MsgItem* item) override {
        answers.emplace_back(item);
        return 1;
    }
    std::vector<std::unique_ptr<MsgItem>> answers;
};

MsgItem* ReadItem(int start) {
    auto* item = new MsgItem;
    item->SetCommand(MSG_READ);
    item->SetAtom(std::make_unique<UInt16>(1, nullptr));
    item->SetPDI(std::make_unique<ModbusDataItem>("", start, 1, FG_HOLDING_REGISTER));
    return item;
}

// Boot loaders at 3 (a supported kind), 4 (the maker's, not supported) and
// 5 (another maker's, not supported); the drive itself stays out of reach.
class Line : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        SimDevice& sim = Sim();
        ASSERT_TRUE(sim.Ok());
        plat::MapComPort(kPort, sim.RtuPath());
        home.WriteIni("[Serial]\nPort=" + std::to_string(kPort) + "\nBaud Rate=19200\n[Modbus]\nMaxNode=5\n[Commhub]\nExtraPacketTimeout=2000\nErrorFlushTime=20\n");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_faults"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"bootloader_clear"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"unit","value":40})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"regmap_unit","value":41})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"bootloader","unit":3,"group":1,"subgroup":2})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"bootloader","unit":4,"group":2,"subgroup":1})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"bootloader","unit":5,"group":2,"subgroup":1,"vendor":77})"));
        kernel = std::make_unique<CKernel>();
        ASSERT_TRUE(kernel->Initiate());
        DevInfo kind;
        kind.SetProductGroup(1);
        kind.SetProductSubGroup(2);
        kind.SetProductID(7);
        kind.m_nOption1Id = 0;
        kind.SetBrissenUniqueID(DevInfo::kBrissenVendorId);
        supported.push_back(kind);
    }
    void TearDown() override { kernel.reset(); }

    TempHome home;
    std::unique_ptr<CKernel> kernel;
    std::vector<DevInfo> supported;
};

TEST_F(Line, TheDocumentConnectsValidatesAndGetsItsAnswersThroughTheProxy) {
    plat::ScopedMessageBoxAnswer boxes;
    ChannelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetProxy()->SetDocument(&doc);
    ASSERT_TRUE(doc.ConnectToDevice({3}));
    ASSERT_TRUE(doc.IsLinked());
    EXPECT_EQ(doc.GetProtocolType(), "Modbus");
    EXPECT_EQ(doc.GetMaxAddress(), 5u);
    ASSERT_TRUE(doc.ValidateDevice({3}));
    EXPECT_EQ(doc.GetLink()->GetClientWnd(), doc.GetProxy()->Handle());
    UINT type = 0;
    WORD o2 = 1, o3 = 1;
    EXPECT_TRUE(doc.GetOnlineDriveType({0}, type, o2, o3));
    EXPECT_EQ(type, 2u * 65536u + 7u * 256u);

    ASSERT_TRUE(doc.OnRequest(ReadItem(9704)));  // the loader's status register
    ASSERT_TRUE(PumpUntil([&] { return !doc.answers.empty(); }));
    EXPECT_EQ(doc.answers[0]->GetStatus(), ER_OK);
    EXPECT_EQ(static_cast<UInt16*>(doc.answers[0]->GetAtom())->GetData(0), 0);

    // The device stops answering: the item comes back with the time-out, the
    // channel is dropped and the user told why.
    // A short packet time-out of its own gives up sooner through the same retries.
    ASSERT_TRUE(Sim().Cmd(R"({"cmd":"fault","kind":"timeout","count":-1})"));
    MsgItem* unanswered = ReadItem(9704);
    unanswered->GetPDI()->m_nPacketTimeout = 100;
    ASSERT_TRUE(doc.OnRequest(unanswered));
    ASSERT_TRUE(PumpUntil([&] { return !doc.IsLinked(); }));
    ASSERT_EQ(doc.answers.size(), 2u);
    EXPECT_EQ(doc.answers[1]->GetStatus(), ER_TIMEOUT);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().back().helpId, 14158u);
    EXPECT_NE(boxes.Shown().back().text.find("Axis 1"), std::string::npos);

    // Without a channel a request comes straight back with status 1.
    EXPECT_FALSE(doc.OnRequest(ReadItem(9704), 3));
    EXPECT_EQ(doc.answers.back()->GetStatus(), ER_NOT_CONNECTED);
}

TEST_F(Line, AnAddressThatIsNotAttachedFailsValidationAndDropsTheChannel) {
    struct Case {
        DWORD address;
        UINT message;
    } cases[] = {{2, 14078}, {9, 14130}};
    for (const auto& c : cases) {
        plat::ScopedMessageBoxAnswer boxes;
        ChannelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.ConnectToDevice({3}));
        EXPECT_FALSE(doc.ValidateDevice({3, c.address}));
        EXPECT_FALSE(doc.IsLinked());
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].helpId, c.message);
        EXPECT_NE(boxes.Shown()[0].text.find(std::to_string(c.address)), std::string::npos);
    }
}

TEST(Proxy, AnAnswerForAProxyWithoutDocumentIsDeleted) {
    App();
    ChannelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    // No document set: the item must not leak (the leak check of the test
    // build would fail) and the sender must not delete it again.
    EXPECT_EQ(SendMessage(doc.GetProxy()->Handle(), QdMsg::CC_EVENT(), 0, reinterpret_cast<LPARAM>(new MsgItem)), 1);
    doc.GetProxy()->SetDocument(&doc);
    EXPECT_EQ(SendMessage(doc.GetProxy()->Handle(), QdMsg::CC_EVENT(), 0, reinterpret_cast<LPARAM>(new MsgItem)), 1);
    EXPECT_EQ(doc.answers.size(), 1u);
}

TEST(UploadDlg, TypedAddressListsAndRanges) {
    struct Case {
        const char* text;
        std::vector<DWORD> addresses;
    } cases[] = {
        {"1,,3 7", {1, 3, 7}},
        {"5-12", {5, 6, 7, 8, 9, 10, 11, 12}},
        {"1,3,5-7", {1, 3, 5, 6, 7}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(UploadDlg::ParseAddresses(c.text), c.addresses) << c.text;
    // A huge range never makes more numbers than addresses exist.
    EXPECT_EQ(UploadDlg::ParseAddresses("1-4000000000").size(), 248u);
}

TEST_F(Line, UploadKeepsOnlySupportedDevicesAndChecksTypedAddresses) {
    plat::ScopedMessageBoxAnswer boxes;
    UploadDlg dlg(supported, nullptr);
    ASSERT_NE(dlg.Window(), nullptr);
    ASSERT_TRUE(dlg.Initialize());
    EXPECT_TRUE(dlg.IsOnlyOneDeviceAttached());  // 3; 4 and 5 are not supported
    dlg.OnInitDialog();
    auto* edit = qobject_cast<QLineEdit*>(plat::FindControl(dlg.Window(), UploadDlg::IDC_ADDRESS));
    auto* selected = qobject_cast<QRadioButton*>(plat::FindControl(dlg.Window(), UploadDlg::IDC_SELECTED));
    auto* all = qobject_cast<QRadioButton*>(plat::FindControl(dlg.Window(), UploadDlg::IDC_ALL));
    ASSERT_TRUE(edit && selected && all);
    EXPECT_EQ(edit->text().toStdString(), "3");
    EXPECT_TRUE(selected->isChecked());

    // Typed addresses: each must be a device address within the channel's
    // limits, attached and of a supported kind; otherwise the dialog stays.
    struct Case {
        const char* text;
        UINT message;  // 0: accepted
    } cases[] = {
        {"0", 14130},   // all devices is no device address
        {"2-9", 14148}, // 2 is within the limits but not attached
        {"9", 14130},   // beyond the highest address (5)
        {"3-4", 14086}, // 4 is the maker's but not a supported kind
        {"5", 14086},   // another maker's device of no supported kind
        {"3", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t before = boxes.Shown().size();
        dlg.Window()->setResult(QDialog::Rejected);
        selected->setChecked(true);
        edit->setText(c.text);
        dlg.OnOK();
        if (c.message == 0) {
            EXPECT_EQ(dlg.Window()->result(), QDialog::Accepted);
            EXPECT_EQ(boxes.Shown().size(), before);
        } else {
            EXPECT_EQ(dlg.Window()->result(), QDialog::Rejected);
            ASSERT_EQ(boxes.Shown().size(), before + 1);
            EXPECT_EQ(boxes.Shown().back().helpId, c.message);
        }
    }
    std::vector<DWORD> out;
    dlg.GetAddresses(&out, FALSE);
    EXPECT_EQ(out, std::vector<DWORD>{3});

    // All drives: the unsupported devices are named and left out.
    const size_t before = boxes.Shown().size();
    all->setChecked(true);
    dlg.OnOK();
    EXPECT_EQ(dlg.Window()->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.IsAllDrives());
    dlg.GetAddresses(&out, TRUE);
    EXPECT_EQ(out, std::vector<DWORD>{3});
    ASSERT_EQ(boxes.Shown().size(), before + 2);
    EXPECT_EQ(boxes.Shown()[before].helpId, 14086u);
    DevInfo info;
    EXPECT_TRUE(dlg.GetDeviceInfo(3, info));
    dlg.Disconnect();
    EXPECT_EQ(dlg.GetChannel(), nullptr);
}

TEST_F(Line, FindListsAttachedDevicesAndReturnsOnlySupportedOnes) {
    plat::ScopedMessageBoxAnswer boxes;
    auto* channel = new CommChannel("Modbus");
    ASSERT_EQ(channel->Connect({0}, nullptr, FALSE), CS_CONNECTED);
    {
        FindDlg find(*channel, supported, nullptr);
        ASSERT_NE(find.Window(), nullptr);
        find.Initialize();
        find.OnInitDialog();
        GrayListBox& list = find.List();
        ASSERT_EQ(list.Widget()->count(), 3);
        EXPECT_EQ(list.TabStops(), (std::vector<int>{0, 15, 72, 181, 224}));
        for (int i = 0; i < 3; ++i) {
            const bool gray = list.RowAddress(i) != 3;
            EXPECT_EQ(GrayListBox::IsGray(list.RowText(i)), gray) << list.RowText(i);
            list.Widget()->item(i)->setSelected(true);  // even the grey rows
        }
        find.OnOK();
        std::vector<DWORD> chosen;
        find.GetSelections(&chosen);
        EXPECT_EQ(chosen, std::vector<DWORD>{3});
        EXPECT_FALSE(find.Timer()->isActive());
    }
    {
        // A channel that has lost its devices ends the search with the reason.
        FindDlg find(*channel, supported, nullptr);
        find.OnInitDialog();
        channel->Disconnect();
        find.OnTimer();
        EXPECT_EQ(find.Window()->result(), QDialog::Rejected);
        ASSERT_FALSE(boxes.Shown().empty());
        EXPECT_EQ(boxes.Shown().back().helpId, 14160u);
    }
    channel->DestroyWindow();
}

}  // namespace
