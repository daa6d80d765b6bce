// The setup pages' shared rules without a project: the dialog each page
// shows on each side of every revision threshold it has, the sub-dialog
// masks, the answers of page-served buttons, the default current-loop gain
// of a drive model name and the decimal-place texts.
#include "projmodel/setup/DualLoopPage.h"
#include "projmodel/setup/LimitPages.h"
#include "projmodel/setup/MasterUnitsPage.h"
#include "projmodel/setup/NvmPage.h"
#include "projmodel/setup/RecoveryShuntAdvance.h"
#include "projmodel/setup/SetupPageKit.h"
#include "projmodel/setup/TuningPage.h"
#include "projmodel/setup/UApp3Setup.h"
#include "projmodel/setup/UserUnitsPage.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row is checked twice, at rev - 1 and at rev. Equal `before` and `after` assert that this
// revision changes nothing for the type, as for Kor-3 setup at 25.
struct Threshold {
    const char* page;
    int type;
    int rev;  // the revision at which the dialog changes: rev - 1 shows `before`, rev shows `after`
    UINT before;
    UINT after;
    // The page functions take different arguments, so the wrappers below bring each to this (type,
    // rev) shape and fix or drop the rest.
    std::function<UINT(int type, int rev)> choose;
};

UINT SetupDialog(int t, int r) { return vmSetup::DialogFor(t, r); }
UINT Advance(int, int r) { return vmAdvance::DialogFor(r); }
// The type is ignored here and in Advance, so the type in their rows has no effect on the result.
UINT Velocity(int, int r) { return vmLimitPage::PageDialog(vmLimitPage::Velocity, r, false); }
UINT PositionOnline(int t, int r) { return vmLimitPage::OnlineDialog(vmLimitPage::Position, t, r); }
UINT Tuning(int t, int r) { return vmTuning::DialogFor(t, r, false); }
// The third argument is the dialog a family without its own choice gets back. 1 is no dialog the
// table expects, so a type falling through would fail its row.
UINT Master(int t, int r) { return vmMasterUnits::DialogFor(t, r, 1); }
UINT MasterOnline(int t, int r) { return vmMasterUnits::OnlineDialog(t, r); }

TEST(SetupRevisionTables, EachPageChangesItsDialogAtItsThresholds) {
    // Rows of one page chain: each `after` is the next `before`. Setup for type 9 is thus checked
    // as 4015 at 10, 4110 at 11 and 13, 4112 at 14 and 24, and 4222 at 25.
    const Threshold cases[] = {
        {"setup Kor-4 EIP", 9, 11, 4015, 4110, SetupDialog},
        {"setup Kor-4 EIP", 9, 14, 4110, 4112, SetupDialog},
        {"setup Kor-4 EIP", 9, 25, 4112, 4222, SetupDialog},
        {"setup Kor-3", 1, 11, 4015, 4110, SetupDialog},
        {"setup Kor-3", 1, 14, 4110, 4112, SetupDialog},
        {"setup Kor-3 at 25 keeps 4112", 4, 25, 4112, 4112, SetupDialog},
        {"setup option module", 7, 25, 4148, 4208, SetupDialog},
        {"setup option module B", 21, 25, 4148, 4208, SetupDialog},
        {"setup Vyx-P", 16, 25, 4246, 4246, SetupDialog},
        {"advanced", 1, 14, 4089, 4111, Advance},
        {"advanced", 1, 34, 4111, 4294, Advance},
        {"velocity", 1, 8, 4042, 4103, Velocity},
        {"position online tab", 7, 21, 4166, 4202, PositionOnline},
        {"position online tab Kor-3", 1, 21, 4049, 4049, PositionOnline},
        {"tuning option module", 7, 36, 4151, 4317, Tuning},
        {"tuning Kor-3", 1, 36, 4020, 4020, Tuning},
        {"master units Kor-3", 1, 13, 4122, 4123, Master},
        {"master units Kor-3", 1, 32, 4123, 4256, Master},
        {"master units option module", 7, 32, 4150, 4268, Master},
        {"master units Vyx-P", 17, 32, 4239, 4267, Master},
        {"master units online tab", 22, 21, 4165, 4204, MasterOnline},
    };
    for (const Threshold& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " at " + std::to_string(c.rev));
        // Both sides are needed to pin the threshold: a switch one revision early fails here, one
        // revision late fails on the next line.
        EXPECT_EQ(c.choose(c.type, c.rev - 1), c.before);
        EXPECT_EQ(c.choose(c.type, c.rev), c.after);
    }
    EXPECT_EQ(vmTuning::DialogFor(1, 30, true), 4090u);  // the low-pass filter's dialog
    EXPECT_EQ(vmLimitPage::PageDialog(vmLimitPage::Acceleration, 30, true), 4234u);
    EXPECT_EQ(vmLimitPage::PageDialog(vmLimitPage::Acceleration, 30, false), 4041u);
}

TEST(SetupRevisionTables, ConstructionDialogsByRegistryGroup) {
    // This choice takes no revision, so it can differ from DialogFor: type 16 gives 4015 here but
    // 4246 in the table above.
    EXPECT_EQ(UApp3Setup::ConstructionDialog(1), 4015u);
    EXPECT_EQ(UApp3Setup::ConstructionDialog(16), 4015u);
    EXPECT_EQ(UApp3Setup::ConstructionDialog(22), 4148u);
    EXPECT_EQ(UApp3Setup::ConstructionDialog(12), 0u);  // the second device family has no setup page
    EXPECT_EQ(vmNvm::RightPane(1), 4108u);
    EXPECT_EQ(vmNvm::RightPane(8), 4186u);
    EXPECT_EQ(vmNvm::RightPane(30), 4108u);
}

