// The report sections of the register-mapped families' nodes, printed into
// a job over a small registry: which sections a print option selects, the
// tables by registry type and device state, the values read afresh from the
// drive (a read that failed is marked, never shown as the drive's value),
// and the whole report printed to PDF through the print-options dialog and
// read back with pdftotext.
#include "QdFixture.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/nodes/UAppQdFaults.h"
#include "altmodel/nodes/UAppQdIndex.h"
#include "altmodel/nodes/UAppQdSetupWyb.h"
#include "altmodel/nodes/UAppQdStatus.h"
#include "altmodel/nodes/UAppQdTeach.h"
#include "altmodel/nodes/UAppQdAltMode.h"
#include "altmodel/nodes/UappQdInput.h"
#include "altmodel/nodes/UAppQdOutput.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "platform/gui/CDC.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "tests/platform/modal.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/PrivateHome.h"
#include "tests/appframe/PrintedText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using qdtest::QdRegistry;

// The job's texts, one string per printed line (texts of one line in x
// order, joined by " | ").
std::vector<std::string> Lines(const PrintJob& job) {
    // Texts share a printed line only when their y is exactly equal; a cell placed one unit lower
    // would come out as a line of its own.
    std::map<int, std::vector<std::pair<int, std::string>>> byLine;
    std::vector<int> order;
    // Only non-empty Text objects count. Texts that begin with "Page " are dropped too, so page
    // numbering never shows up in the expected lines.
    for (const auto& o : job.Objects())
        if (auto* t = dynamic_cast<const Text*>(o.get()); t && !t->GetText().empty() && t->GetText().rfind("Page ", 0) != 0) {
            // The test for a new y must come before the push below, because operator[] creates the
            // entry and the y would then never get into order.
            if (!byLine.count(t->GetY())) order.push_back(t->GetY());
            byLine[t->GetY()].push_back({t->GetX(), t->GetText()});
        }
    std::sort(order.begin(), order.end());
    std::vector<std::string> out;
    for (int y : order) {
        auto cells = byLine[y];
        // The sort is stable, so two texts at the same x keep the order in which they were
        // printed.
        std::stable_sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.first < b.first; });
        std::string line;
        // Empty texts were filtered out above, so line is empty only before its first cell and the
        // separator falls strictly between cells.
        for (auto& c : cells) line += (line.empty() ? "" : " | ") + c.second;
        out.push_back(line);
    }
    return out;
}

// Compares whole lines, not parts of them: an additional cell, a missing cell or another status
// text makes the match fail.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A registry item with a title and a value.
void Item(QdRegistry& reg, std::initializer_list<RegistryIdType> ids, const std::string& title, TqlVariant value,
          AttributeIdEnum attribute = ATTR_cvxValue) {
    // The title and the value go onto the same node. Counters that the tests treat as the drive's
    // values pass ATTR_korValue; settings keep the default ATTR_cvxValue.
    FakeNode& n = reg.Add(Addr(ids));
    n.attrs[ATTR_Title] = title.c_str();
    n.attrs[attribute] = value;
}

// Everything a node needs to print without a window: a registry, the container over it and a job
// that draws into an image. The member order matters: the container is declared after the
// registry, view and module it is initialized with, and the job after the device context and image
// it draws on, so destruction runs from user to used.
struct Report {
    vkt::AppInit init;
    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    QdRegistry reg;
    CUAppQd uapp;
    QImage image{850, 1100, QImage::Format_RGB32};
    std::unique_ptr<CDC> dc;
    std::unique_ptr<PrintJob> job;

