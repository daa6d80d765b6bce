// The base document without a comms channel, its proxy and its messages.
#include "AppframeTest.h"
#include "appframe/QdDocProxy.h"
#include "appframe/QdMessages.h"
#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/CWinApp.h"
#include "platform/ChildId.h"
#include "platform/gui/msgbox.h"

#include <gtest/gtest.h>

#include <set>

using namespace aft;

namespace {

// Covers what a document can do with no channel open: judging address lists, answering queries,
// creating its proxy on new or open, and reacting to messages sent to the proxy's window. Messages
// travel by registered window message ids, which is why their uniqueness is checked first. A proxy
// exists only after OnNewDocument or a successful OnOpenDocument, and it forwards to a document
// only once SetDocument has been called. The reuse of child ids is checked at the end.
TEST(QdMessages, EveryNameHasItsOwnIdSharedWithOtherRegistrations) {
    const std::vector<std::pair<UINT, const char*>> messages = {
        {QdMsg::SYSTIMER(), "Qd_SYSTIMER"},           {QdMsg::ADD_CLIENT(), "Qd_ADD_CLIENT"},
        {QdMsg::REMOVE_CLIENT(), "Qd_REMOVE_CLIENT"}, {QdMsg::CC_EVENT(), "Qd_CC_EVENT"},
        {QdMsg::CC_DISCONNECT(), "Qd_CC_DISCONNECT"}, {QdMsg::DISCONNECT_ON_CHANGE(), "Qd_DISCONNECT_ON_CHANGE"},
        {QdMsg::FLASH_EXIT(), "Qd_FLASH_EXIT"},       {QdMsg::CHANGE_TOOLBAR(), "Qd_CHANGE_TOOLBAR"},
        {QdMsg::RESTORE_TOOLBAR(), "Qd_RESTORE_TOOLBAR"}, {QdMsg::SHOW_ADVANCED_TAB(), "Qd_SHOW_ADVANCED_TAB"},
        {QdMsg::FIND_HELP(), "Qd_FIND_HELP"},         {QdMsg::MM_TIMER(), "Qd_MM_TIMER"},
        {QdMsg::VIEW_UPDATE_CONTROLS(), "Qd_VIEW_UPDATE_CONTROLS"}, {QdMsg::VIEW_SAVE(), "Qd_VIEW_SAVE"},
        {QdMsg::VIEW_ENABLE(), "Qd_VIEW_ENABLE"},
    };
    std::set<UINT> ids;
    for (const auto& [id, name] : messages) {
        // Registering the same name again yields the same id, so separately built callers agree on
        // it. Registered messages start at 0xC000.
        EXPECT_EQ(id, RegisterWindowMessage(name)) << name;
        EXPECT_GE(id, 0xC000u) << name;
        ids.insert(id);
    }
    // The set drops duplicates, so equal sizes prove that no two names share an id.
    EXPECT_EQ(ids.size(), messages.size());
}

TEST(QdDoc, AddressListsBroadcastOrNameOneDevice) {
    TestDoc doc;
    struct Case {
        CDWordArray list;
        BOOL broadcasting;
        BOOL single;
    } cases[] = {
        {{}, FALSE, FALSE}, {{0}, TRUE, FALSE}, {{5}, FALSE, TRUE}, {{5, 6}, FALSE, FALSE}, {{3, 0}, TRUE, FALSE},
    };
    // A zero anywhere in the list means broadcast, as {3, 0} shows, and {0} is therefore no single
    // address. An empty list and {5, 6} are neither.
    for (const Case& c : cases) {
        EXPECT_EQ(doc.IsBroadcasting(c.list), c.broadcasting);
        EXPECT_EQ(doc.IsSingleAddress(c.list), c.single);
    }
}

TEST(QdDoc, WithoutAChannelNothingIsLinkedOrAttached) {
    TestDoc doc;
    EXPECT_FALSE(doc.IsLinked());
    EXPECT_FALSE(doc.IsConnected());
    EXPECT_EQ(doc.GetProtocolType(), "");
    CDWordArray attached = {7};
    doc.QueryForAttachedDevs(attached);
    EXPECT_EQ(attached, CDWordArray{7});  // untouched
    UINT type = 99;
    WORD o2 = 0, o3 = 0;
    // Without a channel the call still succeeds and overwrites the 99 with type 0, so success
    // alone does not mean that a device was identified.
    EXPECT_TRUE(doc.GetOnlineDriveType({0}, type, o2, o3));
    EXPECT_EQ(type, 0u);
}

TEST(QdDoc, NewAndOpenCreateTheProxyAndSetTheNewFlag) {
    App();
    TempHome home;
    TestDoc saved;
    ASSERT_TRUE(saved.OnNewDocument());
    EXPECT_TRUE(saved.IsNewDocument());
    ASSERT_NE(saved.GetProxy(), nullptr);
    EXPECT_EQ(saved.GetProxy()->Title(), "Proxy");
    EXPECT_FALSE(IsWindowVisible(saved.GetProxy()->Handle()));
    const std::string path = home.File("axis.kor3");
    EXPECT_EQ(saved.OnSaveDocument(path.c_str()), TRUE);

    TestDoc opened;
    ASSERT_TRUE(opened.OnOpenDocument(path.c_str()));
    EXPECT_FALSE(opened.IsNewDocument());
    EXPECT_NE(opened.GetProxy(), nullptr);

    TestDoc broken;
    WriteFile(home.File("broken.kor3"), "xx");
    // In place before the open, so that a message box raised by the failure is answered without a
    // user.
    plat::ScopedMessageBoxAnswer answers;
    EXPECT_FALSE(broken.OnOpenDocument(home.File("broken.kor3").c_str()));
    EXPECT_EQ(broken.GetProxy(), nullptr);  // no proxy after a failed open
}

TEST(QdDoc, ProxyForwardsTheHeartbeatAndTheDisconnectMessages) {
    App();
    TestDoc doc;
    doc.ProxyConnect();  // no proxy yet: nothing happens
    ASSERT_TRUE(doc.OnNewDocument());
    QdDocProxy* proxy = doc.GetProxy();
    // OnNewDocument creates the proxy but does not tie it to the document; without this call the
    // heartbeat would not reach doc.
    proxy->SetDocument(&doc);
    // SendMessage returns only after the window has handled the message, so the tick count can be
    // checked at once.
    EXPECT_EQ(SendMessage(proxy->Handle(), QdMsg::SYSTIMER(), 0, 0), 1);
    EXPECT_EQ(doc.m_ticks, 1);
    // Without a channel a change of device kind only answers 1.
    EXPECT_EQ(SendMessage(proxy->Handle(), QdMsg::DISCONNECT_ON_CHANGE(), 0, 0), 1);
    EXPECT_EQ(SendMessage(proxy->Handle(), QdMsg::CC_DISCONNECT(), 0, 0), 1);
}

TEST(ChildId, IdsAreUniqueUntilGivenBack) {
    const UINT a = GetChildID();
    const UINT b = GetChildID();
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    // An id given back is the next one handed out. After that a is in use again, which is why it
    // is released a second time below.
    ReleaseChildID(a);
    EXPECT_EQ(GetChildID(), a);
    ReleaseChildID(a);
    ReleaseChildID(b);
}

}  // namespace
