// The Ethernet, e-mail and HTML nodes and pages of a Kor-3 EtherNet/IP
// project as the program shows them: the nodes under the Network branch,
// the Ethernet page reached from the project tree on its dialog of the
// interface revision, blocks added within 122 words and deleted by their
// list entry, explicit messages added and deleted with the sheet, a drop on
// the explicit parameter refused when it would change nothing, the report
// (the HTTP password never in clear), the e-mail instances as tabs, and the
// HTML page's password field. The pages are kept as PNGs.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/fieldbus/UApp3Ethernet.h"
#include "projmodel/fieldbus/UApp3EthernetEmail.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "projmodel/fieldbus/vmEthernet.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/fieldbus/FieldbusPrint.h"
#include "tests/projmodel/fieldbus/RegistryVariables.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

namespace {

using namespace uapptest;

TEST(EthernetText, DottedQuadAndHtmlDialog) {
    EXPECT_EQ(ethernet::DottedQuad(0xC0A80164), "192.168.1.100");
    EXPECT_EQ(ethernet::DottedQuad(0), "0.0.0.0");
    EXPECT_EQ(ethernet::DottedQuad(0xFFFFFFFF), "255.255.255.255");
    for (int type : {REG_VYXP, REG_VYXPDN, REG_VYXPPB}) EXPECT_EQ(UApp3EthernetHtml::DialogFor(type), 4244u) << type;
    for (int type : {REG_KOR3, REG_KOR3EIP, REG_KOR4EIP}) EXPECT_EQ(UApp3EthernetHtml::DialogFor(type), 4182u) << type;
}

class EthernetPage : public ::testing::Test {
protected:
    void Open(int revision) {
        TqlWinRegistry().SetUserLevel("EthernetLevel", USER_LEVEL_SYSTEM);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(REG_KOR3EIP, revision);
        uapp.SetModuleName("Axis 1");
        uapp.SetEthernetAvailable(1);
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
    }
    void TearDown() override { uapp.ShutDown(); }
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    void Shot(const char* name) {
        QCoreApplication::processEvents();
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
    IRegistry* Reg() { return reg->GetRegistryInterface(); }
    template <typename Node>
    Node* Show() {
        auto* node = FindIn<Node>(uapp.GetUappRoot());
        if (!node) return nullptr;
        pv.Click(node);
        Until([&] { return uapp.GetUappCurrent() == node && node->GetViewManager()->IsDialogLoaded(); });
        return node;
    }
    int VariableOfType(int type) {
        IKor3Variables* vars = nullptr;
        if (FAILED(Reg()->GetZentarVariables(&vars)) || !vars) return 0;
        const int found = FirstVariableOfType(vars, type);
        vars->Release();
        return found;
    }

    ProjectView pv;
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
};

TEST_F(EthernetPage, BlocksAndExplicitMessagesFromTheProjectTree) {
    Open(30);
    UApp3Ethernet* node = Show<UApp3Ethernet>();
    std::string rows;
    for (const std::string& r : pv.Rows()) rows += r + "|";
    ASSERT_NE(node, nullptr) << rows;
    EXPECT_EQ(dynamic_cast<UAppNodeBase*>(node->GetParent())->GetCaption(), "Network");
    EXPECT_NE(FindIn<UApp3EthernetEmail>(uapp.GetUappRoot()), nullptr);
    EXPECT_NE(FindIn<UApp3EthernetHtml>(uapp.GetUappRoot()), nullptr);
    auto* page = dynamic_cast<vmEthernet*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), vmEthernet::kDialogNew) << "revision 30 takes the newer dialog";
    EXPECT_TRUE(Until([&] { return page->LoadedMask() == vmEthernet::kComplete; })) << page->LoadedMask();
    uapp.ClearModified();