    Report(int type, int rev = 30) : reg(type, rev) {
        reg.online = false;  // the drive is offline until a test simulates it online
        // An EXPECT and not an ASSERT, because a fatal gtest assertion returns from the function
        // and cannot be used in a constructor.
        EXPECT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, module.get()), 1);
        // 3937 dots per metre are 100 dots per inch, which makes the 850 by 1100 image a page of
        // 8.5 by 11 inches.
        image.setDotsPerMeterX(3937);
        image.setDotsPerMeterY(3937);
        dc = std::make_unique<CDC>(nullptr, &image);
        job = std::make_unique<PrintJob>(dc.get());
    }
    // Runs before any member is destroyed, so the container shuts down while the registry, the
    // view and the module still exist.
    ~Report() { uapp.ShutDown(); }
    // Prints a single node and returns its lines. The extra arguments go to the node's constructor
    // after the module, as the index number 7 does for UAppQdIndex.
    template <typename Node, typename... A>
    std::vector<std::string> Print(DWORD options, A... extra) {
        // The node's Print takes only the job, so the options have to be set on the container,
        // which the node gets in its constructor.
        uapp.SetPrintOptions(options);
        // A fresh job for each call; otherwise the lines of an earlier print would be returned
        // again with the new ones.
        job = std::make_unique<PrintJob>(dc.get());
        Node node(&uapp, nullptr, module.get(), extra...);
        node.Print(job.get());
        return Lines(*job);
    }
};

TEST(QdReport, FaultSectionsOfflineAndOnline) {
    Report r(14);
    for (RegistryIdType id : {8660, 8381, 9033, 9264}) Item(r.reg, {20505, id}, "Enable " + std::to_string(id), "Enabled");
    Item(r.reg, {20635, 8960}, "Power Ups", 7, ATTR_korValue);
    Item(r.reg, {20635, 8339}, "Up Time", 12, ATTR_korValue);
    Item(r.reg, {20635, 8460}, "Total Time", 99, ATTR_korValue);
    // Faults 0, 5 and 31 with gaps between them. Their counts are 100, 105 and 131, so each value
    // in the table points back to one fault, and the row number is the offset from 0x9C00.
    for (int n : {0, 5, 31}) {
        r.reg.Set({20505, static_cast<RegistryIdType>(0x9C00 + n)}, ("F" + std::to_string(n)).c_str(), ATTR_cvxAbbrevName);
        r.reg.Set({20505, static_cast<RegistryIdType>(0x9C00 + n), 8354}, n + 100, ATTR_korValue);
    }
    // Log entries 0 and 9 only. Entry 9 holds 49, 59 and 69, and must be listed although entries 1
    // to 8 do not exist. The drag string on the fault code must not be printed in place of its
    // number.
    for (int n : {0, 9}) {
        const auto e = static_cast<RegistryIdType>(0xA400 + n);
        r.reg.Set({20500, e, 8336}, "drag", ATTR_DragString);
        r.reg.Set({20500, e, 8336}, 40 + n, ATTR_korValue);
        r.reg.Set({20500, e, 8338}, 50 + n, ATTR_korValue);
        r.reg.Set({20500, e, 8339}, 60 + n, ATTR_korValue);
    }
    // Print option bit 0 clear: nothing.
    EXPECT_TRUE(r.Print<UAppQdFaults>(0xFE).empty());

    // Offline: the settings; the counters are not the drive's now.
    std::vector<std::string> lines = r.Print<UAppQdFaults>(0x01);
    const std::vector<std::string> offline = {"Faults",
                                              "Enable 8660 | Enabled",
                                              "Enable 8381 | Enabled",
                                              "Enable 9033 | Enabled",
                                              "Enable 9264 | Enabled",
                                              "Power Ups | offline",
                                              "Up Time | offline",
                                              "Total Time | offline"};
    // Only the beginning of the output is compared. The min keeps the range inside a shorter
    // output, which then fails on its size instead of reading past the end.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::min(lines.size(), offline.size())), offline);
    EXPECT_FALSE(Has(lines, "FaultLog"));
    // Printing offline must not even try to read the drive.
    EXPECT_TRUE(r.reg.reads.empty());

    // Online: the counters read afresh (one refused and marked), every
    // fault the drive knows with its count, and the log.
    r.uapp.SimulateOnline(1);
    // One refused read in each of the three places values come from: a counter, a fault count and
    // a log cell. The registry still holds 12, 105 and 59 for them, so printing a held value
    // instead of n/a would be noticed.
    r.reg.failReads = {Addr({20635, 8339}), Addr({20505, 0x9C05, 8354}), Addr({20500, 0xA409, 8338})};
    lines = r.Print<UAppQdFaults>(0x01);
    for (const char* expected : {"Power Ups | 7", "Up Time | n/a", "Total Time | 99", "# | Fault Code | Fault Count",
                                 "0 | F0 | 100", "5 | F5 | n/a", "31 | F31 | 131", "FaultLog",
                                 "# | Fault Code | PowerUp Count | PowerUp Time", "0 | 40 | 50 | 60", "9 | 49 | n/a | 69"})
        EXPECT_TRUE(Has(lines, expected)) << expected;
    // Online the line "Faults" stands in the output twice, which Has could not tell from once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Faults"), 2);
    // The exact reads in their order: three counters, then one count per existing fault, then
    // three cells per existing log entry. Refused reads are in the list once each, so they are
    // neither repeated nor do they stop the reads after them. The enable settings are not read.
    const std::vector<Address> reads = {
        Addr({20635, 8960}),       Addr({20635, 8339}),       Addr({20635, 8460}),       Addr({20505, 0x9C00, 8354}),
        Addr({20505, 0x9C05, 8354}), Addr({20505, 0x9C1F, 8354}), Addr({20500, 0xA400, 8336}), Addr({20500, 0xA400, 8338}),
        Addr({20500, 0xA400, 8339}), Addr({20500, 0xA409, 8336}), Addr({20500, 0xA409, 8338}), Addr({20500, 0xA409, 8339})};
    EXPECT_EQ(r.reg.reads, reads);
}

