// The option module's absolute position and PID pages from the project
// tree: which axes may calculate their absolute position (by the encoder
// type of their feedback source), the modes and the home reference, the
// "Online" tab following the online state; the PID settings shown only
// while the controller is used, the lower limit only editable with
// asymmetric limits, and the lamps polled only online. Pictures kept.
#include "projmodel/hardware/Xol4AbsolutePosition.h"
#include "projmodel/hardware/Xol4PID.h"
#include "tests/projmodel/hardware/OptionPagesFixture.h"

#include <QTabBar>

namespace {

using namespace optpages;

class OptionPages : public OptionProject {
protected:
    void SetUp() override { Open(REG_XOL4, 36); }
    template <class Node, class Page>
    Page* OpenPage() {
        UAppNodeBase* node = FindIn<Node>(uapp.GetUappRoot());
        if (!node || !Show(node)) return nullptr;
        return dynamic_cast<Page*>(node->GetViewManager());
    }
    static int Press(BaseViewManager* page, UINT id, long value) {
        TqlVariant v(value);
        return page->SetAttribute(id, ATTR_cvxValue, v);
    }
    // Whether the view shows a tab of that caption.
    bool TabShown(const char* caption) {
        for (QTabBar* bar : pv.frame.findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == caption) return bar->isTabVisible(i) && bar->isTabEnabled(i);
        return false;
    }
};

TEST_F(OptionPages, AbsolutePositionFollowsTheFeedbackEncoder) {
    using V = vmXol4AbsolutePosition;
    Set("MotorAxis.DualLoopControlModeEnable", 0);
    Set("RkDrive.SpeedFeedbackSelector", 0);
    Set("RkDriveEncoder.EncoderType", 8);
    Set("MotorAxis.AbsPosnAutoCalculateEnable", 0);
    Set("MotorAxis.RotaryRolloverEnable", 0);
    auto* page = OpenPage<UAppXol4AbsolutePosition, V>();
    ASSERT_NE(page, nullptr) << "the absolute position hangs from the setup branch";
    EXPECT_EQ(pv.view.GetDialogId(), V::kDialog);
    EXPECT_TRUE(page->IsMotorAbsoluteCapable());
    EXPECT_TRUE(Enabled(page, V::kMotorAuto));
    EXPECT_FALSE(Enabled(page, V::kMotorMode0)) << "the calculation is off";
    EXPECT_FALSE(Visible(page, 40096));
    // The calculation on: the modes and the home reference.
    EXPECT_EQ(Press(page, V::kMotorAuto, 1), 1);
    EXPECT_TRUE(Enabled(page, V::kMotorMode0));
    EXPECT_TRUE(Enabled(page, V::kMotorMode1));
    EXPECT_TRUE(Visible(page, 40096));
    // A radio button writes its own mode, whatever it passes.
    EXPECT_EQ(Press(page, V::kMotorMode1, 0), 1);
    EXPECT_EQ(Value("MotorAxis.AbsPosnMode"), 1);
    Shot("absolute_position");
    // With rotary rollover mode 1 cannot be chosen.
    Set("MotorAxis.RotaryRolloverEnable", 1);
    page->_UpdateControls();
    EXPECT_TRUE(Enabled(page, V::kMotorMode0));
    EXPECT_FALSE(Enabled(page, V::kMotorMode1));
    // An encoder that reports no absolute position: off, home hidden,
    // whatever the calculation says.
    struct Case {
        long driveEncoder, source, slot2Type;
        bool capable;
    } cases[] = {{6, 0, 1, false}, {12, 0, 1, false}, {7, 0, 1, true}, {11, 0, 1, true}, {8, 2, 1, false}};
    for (const Case& c : cases) {
        Set("RkDriveEncoder.EncoderType", c.driveEncoder);
        Set("RkDrive.SpeedFeedbackSelector", c.source);
        Set("Hardware.Slot2ModuleType", c.slot2Type);
        page->_UpdateControls();
        EXPECT_EQ(page->IsMotorAbsoluteCapable(), c.capable) << c.driveEncoder << " " << c.source;
        EXPECT_EQ(Enabled(page, V::kMotorAuto) != FALSE, c.capable) << c.driveEncoder << " " << c.source;
        EXPECT_EQ(Visible(page, 40096) != FALSE, c.capable) << c.driveEncoder << " " << c.source;
    }
    // The "Online" tab only while online.
    EXPECT_FALSE(TabShown("Online"));
    uapp.ChangeOnlineStatus(1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return TabShown("Online"); }));
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !TabShown("Online"); }));
}

TEST_F(OptionPages, PidSettingsFollowUseAndLimits) {
    using V = vmXol4PID;
    Set("PID.PIDUsed", 0);
    Set("PID.SymmetricLimitsEnable", 0);
    auto* page = OpenPage<UApp3Xol4PID, V>();
    ASSERT_NE(page, nullptr) << "the PID loop hangs from Devices / Vars";
    EXPECT_EQ(pv.view.GetDialogId(), V::kDialog);
    EXPECT_EQ(page->GetLoadedDialogs(), 0x3u);
    // Not used: every setting and the lower limit hidden and off.
    for (UINT id : {44898u, 41882u, 41870u, 41899u, 41864u}) {
        EXPECT_FALSE(Visible(page, id)) << id;
        EXPECT_FALSE(Enabled(page, id)) << id;
    }
    uapp.ChangeOnlineStatus(1);
    EXPECT_FALSE(TabShown("Online")) << "an unused controller has no online tab";
    // Used with symmetric limits: the lower limit shows but stays off.
    EXPECT_EQ(Press(page, V::kUsed, 1), 1);
    EXPECT_EQ(Press(page, V::kSymmetric, 1), 1);
    EXPECT_TRUE(Visible(page, 41882));
    EXPECT_TRUE(Enabled(page, 41899));
    EXPECT_TRUE(Visible(page, 41864));
    EXPECT_FALSE(Enabled(page, 41864));
    EXPECT_TRUE(TabShown("Online"));
    EXPECT_TRUE(page->GetLamps().IsAcquired()) << "the lamps are polled online";
    Shot("pid_loop");
    EXPECT_EQ(Press(page, V::kSymmetric, 0), 1);
    EXPECT_TRUE(Enabled(page, 41864));
    // Offline: no online tab, no polling.
    uapp.ChangeOnlineStatus(0);
    EXPECT_FALSE(TabShown("Online"));
}

}  // namespace