// The complete masks that gate each page's online handling.
TEST(SetupMasks, CompleteMasksAndTheAssignmentsBits) {
    EXPECT_EQ(vmLimitPage::CompleteMask(vmLimitPage::Position), 15);
    EXPECT_EQ(vmLimitPage::CompleteMask(vmLimitPage::Torque), 15);
    EXPECT_EQ(vmLimitPage::CompleteMask(vmLimitPage::Current), 15);
    EXPECT_EQ(vmLimitPage::CompleteMask(vmLimitPage::Velocity), 3);
    // 15 is complete only when the bits 1, 2, 4 and 8 are all marked; the tab supplies 7 and the
    // Online tab 8.
    setup::SubDialogMask mask(15);
    BaseViewManager page(4040, nullptr, nullptr, nullptr);
    setup::AssignmentsTab tab(page, 8, "Position", "Assigned to");
    mask.Mark(tab.AllBits());  // no assignments shown: its three dialogs count as loaded
    EXPECT_FALSE(mask.Complete());
    mask.Mark(8);  // the Online tab
    EXPECT_TRUE(mask.Complete());
    // Marks made before Clear no longer count, so a page must collect all of them again.
    mask.Clear();
    EXPECT_FALSE(mask.Complete());
    setup::AssignmentsTab sources(page, 12, "Velocity", "Assigned to", true);
    // Only the middle dialog, 4068, keeps a bit. A dialog with bit 0 adds nothing to AllBits, and
    // its loading marks nothing.
    sources.SetBits(0, 1, 0);
    EXPECT_EQ(sources.AllBits(), 1);
    EXPECT_EQ(sources.TabDialog(), 4068u);
    EXPECT_EQ(sources.LoadedBits(4073), 0);
    EXPECT_EQ(sources.LoadedBits(4068), 1);
    // With the default bits the three dialogs together make 7; the OR leaves open which dialog
    // holds which bit.
    EXPECT_EQ(tab.LoadedBits(4067) | tab.LoadedBits(4068) | tab.LoadedBits(4073), 7);
}

TEST(SetupHelpers, ServedButtonsAnswerTypeTooltipAndHelpId) {
    TqlVariant v;
    setup::ServeButton(44256, ATTR_AtomicDataType, "Reset the limit", v);
    EXPECT_EQ(static_cast<long>(v), 7);
    setup::ServeButton(44256, ATTR_HelpString, "Reset the limit", v);
    EXPECT_EQ(v.GetText(), "Reset the limit");
    setup::ServeButton(44256, ATTR_HelpId, "Reset the limit", v);
    EXPECT_EQ(static_cast<long>(v), 0x50000 + 44256);
    // The variant still holds the help id from the call before, so 0 shows that the answer is
    // overwritten. The last argument alone turns the type from 7 to 0.
    setup::ServeButton(44667, ATTR_AtomicDataType, "note", v, false);
    EXPECT_EQ(static_cast<long>(v), 0);
    // An attribute the button does not serve answers 0, not the text passed in.
    setup::ServeButton(44256, ATTR_Title, "Reset the limit", v);
    EXPECT_EQ(static_cast<long>(v), 0);
    EXPECT_EQ(setup::NodeHelpId(4015), 0x20000u + 4015);
}

// The model name decides the default; a name too short for the character
// that decides, or no name, gives the fallback.
TEST(SetupHelpers, DefaultCurrentGainOfAModelName) {
    // The type decides which character counts. Type 7 reads the second: "R4xx" gives 2000, while
    // '9' matches no gain and falls back to 40. For type 21 the final '4' of "Plr-B4" makes the
    // difference, and for type 22 a '4' in second place does not count.
    struct Case {
        const char* name;
        int type;
        long gain;
    } cases[] = {
        {"R4xx", 7, 2000}, {"R2", 7, 1000},    {"R5", 7, 2400},  {"R6", 7, 3000}, {"R9", 7, 40},
        {"R", 7, 40},      {"", 7, 40},        {"Plr-B4", 21, 2000}, {"Plr-B", 21, 40}, {"R4xxxx", 22, 40},
    };
    for (const Case& c : cases) EXPECT_EQ(vmTuning::DefaultCurrentGain(c.name, c.type), c.gain) << c.name;
}

TEST(SetupHelpers, DecimalPlaceTextsAndDualLoopSources) {
    // Zero places give no decimal point at all; otherwise the point is followed by one zero per
    // place.
    EXPECT_EQ(vmUserUnits::DecimalText(0), "0");
    EXPECT_EQ(vmUserUnits::DecimalText(1), "0.0");
    EXPECT_EQ(vmUserUnits::DecimalText(3), "0.000");
    EXPECT_EQ(vmDualLoop::MasterSourceFor(9), 6);
    EXPECT_EQ(vmDualLoop::MasterSourceFor(16), 3);
    EXPECT_EQ(vmDualLoop::MasterSourceFor(1), 0);
    EXPECT_EQ(vmMasterUnits::DialogFor(12, 30, 4122), 4122u);  // another family keeps its dialog
    // The selection depends on the type, so a number valid for one type must not be reused for
    // another; type 16 also has a different one, 3, in the position-only list.
    EXPECT_EQ(vmMasterUnits::VirtualMasterSelection(1), 5);
    EXPECT_EQ(vmMasterUnits::VirtualMasterSelection(7), 7);
    EXPECT_EQ(vmMasterUnits::VirtualMasterSelection(16), 4);
    EXPECT_EQ(vmMasterUnits::PositionOnlySelection(16), 3);
}

}  // namespace