TEST(QdReport, StatusSnapshotOnlyOnlineWithFreshValues) {
    struct Case {
        // The expected numbers of drive reads and of printed lines, the heading not counted. Both
        // types print five lines more than they read.
        int type;
        size_t reads, lines;
    } cases[] = {{14, 22, 27}, {10, 20, 25}};
    for (const Case& c : cases) {
        Report r(c.type);
        // Numbers the items from 1 as they are added, 28 per object, so a value is 28 times the
        // object's position plus the item's place in the id list. Item 9146 is sixth in the list
        // and object 20646 has three objects before it, which gives 3 * 28 + 6 = 90.
        int k = 0;
        // Every object gets every id, whatever the type, so the lines printed depend on what the
        // section chooses and not on what the registry lacks.
        for (RegistryIdType obj : {20647, 20645, 20658, 20646, 20654, 20650, 20487, 20635, 20514})
            for (RegistryIdType id : {9120, 8451, 8222, 8452, 8270, 9146, 9013, 9014, 8453, 8271, 9012, 8454, 8470, 8204,
                                      9036, 9037, 9035, 9156, 9073, 8456, 8457, 8658, 8458, 8521, 8436, 8460, 8960, 8339})
                Item(r.reg, {obj, id}, "T" + std::to_string(obj) + "." + std::to_string(id), ++k);
        EXPECT_TRUE(r.Print<UAppQdStatus>(0x01).empty());  // offline: no section at all
        r.uapp.SimulateOnline(1);
        r.reg.failReads = {Addr({20635, 8658})};
        const std::vector<std::string> lines = r.Print<UAppQdStatus>(0x01);
        EXPECT_EQ(r.reg.reads.size(), c.reads) << c.type;
        // Fatal, because the checks below index into lines.
        ASSERT_EQ(lines.size(), c.lines + 1) << c.type;
        EXPECT_EQ(lines[0], "Status");
        EXPECT_EQ(lines[1], "T20647.9120 | " + std::to_string(1 * 28 - 27));
        EXPECT_TRUE(Has(lines, "T20635.8658 | n/a"));  // the bus voltage the drive did not give
        // The registry holds this item for both types, but the snapshot lists it for type 10
        // alone.
        EXPECT_EQ(Has(lines, "T20646.9146 | " + std::to_string(3 * 28 + 6)), c.type == 10);
        EXPECT_TRUE(r.Print<UAppQdStatus>(0x04).empty());
    }
}