    // Three consumed blocks of 32 words; a fourth does not fit in 122.
    ZentarEthernet& map = node->GetMap();
    EXPECT_FALSE(page->IsButtonEnabled(vmEthernet::kAddConsumedBlock)) << "no size chosen yet";
    page->Choose(vmEthernet::kConsumedSize, 32);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(page->IsButtonEnabled(vmEthernet::kAddConsumedBlock)) << i;
        page->Press(vmEthernet::kAddConsumedBlock);
    }
    EXPECT_EQ(map.GetSendTotal(), 96);
    // The word counts are texts in the project (held at their full length,
    // blank-padded), read back and shown as written.
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"Ethernet.EthernetModules.cvxSendWordCount", "96/122"},
                                     {"Ethernet.EthernetModules.cvxRecvWordCount", "0/122"}}) {
        TqlVariant count;
        ASSERT_EQ(Reg()->GetAttribute(name, ATTR_cvxValue, count), S_OK) << name;
        std::string held = count.GetText();
        held.erase(held.find_last_not_of(' ') + 1);
        EXPECT_EQ(held, text) << name;
    }
    std::string shown = "<none>";
    EXPECT_TRUE(Until([&] {
        for (QLineEdit* e : pv.frame.findChildren<QLineEdit*>())
            if (e->property("ctrlId").toInt() == 40958) shown = e->text().toStdString();
        return shown == "96/122";
    })) << shown;
    EXPECT_FALSE(page->IsButtonEnabled(vmEthernet::kAddConsumedBlock));
    page->Choose(vmEthernet::kConsumedSize, 16);
    page->Press(vmEthernet::kAddConsumedBlock);
    page->Choose(vmEthernet::kConsumedSize, 8);
    page->Press(vmEthernet::kAddConsumedBlock);
    EXPECT_EQ(map.GetSendTotal(), 120);
    page->Choose(vmEthernet::kConsumedSize, 2);
    EXPECT_TRUE(page->IsButtonEnabled(vmEthernet::kAddConsumedBlock)) << "120 + 2 fits";
    page->Choose(vmEthernet::kConsumedSize, 4);
    EXPECT_FALSE(page->IsButtonEnabled(vmEthernet::kAddConsumedBlock)) << "120 + 4 does not";
    page->Press(vmEthernet::kAddConsumedBlock);
    EXPECT_EQ(map.GetSendTotal(), 120) << "a press of the disabled button adds nothing";
    EXPECT_TRUE(uapp.IsModified());

    // Deleting the second block by its id; the choice is cleared, so a second press does nothing.
    const int second = map.GetConsumedList()[1].id;
    page->Choose(vmEthernet::kConsumedBlocks, second);
    EXPECT_TRUE(page->IsButtonEnabled(vmEthernet::kDeleteConsumedBlock));
    page->Press(vmEthernet::kDeleteConsumedBlock);
    EXPECT_EQ(map.GetConsumedList().size(), 4u);
    EXPECT_EQ(map.GetSendTotal(), 88);
    EXPECT_FALSE(page->IsButtonEnabled(vmEthernet::kDeleteConsumedBlock));
    page->Press(vmEthernet::kDeleteConsumedBlock);
    EXPECT_EQ(map.GetConsumedList().size(), 4u);
    // A produced block of 8 words.
    page->Choose(vmEthernet::kProducedSize, 8);
    page->Press(vmEthernet::kAddProducedBlock);
    EXPECT_EQ(map.GetReceiveTotal(), 8);
    if (auto* tab = fieldbus::QueryControl<ITab>(page->GetControl(vmEthernet::kRightTab), IID_ITab)) {
        tab->SelectLogicalPage(1);
        tab->Release();
    }
    Shot("ethernet_page");

    // Explicit messages: add one, then delete it; the details hide with the last one.
    {
        plat::ScopedMessageBoxAnswer any;
        page->LeftClick(vmEthernet::kSheet, static_cast<DWORD>(-1));
        EXPECT_TRUE(any.Shown().empty()) << any.Shown()[0].text;
    }
    EXPECT_EQ(ethernet::TableSize(Reg(), ethernet::kExplicit), 1);
    EXPECT_EQ(page->CurrentExplicit(), 0);
    // A drop on the parameter that would change nothing is refused: the
    // description data give no variable a DeviceNet class and attribute.
    EXPECT_FALSE(page->DropParameter(VariableOfType(7)));
    EXPECT_FALSE(page->DropParameter(0));
    {
        plat::ScopedMessageBoxAnswer any;
        page->LeftClick(vmEthernet::kSheet, static_cast<DWORD>(-2));
        EXPECT_TRUE(any.Shown().empty()) << "an unwired object goes without a question";
    }
    EXPECT_EQ(ethernet::TableSize(Reg(), ethernet::kExplicit), 0);
    EXPECT_EQ(page->CurrentExplicit(), 0);

    // Online the settings lock; offline they come back.
    uapp.ChangeOnlineStatus(1);
    EXPECT_FALSE(page->IsButtonEnabled(vmEthernet::kIpAddress));
    EXPECT_TRUE(page->OnlineView().IsOnline());
    uapp.ChangeOnlineStatus(0);
    EXPECT_TRUE(page->IsButtonEnabled(vmEthernet::kIpAddress));
    EXPECT_FALSE(page->OnlineView().IsOnline());
}

