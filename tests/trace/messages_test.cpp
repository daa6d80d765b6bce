/*
 * Checks the texts looked up by message id and the message boxes built from them. The boxes are
 * not answered by a user: ScopedMessageBoxAnswer records the text, buttons, icon, help id and
 * caption of each one and supplies the answer. Expected box texts are put together from the same
 * table through LoadMessageString, so the first tests, which pin table entries, support the later
 * ones. The last test covers the labels chosen by a watch window item number.
 */
#include "platform/gui/msgbox.h"
#include "trace/MessageBoxes.h"
#include "trace/TextConvert.h"

#include <gtest/gtest.h>

TEST(MessageTable, SampleTextsAsListed) {
    struct Case { UINT id; const char* text; } cases[] = {
        {14000, "Detailed View"},
        {14005, "View the currently active drive faults.\nView Faults"},
        {14098, "Entry required.  Please enter a number."},
        {14104, "Select devices, use \"Upgrade\" button instead of \"Upgrade All\" button."},
        {14115, "\"%1\"\n%2  The attempted operation has been cancelled."},
        {14128, "Invalid entry.  The allowable characters for this field are '+', '-', '.' and '0-9'."},
        {14129, "The entry is not in a recognizable format."},
        {14220, "Try the operation again.  Contact your software vendor if the problem persists."},
        {14336, "Possible Solution:\n"},
        {14529, "Upgrade complete.  "},  // trailing blanks are part of the text
        {14653, "Please disable the Drive, then retry the download."},
        {57344, "Brissen Coldmere Caldris-Kor"},
        {57346, "Select an object on which to get Help"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadMessageString(c.id), c.text) << c.id;
}

// An id the table lacks gives an empty text, while an entry made of blanks keeps its exact number
// of them, so the lookup must not trim.
TEST(MessageTable, MissingIdsAreEmptyAndBlankStringsAreBlanks) {
    EXPECT_EQ(LoadMessageString(14419), "");
    EXPECT_EQ(LoadMessageString(14440), "");
    EXPECT_EQ(LoadMessageString(13999), "");
    struct Case { UINT id; size_t blanks; } cases[] = {{14018, 6}, {14510, 35}, {14511, 35}, {14573, 20}};
    for (const Case& c : cases) EXPECT_EQ(LoadMessageString(c.id), std::string(c.blanks, ' ')) << c.id;
}

TEST(MessageBoxes, CompositionButtonsIconsAndHelpIds) {
    plat::ScopedMessageBoxAnswer boxes;
    const std::string sol = "\n\nPossible Solution:\n";
    const std::string tryAgain = LoadMessageString(14220);
    std::string p14158 = LoadMessageString(14158), s14159 = LoadMessageString(14159);
    // Both texts must be present: an empty solution would drop the heading, and the expected texts
    // below would no longer fit.
    ASSERT_FALSE(p14158.empty());
    ASSERT_FALSE(s14159.empty());
    // Each entry opens its box while the array is initialised, from top to bottom, so box i
    // belongs to case i. Where the problem is given by id, that id is also the help id:
    // WarningBox(14158, 14159) reports 14158. Where the problem is a text, the help id follows it,
    // and a solution given by id is then written as unsigned to tell it from a text.
    struct Case { int shown; std::string text; UINT type; UINT help; } cases[] = {
        {WarningBox(14158, 14159), p14158 + sol + s14159, MB_OK | MB_ICONEXCLAMATION, 14158},
        {WarningBox("Problem", 5, "Fix it"), "Problem" + sol + "Fix it", MB_OK | MB_ICONEXCLAMATION, 5},
        {WarningBox("Problem", 6, 14159u), "Problem" + sol + s14159, MB_OK | MB_ICONEXCLAMATION, 6},
        {ErrorBox(14158, 14159), p14158 + sol + s14159, MB_OK | MB_ICONSTOP, 14158},
        {ErrorBox("E", 7, "S"), "E" + sol + "S", MB_OK | MB_ICONSTOP, 7},
        {ErrorBox("E", 8, 14159u), "E" + sol + s14159, MB_OK | MB_ICONSTOP, 8},
        {AppErrorBox("Oops", 9), "Oops" + sol + tryAgain, MB_OK | MB_ICONSTOP, 9},
        {AppErrorBox(14158), p14158 + sol + tryAgain, MB_OK | MB_ICONSTOP, 14158},
        {OkBox("plain", 10), "plain", MB_OK, 10},
        {OkBox(14129), LoadMessageString(14129), MB_OK, 14129},
        {InfoBox(14129), LoadMessageString(14129), MB_OK | MB_ICONINFORMATION, 14129},
        {InfoBox("i", 11), "i", MB_OK | MB_ICONINFORMATION, 11},
        {OkCancelInfoBox(14129), LoadMessageString(14129), MB_OKCANCEL | MB_ICONINFORMATION, 14129},
        {OkCancelInfoBox("oc", 12), "oc", MB_OKCANCEL | MB_ICONINFORMATION, 12},
        {YesNoBox(14129), LoadMessageString(14129), MB_YESNO | MB_ICONQUESTION, 14129},
        {YesNoBox("yn", 13), "yn", MB_YESNO | MB_ICONQUESTION, 13},
        {YesNoCancelBox(14129), LoadMessageString(14129), MB_YESNOCANCEL | MB_ICONQUESTION, 14129},
        // No solution to give (an empty text, blanks, an id the table lacks): the problem alone,
        // without a heading over nothing.
        {WarningBox("The plot is not available for printing", 0, ""), "The plot is not available for printing",
         MB_OK | MB_ICONEXCLAMATION, 0},
        {WarningBox("W", 14, "  \n"), "W", MB_OK | MB_ICONEXCLAMATION, 14},
        {WarningBox("W", 15, 14419u), "W", MB_OK | MB_ICONEXCLAMATION, 15},
        {WarningBox(14158, 14440), p14158, MB_OK | MB_ICONEXCLAMATION, 14158},
        {ErrorBox("E", 16, nullptr), "E", MB_OK | MB_ICONSTOP, 16},
        {ErrorBox(14158, 14419), p14158, MB_OK | MB_ICONSTOP, 14158},
    };
    // Checked first because the loop indexes the recorded boxes by case number.
    ASSERT_EQ(boxes.Shown().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(boxes.Shown()[i].text, cases[i].text) << i;
        EXPECT_EQ(boxes.Shown()[i].type, cases[i].type) << i;
        EXPECT_EQ(boxes.Shown()[i].helpId, cases[i].help) << i;
        EXPECT_EQ(boxes.Shown()[i].caption, "Brissen Coldmere Caldris-Kor") << i;
    }
    // The answer is the button pressed.
    boxes.SetAnswer(IDNO);
    // The new answer holds for boxes opened from here on; the ones above are already recorded.
    EXPECT_EQ(YesNoBox("again?", 1), IDNO);
    boxes.SetAnswer(IDCANCEL);
    EXPECT_EQ(YesNoCancelBox(14129), IDCANCEL);
}

TEST(MessageBoxes, WatchWindowTrailTexts) {
    // Different items may share a text, as 89 and 92 do, and an item without a label gives an
    // empty text.
    struct Case { int item; const char* text; } cases[] = {
        {89, "Status"}, {92, "Status"}, {90, "Raw Status"}, {91, "Debounced Status"},
        {162, "Force On/Off Command"}, {165, "Force On/Off Enable"}, {166, "Active Off"},
        {479, "Debounce Time"}, {480, "Input Function Mapping"}, {868, "Output Function Mapping"},
        {782, "Input Function Status"}, {783, "Output Function Status"},
        {786, "Input Function Always Active"}, {787, "Input Function Active Off"},
        {0x10000 + 90, "Raw Status"},  // only the low 16 bits choose
        {1, ""}, {0, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so an item without a label must clear the string and not merely leave
        // it alone.
        std::string out = "x";
        GetWatchWndTrailString(c.item, out);
        EXPECT_EQ(out, c.text) << c.item;
    }
}