// The lines table counts the consecutive lines from 1; the functions
// table has the DeviceNet column on both DeviceNet models and always
// considers functions 0 to 31.
TEST(QdReport, InputAndOutputTables) {
    struct Case {
        int type;
        bool deviceNet;
    } cases[] = {{11, false}, {12, true}, {15, true}};
    for (const Case& c : cases) {
        Report r(c.type);
        for (RegistryIdType n : {1, 2, 3, 4, 6, 7, 8}) {
            r.reg.Set({20639, static_cast<RegistryIdType>(0x9900 + n), 8362}, 8, ATTR_AtomicDataType);
            // The value is the last digit of the id: 8362 gives 2, 8361 gives 1, and 8389 and 8359
            // both give 9. That is the row "2 | 1 | 9", with 9 again as the status once online.
            for (RegistryIdType m : {8362, 8361, 8389, 8359})
                r.reg.Set({20639, static_cast<RegistryIdType>(0x9900 + n), m}, static_cast<int>(m % 10));
        }
        for (RegistryIdType n : {0, 31}) {
            const auto f = static_cast<RegistryIdType>(0xA100 + n);
            r.reg.Set({20638, f}, ("Func" + std::to_string(n)).c_str(), ATTR_cvxUserName);
            // Item 9044, the mapped DeviceNet bit, is set for type 11 as well, so its column is
            // missing there because of the model and not for lack of a value.
            for (auto [m, v] : {std::pair<RegistryIdType, int>{9084, 4}, {9044, 2}, {8428, 7}, {9145, 6}, {8359, 9}})
                r.reg.Set({20638, f, m}, v);
        }
        r.reg.Set({20638, 0xA120}, "Func32", ATTR_cvxUserName);  // no such function: never listed
        std::vector<std::string> lines = r.Print<UappQdInput>(0x04);
        EXPECT_TRUE(Has(lines, "Input Line | ForceBit | ForceEnable | DebounceTime | Status"));
        EXPECT_TRUE(Has(lines, "Line1 | 2 | 1 | 9 | offline"));
        EXPECT_TRUE(Has(lines, "Line4 | 2 | 1 | 9 | offline"));
        EXPECT_FALSE(Has(lines, "Line6 | 2 | 1 | 9 | offline"));  // the gap at 5 ends the count
        if (c.deviceNet) {
            EXPECT_TRUE(Has(lines, "Input Function | Mapped Line | Mapped Dn Bit | Always Active | Active Off | Status"));
            EXPECT_TRUE(Has(lines, "Func0 | 4 | 2 | 7 | 6 | offline"));
        } else {
            EXPECT_TRUE(Has(lines, "Input Function | Mapped Line | Always Active | Active Off | Status"));
            EXPECT_TRUE(Has(lines, "Func0 | 4 | 7 | 6 | offline"));
        }
        // Functions 1 to 30 do not exist, yet 31 is listed: unlike the lines table, a gap does not
        // end this one.
        EXPECT_TRUE(Has(lines, c.deviceNet ? "Func31 | 4 | 2 | 7 | 6 | offline" : "Func31 | 4 | 7 | 6 | offline"));
        // Matches the start of the line, so Func32 would be found whatever its other cells hold.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Func32", 0) == 0; }),
                  0);
        r.uapp.SimulateOnline(1);
        lines = r.Print<UappQdInput>(0x04);
        // The last cell now shows the status value 9 where it said offline before.
        EXPECT_TRUE(Has(lines, "Line1 | 2 | 1 | 9 | 9"));
        EXPECT_TRUE(r.Print<UappQdInput>(0x01).empty());
        EXPECT_TRUE(r.Print<UAppQdOutput>(0x03).empty());
    }
}