TEST_F(EthernetPage, ReportPrintsBlocksAndNeverThePassword) {
    Open(30);
    auto* node = FindIn<UApp3Ethernet>(uapp.GetUappRoot());
    ASSERT_NE(node, nullptr);
    ZentarEthernet& map = node->GetMap();
    const int wide = VariableOfType(2);
    ASSERT_NE(wide, 0);
    map.AddConsumedBlock(8);
    tagModuleBlock& b = map.GetConsumedList()[0];
    b.words[3].type = kModWord32First;  // words 2 and 3 of the block
    b.words[3].handle = wide;
    b.words[4].type = kModWord32Second;
    b.words[4].handle = wide;
    ASSERT_TRUE(map.SendToRegistry());
    map.AddProducedBlock(1);
    {
        TqlVariant secret("s3cr3t-word");
        RegistryIdType at[5] = {ethernet::kEthernet, ethernet::kHttp, ethernet::kPassword, 0, 0};
        ASSERT_EQ(Reg()->SetAttribute(at, ATTR_cvxValue, secret), S_OK);
    }
    uapp.SetPrintOptions(0);
    EXPECT_EQ(PrintedText(*node, "ethernet_none").find("Module Assignments"), std::string::npos)
        << "without the network bit the node prints nothing of its own";
    uapp.SetPrintOptions(0x20);
    const std::string text = PrintedText(*node, "ethernet_print");
    for (const char* expected : {"Explicit Messages", "eMail", "HTTP", "Module Assignments", "Consumed Data Block #1",
                                 "Block Size = 8 Words", "Word 0 - Empty", "Word 2-3 - ", "Produced Data Block #1",
                                 "Block Size = 1 Word"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_EQ(text.find("Word 3 -"), std::string::npos) << "the second word of a pair prints nothing";
    EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << "the password is never printed";
    EXPECT_NE(text.find("set"), std::string::npos);
}

TEST_F(EthernetPage, EmailInstancesAsTabsAndThePasswordField) {
    Open(30);
    UApp3EthernetEmail* node = Show<UApp3EthernetEmail>();
    ASSERT_NE(node, nullptr);
    auto* page = dynamic_cast<vmEthernetEmail*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), UApp3EthernetEmail::kDialog);
    {
        plat::ScopedMessageBoxAnswer any;
        page->LeftClick(vmEthernetEmail::kSheet, static_cast<DWORD>(-1));
        page->LeftClick(vmEthernetEmail::kSheet, static_cast<DWORD>(-1));
        EXPECT_TRUE(any.Shown().empty());
    }
    EXPECT_EQ(page->PageCount(), 2);
    EXPECT_EQ(page->CurrentInstance(), 1);
    page->LeftClick(vmEthernetEmail::kSheet, 0);
    EXPECT_EQ(page->CurrentInstance(), 0);
    Shot("ethernet_email_page");
    page->LeftClick(vmEthernetEmail::kSheet, static_cast<DWORD>(-2));
    page->LeftClick(vmEthernetEmail::kSheet, static_cast<DWORD>(-2));
    EXPECT_EQ(page->PageCount(), 0);
    EXPECT_EQ(ethernet::TableSize(Reg(), ethernet::kEmail), 0);

    // The HTML page edits the password in a password field.
    UApp3EthernetHtml* html = Show<UApp3EthernetHtml>();
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4182u);
    QLineEdit* password = nullptr;
    for (QLineEdit* e : pv.frame.findChildren<QLineEdit*>())
        if (e->property("ctrlId").toInt() == 40952) password = e;
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    Shot("ethernet_html_page");
}

}  // namespace

