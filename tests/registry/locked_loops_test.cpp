// A nested event loop (a message box, a dialog, a wait that pumps events or
// waits for the device) entered while a thread holds the registry's lock
// stops the registry thread for as long as it runs. The registry's lock
// catches it where it happens: a debug build, which every test runs, stops
// there; a box that only tells, asked for under the lock, is shown only
// once the lock is let go, and is not caught.
#include "corelib/LockedBoxes.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/registry/RegistryFixture.h"
#include "trace/EventWait.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

struct Loop {
    const char* what;
    std::function<void()> enter;
};

const Loop kLoops[] = {
    {"a message box", [] { plat::MessageBox("a question", {}, MB_YESNO); }},
    {"a wait that pumps events", [] { ProcessEventsUntil([] { return true; }, 10); }},
    {"a wait for the device", [] { PumpAndWait(nullptr, 0, [] {}); }},
};

TEST(LockedLoops, AnEventLoopEnteredUnderTheRegistryLockIsCaught) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    plat::ScopedMessageBoxAnswer answers(IDOK);
    std::unique_ptr<CoRegistry> reg = MakeRegistry();
    for (const Loop& loop : kLoops) {
        SCOPED_TRACE(loop.what);
        const int before = lockedboxes::EventLoopsUnderLock();
        loop.enter();  // without the lock: nothing to catch
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), before);
        // Held on another thread only: this thread may wait.
        {
            auto guard = reg->Lock();
            std::thread other(loop.enter);
            other.join();
        }
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), before);
#ifdef NDEBUG
        {
            auto guard = reg->Lock();
            loop.enter();
        }
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), before + 1);
#else
        EXPECT_DEATH(
            {
                auto guard = reg->Lock();
                loop.enter();
            },
            std::string(loop.what) + " runs while the registry lock is held");
#endif
    }
    // A subscriber is told of a change under the registry's lock: one that
    // asks a question there is caught.
    {
        constexpr RegistryIdType kUnits = 0x5001, kLength = 0x2017;
        RegNode* node = reg->GetRegNode(Addr{kUnits, kLength});
        ASSERT_NE(node, nullptr);
        OpenLimits(*reg, Addr{kUnits, kLength});
        class Boxing : public RecordingSubscriber {
        public:
            HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override {
                plat::MessageBox("told of a change: go on?", {}, MB_YESNO);
                return S_OK;
            }
        } boxing;
        ASSERT_EQ(node->Subscribe(&boxing, ATTR_cvxValue, 0, 1), S_OK);
#ifdef NDEBUG
        const int before = lockedboxes::EventLoopsUnderLock();
        node->SetAttribute(ATTR_cvxValue, TqlVariant(static_cast<unsigned long>(7)));
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), before + 1);
#else
        EXPECT_DEATH(node->SetAttribute(ATTR_cvxValue, TqlVariant(static_cast<unsigned long>(7))),
                     "a message box runs while the registry lock is held");
#endif
        node->_UnSubscribe(&boxing, ATTR_cvxValue);
    }
    // A box that only tells, asked for under the lock through the registry's
    // box helper or directly, is kept until the lock is let go, in order,
    // with its caption, icon and help; a choice box is not one of them.
    const size_t shown = answers.Shown().size();
    const int before = lockedboxes::EventLoopsUnderLock();
    {
        auto guard = reg->Lock();
        auto nested = reg->Lock();
        lockedboxes::ShowBox("kept until the lock is let go");
        EXPECT_EQ(plat::MessageBox("told while locked", "A caption", MB_OK | MB_ICONSTOP, 14463), IDOK);
        EXPECT_EQ(answers.Shown().size(), shown);
        nested.unlock();
        EXPECT_EQ(answers.Shown().size(), shown) << "shown before the last lock was let go";
    }
    EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), before);
    ASSERT_EQ(answers.Shown().size(), shown + 2);
    EXPECT_EQ(answers.Shown()[shown].text, "kept until the lock is let go");
    const plat::MessageBoxRequest& told = answers.Shown()[shown + 1];
    EXPECT_EQ(told.text, "told while locked");
    EXPECT_EQ(told.caption, "A caption");
    EXPECT_EQ(told.type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(told.helpId, 14463u);
#ifndef NDEBUG
    int option = 0;
    plat::MessageBoxRequest choice{"choose", {}, MB_OK, 0, {"one", "two"}, &option};
    EXPECT_DEATH(
        {
            auto guard = reg->Lock();
            plat::MessageBox(choice);
        },
        "a message box runs while the registry lock is held");
#endif
}

}  // namespace