TEST(QdReport, IndexControlWordAndTeachBitmaps) {
    Report r(14);
    Item(r.reg, {20487, 0x8007, 8194}, "Type", "Absolute");
    struct Case {
        // The third word adds up to 0x0790 and the fourth to 0x02A0. Both contain 0x0200 and
        // 0x0080 but give different repeat and chain texts, so those texts come from combinations
        // of bits. A heading without a second cell means that no choice applies.
        int control;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {"Registration Reference", "Index Count | Repeat For Count", "Chain Setup", "Registration Offset | Use Calculated Offset"}},
        {0x0005, {"Registration Reference | Torque Level 1", "Index Count | Repeat For Count", "Chain Setup",
                  "Registration Offset | Use Calculated Offset"}},
        {0x0210 | 0x0480 | 0x0100,
         {"Registration Reference", "Index Count | Repeat Forever", "Chain Setup | Compound into next Index",
          "Registration Offset | Use Specified Offset"}},
        {0x0200 | 0x00A0, {"Registration Reference", "Index Count | Repeat while Input Function Active",
                           "Chain Setup | Wait for \"Run Next Index\" input Function", "Registration Offset | Use Calculated Offset"}},
    };
    for (const Case& c : cases) {
        // The same item is overwritten for each case; 0x8007 is 0x8000 plus the index number 7
        // given to Print.
        r.reg.Set({20487, 0x8007, 9034}, c.control);
        const std::vector<std::string> lines = r.Print<UAppQdIndex>(0x08, 7);
        // Guards both the fixed positions and the end() - 4 below.
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[0], "Index 7");
        EXPECT_EQ(lines[1], "Number | 7");
        EXPECT_EQ(lines[2], "Type | Absolute");
        // Taken from the end, so the lines between the type and these four are left open.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), c.lines) << c.control;
    }
    EXPECT_TRUE(r.Print<UAppQdIndex>(0x01, 7).empty());

    r.reg.Set({20658, 9173}, 0x81);
    std::vector<std::string> lines = r.Print<UAppQdTeach>(0x01);
    ASSERT_EQ(lines.size(), 10u);  // the max bitmap cannot be read: left out
    EXPECT_EQ(lines[1], "Teach Min");
    EXPECT_EQ(lines[2], "Define Home | On");
    EXPECT_EQ(lines[3], "Set Analog In Position | Off");
    EXPECT_EQ(lines[9], "Set Position Limit | On");
}

TEST(QdReport, SetupByOperatingModeAndAlternateMode) {
    Report r(10);
    Item(r.reg, {20649, 9017}, "Axis Name", "Axis A");
    Item(r.reg, {20649, 8261}, "Scale", "2");
    Item(r.reg, {20649, 9096}, "Operating Mode", 31);
    for (int n = 0; n < 8; ++n) {
        Item(r.reg, {20646, static_cast<RegistryIdType>(0x9E00 + n), 9111}, "Preset Velocity", 100 + n);
        Item(r.reg, {20646, static_cast<RegistryIdType>(0x9E00 + n), 9108}, "Preset Accel", 200 + n);
    }
    std::vector<std::string> lines = r.Print<UAppQdSetupWyb>(0x01);
    EXPECT_EQ(lines[0], "Setup");
    EXPECT_TRUE(Has(lines, "Axis Name | Axis A"));
    EXPECT_TRUE(Has(lines, "Scale | 2"));
    // The title stands once alone as a heading and once with its value, and the whole-line match
    // keeps the two apart.
    EXPECT_TRUE(Has(lines, "Operating Mode"));
    EXPECT_TRUE(Has(lines, "Operating Mode | 31"));
    for (int n = 0; n < 8; ++n) {
        // The velocity line carries the preset's number, but the acceleration line does not; there
        // the distinct values 200 to 207 tell the presets apart.
        EXPECT_TRUE(Has(lines, "Preset Velocity #" + std::to_string(n) + " | " + std::to_string(100 + n))) << n;
        EXPECT_TRUE(Has(lines, "Preset Accel | " + std::to_string(200 + n))) << n;
    }
    // With operating mode 60 the heading alone remains: even the axis name and scale, still in the
    // registry, are no longer printed.
    r.reg.Set({20649, 9096}, 60);
    EXPECT_EQ(r.Print<UAppQdSetupWyb>(0x01), std::vector<std::string>{"Setup"});

    for (int mode : {0, 1}) {
        r.reg.Set({0x50A9, 0x2333}, mode);
        EXPECT_EQ(r.Print<UAppQdAltMode>(0x01), std::vector<std::string>{"Alternate Mode"}) << mode;
    }
    Item(r.reg, {0x50A9, 0x2333}, "Alternate Mode Default", 3);
    Item(r.reg, {0x50A7, 0x2374}, "Full Scale Velocity", 3000);
    Item(r.reg, {0x507E, 0x211B}, "Max Motor Speed", 5000);
    // The expected vector is in parentheses because the macro would otherwise split it at the
    // commas inside its braces.
    EXPECT_EQ(r.Print<UAppQdAltMode>(0x01), (std::vector<std::string>{"Alternate Mode", "Alternate Mode Default | 3",
                                                                      "Full Scale Velocity | 3000", "Max Motor Speed | 5000"}));
}