#include "projmodel/fieldbus/PackedWords.h"

namespace {

using namespace uapptest;

// The packed control words of a project made with the Ethernet module: the
// node under the devices, its page with the enable and the word count, a
// reduction asked about (also just after the page was built), then not
// again for five seconds, a change refused online, and the report.
TEST_F(EthernetPage, PackedControlWordsCountAndReport) {
    Open(34);  // the words follow the count from revision 34
    auto* node = Show<UApp3ControlWords>();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(FindIn<UApp3StatusWords>(uapp.GetUappRoot()), nullptr);
    EXPECT_EQ(node->GetCaption(), "Packed Bits Control Words");
    auto* page = dynamic_cast<vmPackedWords*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4299u);
    EXPECT_TRUE(Until([&] { return page->LoadedMask() == vmPackedWords::kComplete; })) << page->LoadedMask();
    std::time_t now = std::time(nullptr);
    page->SetClock([&] { return now; });
    TqlVariant on(1);
    page->SetAttribute(vmPackedWords::kEnable, ATTR_cvxValue, on);

    const int start = page->StoredCount();
    ASSERT_EQ(page->ChangeCount(4), 1);
    EXPECT_EQ(page->StoredCount(), 4);
    ASSERT_FALSE(node->Words().empty());
    EXPECT_EQ(node->Words()[0].wordCount, 4) << "the pack follows the count";
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        ASSERT_EQ(page->ChangeCount(2), 1);
        EXPECT_EQ(yes.Shown().size(), 1u) << "a reduction right after the page was built is asked about";
        ASSERT_EQ(page->ChangeCount(1), 1);
        EXPECT_EQ(yes.Shown().size(), 1u) << "not again within five seconds";
        ASSERT_EQ(page->ChangeCount(3), 1);
        EXPECT_EQ(yes.Shown().size(), 1u) << "raising never asks";
    }
    EXPECT_EQ(page->StoredCount(), 3);
    now += 6;
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        EXPECT_EQ(page->ChangeCount(2), 0);
        EXPECT_EQ(no.Shown().size(), 1u);
    }
    EXPECT_EQ(page->StoredCount(), 3) << "a refused reduction keeps the count";
    uapp.ChangeOnlineStatus(1);
    {
        plat::ScopedMessageBoxAnswer ok(IDOK);
        EXPECT_EQ(page->ChangeCount(4), 0);
        ASSERT_EQ(ok.Shown().size(), 1u);
        EXPECT_EQ(ok.Shown()[0].text, "You can not change the number of instances while online");
    }
    uapp.ChangeOnlineStatus(0);
    EXPECT_EQ(page->StoredCount(), 3);
    EXPECT_NE(start, -1);
    Shot("packed_control_words_page");

    // The status words' twin page.
    auto* status = Show<UApp3StatusWords>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(pv.view.GetDialogId(), 4300u);
    auto* statusPage = dynamic_cast<vmPackedWords*>(status->GetViewManager());
    ASSERT_NE(statusPage, nullptr);
    EXPECT_TRUE(Until([&] { return statusPage->LoadedMask() == vmPackedWords::kComplete; }));
    Shot("packed_status_words_page");

    uapp.SetPrintOptions(0x01);
    const std::string text = PrintedText(*node, "packed_words_print");
    EXPECT_NE(text.find("Packed Bits Control Words"), std::string::npos) << text;
    EXPECT_NE(text.find("Control Word Mapping"), std::string::npos) << text;
}

}  // namespace