// The whole report: the options the dialog gives choose the sections, the
// footer names the drive, and a report with every box clear holds only the
// header the container prints.
TEST(QdReport, TheReportPrintedToPdf) {
    PrivateHome home("altmodel_report");
    Report r(15);
    Item(r.reg, {0x502E, 0x2048}, "MAC ID", 63);
    Item(r.reg, {20509, 9064}, "Jog Fast Velocity", 250);
    Item(r.reg, {20606, 8512}, "Motor Name", "Quiet Motor");
    r.uapp.SetFilename("/projects/axis b.qd");
    struct Case {
        std::vector<int> boxes;  // checked after Clear All
        // 0x29 is 0x01 + 0x08 + 0x20, one bit for each of the three boxes.
        DWORD options;
        std::vector<const char*> present, absent;
    } cases[] = {
        {{CPrintOptionsDlg::kSetup, CPrintOptionsDlg::kMotionObjects, CPrintOptionsDlg::kFieldbus}, 0x29,
         {"Quiet Motor", "Jog Fast Velocity", "MAC ID", "DeviceNet"}, {}},
        {{}, 0x00, {}, {"Quiet Motor", "Jog Fast Velocity", "MAC ID"}},
    };
    // Both cases use the same container, so the second also shows that the dialog replaces the
    // 0x29 left by the first with 0.
    for (const Case& c : cases) {
        const std::string pdf = home.dir + "/report.pdf";
        PdfPrintJob printed(pdf);
        PrintJob& job = *printed.job;
        // Has to be set up before Print, which opens the dialog modally and does not return until
        // the handler has clicked OK.
        OnModal([&c](QWidget* dlg) {
            // Clearing first gives each box a known state, so the single click that follows checks
            // it rather than clearing it.
            Click(dlg, CPrintOptionsDlg::kClearAll);
            for (int id : c.boxes) Click(dlg, id);
            Click(dlg, IDOK);
        });
        ASSERT_EQ(r.uapp.Print(&job), 1);
        EXPECT_EQ(r.uapp.GetPrintOptions(), c.options);
        // The PDF must be finished before pdftotext reads it.
        printed.Finish();
        const std::string text = PdfText(pdf);
        // Checked for both cases, since this text does not depend on the chosen sections.
        for (const char* expected : {"Filename", "/projects/axis b.qd", "Date/Time printed", "Vyx-IDN Drive"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        for (const char* expected : c.present) EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        for (const char* unexpected : c.absent) EXPECT_EQ(text.find(unexpected), std::string::npos) << unexpected;
    }
}

}  // namespace
