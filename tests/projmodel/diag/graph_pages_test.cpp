// The family graph pages over a registry that plays the device: the graph
// node's page by registry type, what each channel source means (the raw
// word, the scaled value, the threshold the device gets), the trigger-bit
// selector, the log's bit columns, the option module's big-endian words and
// preset variables, and the graph window's owner and printing.
#include "../UAppFixture.h"
#include "platform/gui/msgbox.h"
#include "projmodel/diag/GraphWindow.h"
#include "projmodel/diag/UApp3Graph.h"
#include "projmodel/diag/UApp3GraphVyxP.h"
#include "projmodel/diag/vmGraph.h"
#include "projmodel/diag/vmGraphVyxP.h"
#include "projmodel/diag/vmGraphXol4.h"
#include "tests/appframe/PdfText.h"
#include "tests/projmodel/diag/GraphLog.h"
#include "tests/projmodel/diag/GraphRegistry.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

using namespace uapptest;
using namespace graphtest;


size_t Columns(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1; }

class GraphPages : public ::testing::Test {
protected:
    void SetUp() override {
        GraphHomeDir();
        reg.interfaceRev = 20;  // the root makes no graph node of its own
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        reg.Set(vmGraphBase::SamplePeriod, TqlVariant(1L));
        reg.Set(vmGraphBase::TriggerLocation, TqlVariant(800L));  // channel 1, offset 100
        reg.Set(vmGraphBase::TriggerMask, TqlVariant(-1L));
        reg.Set(vmGraphBase::TriggerThresholdUserUnit, TqlVariant(0.0));
        reg.Set(vmGraph::cvxBufferSize, TqlVariant(64L));
        for (int ch = 0; ch < 4; ++ch) reg.Set(static_cast<RegistryIdType>(vmGraphBase::Channel1 + ch), TqlVariant(0L));
    }
    void TearDown() override {
        delete node;
        uapp.ShutDown();
    }
    // A graph node of the registry type given, and its page.
    template <typename Node = UApp3Graph>
    vmGraph* Page(int type) {
        delete node;
        reg.registryType = type;
        node = new Node(&uapp, &pv.view, pv.module.get());
        return dynamic_cast<vmGraph*>(node->GetViewManager());
    }
    void Sources(vmGraph* page, std::initializer_list<long> sources) {
        long ch = 0;
        for (long s : sources) reg.Set(static_cast<RegistryIdType>(vmGraphBase::Channel1 + ch++), TqlVariant(s));
        page->_DecodeGraphTriggerLocation();
        page->_RefreshAll();
    }
    long Item(RegistryIdType item) { return static_cast<long>(reg.items[{item, ATTR_cvxValue}]); }
    int Set(vmGraph* page, UINT control, TqlVariant v) { return page->SetAttribute(control, ATTR_cvxValue, v); }
    long Get(vmGraph* page, UINT control) {
        TqlVariant v;
        page->GetAttribute(control, ATTR_cvxValue, v);
        return static_cast<long>(v);
    }

    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    GraphRegistry reg;
    TestContainer uapp;
    UApp3GraphBase* node = nullptr;
};

TEST_F(GraphPages, EachNodeTakesThePageOfItsRegistryType) {
    struct Case {
        int type;
        bool vyx;
        const char* page;  // null: none
    } cases[] = {{1, false, "vmGraph"}, {9, false, "vmGraph"}, {16, false, "vmGraph"}, {7, false, "vmGraphXol4"},
                 {21, false, "vmGraphXol4"}, {22, false, "vmGraphXol4"}, {10, false, nullptr}, {15, false, nullptr},
                 {18, false, nullptr}, {19, false, nullptr}, {23, false, nullptr}, {0, false, nullptr},
                 {16, true, "vmGraphVyxP"}, {17, true, "vmGraphVyxP"}, {20, true, "vmGraphVyxP"}, {1, true, nullptr},
                 {7, true, nullptr}};
    for (const Case& c : cases) {
        if (c.vyx) Page<UApp3GraphVyxP>(c.type);
        else Page(c.type);
        BaseViewManager* page = node->GetViewManager();
        EXPECT_EQ(node->GetNodeID(), UAppNodeBase::idGraph);
        if (!c.page) {
            EXPECT_EQ(page, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(page, nullptr) << c.type;
        const std::string name = c.page;
        EXPECT_EQ(dynamic_cast<vmGraphXol4*>(page) != nullptr, name == "vmGraphXol4") << c.type;
        EXPECT_EQ(dynamic_cast<vmGraphVyxP*>(page) != nullptr, name == "vmGraphVyxP") << c.type;
        EXPECT_EQ(page->GetuiDialog(), 4209u);
    }
}

TEST_F(GraphPages, SourcesReadScaleAndConvertTheirThresholds) {
    vmGraph* page = Page(REG_KOR3);
    ASSERT_NE(page, nullptr);
    page->SetPeakCurrent(10.0);
    struct Case {
        long source;
        DWORD word;
        long value;
        double scaled;
        double threshold;
        long device;
        const char* units;
        UINT mask;
    } cases[] = {
        {3, 0xFFFF0000u, -1, -400.0 / 32768, 50, 40L * 65536, "%cont", 0xFFFFFFFFu},
        {0, 0x40000000u, 0x40000000, 6553.6, 100, 163840, "rpm", 0xFFFFFFFFu},
        {4, 750000u, 750000, 1.0, 2, 150, "revs", 0xFFFFFFFFu},
        {11, 2097152u, 2097152, 1.0, 10, 2097152, "volts", 0xFFFFFFFFu},
        // Shunt power is kept in tenths: the user value is the raw value.
        {20, 0x00FA0000u, 250, 25.0, 12, 12L * 65536, "%cont", 0xFFFFFFFFu},
        {8, 7u, 7, 7.0, 5, 0, "no trigger", 0xFFFFFFFFu},
        {24, 0x80010000u, 0x8001, 0x8001, 3, 3L * 65536, "Angle", 0xFFFFFFFFu},
        {34, 0x1234ABCDu, 0xABCD, 0xCD, 0, 1, "Binary", 1u},
        {99, 0x00000005u, 5, 5.0, 7.9, 7, "-", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        reg.Set(vmGraphBase::TriggerThresholdUserUnit, TqlVariant(c.threshold));
        Sources(page, {c.source, 8, 8, 8});
        long value = 0;
        page->_ExtractRawValue(0, c.word, value);
        EXPECT_EQ(value, c.value) << c.source;
        double scaled = 0;
        page->_ScaleValue(0, static_cast<WORD>(c.source), value, scaled);
        EXPECT_NEAR(scaled, c.scaled, 1e-9) << c.source;
        EXPECT_EQ(Item(vmGraphBase::TriggerThreshold), c.device) << c.source;
        EXPECT_EQ(page->TriggerUnits(), c.units) << c.source;
        EXPECT_EQ(static_cast<UINT>(Item(vmGraphBase::TriggerMask)), c.mask) << c.source;
    }
}

TEST_F(GraphPages, AmpsWithoutThePeakCurrentLeaveTheThresholdAndWarnOnce) {
    vmGraph* page = Page(REG_KOR3);
    reg.Set(vmGraphBase::TriggerThresholdUserUnit, TqlVariant(20.0));
    Sources(page, {2, 8, 8, 8});
    const long before = Item(vmGraphBase::TriggerThreshold);
    const size_t shown = boxes.Shown().size();
    Sources(page, {5, 8, 8, 8});
    EXPECT_EQ(Item(vmGraphBase::TriggerThreshold), before);
    EXPECT_EQ(boxes.Shown().size(), shown + 1);
    page->_UpdateTriggerThreshold();
    EXPECT_EQ(boxes.Shown().size(), shown + 1) << "told once";
    // The samples of an amps channel are 0, never a division by zero.
    double scaled = 1;
    page->_ScaleValue(0, 5, 1000, scaled);
    EXPECT_EQ(scaled, 0.0);
    page->SetPeakCurrent(10.0);
    page->_UpdateTriggerThreshold();
    const double multiplier = 10.0 * 1.41421 * 1.333;
    EXPECT_EQ(Item(vmGraphBase::TriggerThreshold), static_cast<long>(20.0 * 327.68 / multiplier) * 65536);
}

TEST_F(GraphPages, EveryTriggerBitCanBeChosenAndReadBack) {
    struct Case {
        int type;
        long source;
        long item;
        long mask;       // the trigger bit mask
        long device;     // the threshold and TriggerMask the device gets
        size_t entries;  // the list's length
    } cases[] = {{REG_KOR3, 7, 3, 4, 4L * 65536, 5},   {REG_KOR3, 7, 5, 16, 16L * 65536, 5},
                 {REG_KOR3, 9, 3, 4, 4L * 65536, 3},   {REG_KOR3, 34, 8, 128, 128, 8},
                 {REG_KOR3, 35, 4, 8, 8, 4},           {16, 34, 4, 8, 8, 16},
                 {16, 34, 16, 0x8000, 0x8000, 16},     {16, 35, 8, 128, 128, 8},
                 {7, 7, 7, 64, 64, 7},                 {7, 34, 6, 32, 32, 6}};
    for (const Case& c : cases) {
        vmGraph* page = c.type == 16 ? Page<UApp3GraphVyxP>(c.type) : Page(c.type);
        ASSERT_NE(page, nullptr);
        Sources(page, {c.source, 8, 8, 8});
        EXPECT_EQ(page->TriggerBitList(static_cast<WORD>(c.source)).size(), c.entries);
        EXPECT_EQ(page->ChannelBitCount(0), static_cast<int>(c.entries));
        EXPECT_EQ(Set(page, vmGraph::kTriggerBits, TqlVariant(c.item)), 1);
        EXPECT_EQ(page->TriggerBitMask(), c.mask) << c.type << " " << c.source;
        EXPECT_EQ(Item(vmGraphBase::TriggerThreshold), c.device) << c.type << " " << c.source;
        EXPECT_EQ(Item(vmGraphBase::TriggerMask), c.device) << c.type << " " << c.source;
        // The choice survives the next refresh and reads back as the item chosen.
        page->_RefreshAll();
        EXPECT_EQ(Get(page, vmGraph::kTriggerBits), c.item) << c.type << " " << c.source;
        EXPECT_EQ(Item(vmGraphBase::TriggerMask), c.device) << c.type << " " << c.source;
        // An item below 1 picks nothing.
        for (long bad : {0L, -3L}) {
            EXPECT_EQ(Set(page, vmGraph::kTriggerBits, TqlVariant(bad)), 1);
            EXPECT_EQ(page->TriggerBitMask(), c.mask);
        }
    }
}

TEST_F(GraphPages, LogBitColumnsMatchTheirTitles) {
    struct Case {
        int type;
        long source;
        size_t bits;
    } cases[] = {{REG_KOR3, 7, 5}, {REG_KOR3, 9, 3}, {REG_KOR3, 34, 8}, {REG_KOR3, 35, 4},
                 {16, 34, 16},     {16, 35, 8},     {7, 7, 7},         {7, 34, 6}};
    for (const Case& c : cases) {
        vmGraph* page = c.type == 16 ? Page<UApp3GraphVyxP>(c.type) : Page(c.type);
        Sources(page, {0, c.source, 0, 0});
        page->OnButtonPlot();
        const std::vector<std::string> lines = Lines(ReadFile(page->GetLogFileName()));
        ASSERT_EQ(lines.size(), 10u + 512u) << c.type << " " << c.source;
        EXPECT_EQ(Columns(lines[8]), 10 + c.bits) << lines[8];
        EXPECT_EQ(Columns(lines[10]), Columns(lines[8])) << lines[10];
        EXPECT_EQ(Columns(lines[521]), Columns(lines[8]));
        ::unlink(page->GetLogFileName().c_str());
    }
}

TEST_F(GraphPages, OptionModuleReadsWholeBigEndianWordsOfItsPresetVariables) {
    vmGraph* page = Page(7);
    ASSERT_NE(dynamic_cast<vmGraphXol4*>(page), nullptr);
    // The address variables of the four channels, and what they point to.
    FakeVariables& vars = reg.graphVariables;
    for (int ch = 0; ch < 4; ++ch)
        vars.vars[10 + ch] = {{vmGraphBase::kGraphObject, static_cast<RegistryIdType>(8921 + ch), 0, 0, 0}, "", "", 0, 20, {}};
    vars.vars[20] = {{0x5006, 0x2000, 0, 0, 0}, "CurrentDemand", "%", 2, 0, {}};
    reg.Set(vmGraphBase::TriggerThresholdUserUnit, TqlVariant(12.7));
    Sources(page, {13, 3, 13, 13});
    EXPECT_EQ(vars.assigned, std::make_pair(11, std::string("CurrentDemand")));
    std::string name;
    EXPECT_TRUE(page->_GetChannelName(1, name));
    EXPECT_EQ(name, "CurrentDemand");
    EXPECT_EQ(page->ChannelDecimals(1), 2);
    // Trigger on channel 2: no scaling of the threshold.
    EXPECT_EQ(Set(page, vmGraph::kTriggerChannel1 + 1, TqlVariant(1L)), 1);
    EXPECT_EQ(Item(vmGraphBase::TriggerThreshold), 12);
    EXPECT_EQ(page->TriggerUnits(), "%");

    reg.bigEndian = true;
    reg.wordAt = [](int word) { return word % 4 == 1 ? 0x01020304u : static_cast<uint32_t>(word); };
    page->OnButtonPlot();
    EXPECT_EQ(page->RawBuffer()[1], 0x01020304u);
    EXPECT_NEAR(page->ScaledBuffer()[1], 169090.6, 1e-6);
    EXPECT_EQ(page->RawBuffer()[8], 8u);
    ::unlink(page->GetLogFileName().c_str());
}

TEST_F(GraphPages, NodeOwnsItsGraphWindowAndPrintsItsChart) {
    vmGraph* page = Page(REG_KOR3);
    Sources(page, {0, 1, 8, 8});
    // Without a window there is nothing to print.
    size_t shown = boxes.Shown().size();
    page->OnPrint();
    ASSERT_EQ(boxes.Shown().size(), shown + 1);
    // The box says so and nothing more: it has no solution to offer.
    EXPECT_EQ(boxes.Shown().back().text, "The plot is not available for printing");

    page->OnButtonPlot();
    ASSERT_NE(node->GetGraphWindow(), nullptr);
    const std::string pdf = GraphHomeDir() + "/graph.pdf";
    GraphWindow::SetPrinterAnswerer([pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        return true;
    });
    // The window as a user sees it: wide, tall, and as small as it first
    // opens (where the chart shortens its own labels). The whole chart is on
    // the sheet (A4 across, 842 x 595 points), its texts at the size of its
    // lines: the subtitle, the axes and their titles, the time axis at the
    // bottom and the legend at the right too.
    const struct {
        int width, height;
        bool labelsWhole;
    } windows[] = {{900, 520, true}, {500, 650, true}, {250, 300, false}};
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + " x " + std::to_string(w.height));
        node->GetGraphWindow()->resize(w.width, w.height);
        node->GetGraphWindow()->show();
        QCoreApplication::processEvents();
        ::unlink(pdf.c_str());
        shown = boxes.Shown().size();
        page->OnPrint();
        EXPECT_EQ(boxes.Shown().size(), shown);
        std::ifstream in(pdf, std::ios::binary);
        std::string head(5, '\0');
        in.read(head.data(), 5);
        EXPECT_EQ(head, "%PDF-");
        const std::vector<PdfWord> words = PdfWords(pdf);
        std::string printed;
        for (const PdfWord& word : words) {
            printed += word.text + " ";
            EXPECT_EQ(word.page, 1) << word.text;
            EXPECT_LT(word.yMax - word.yMin, 40.0) << word.text << ": a text the size of the chart's own";
            EXPECT_GE(word.xMin, 0.0) << word.text;
            EXPECT_GE(word.yMin, 0.0) << word.text;
            EXPECT_LE(word.xMax, 842.0) << word.text;
            EXPECT_LE(word.yMax, 595.0) << word.text;
        }
        for (const char* text : {"Shift-Mouse to zoom", "Seconds", "rpm", "Command Velocity"})
            if (w.labelsWhole || std::string(text) == "Seconds")
                EXPECT_NE(FoldSpaces(PdfText(pdf)).find(text), std::string::npos) << text << " in: " << printed;
    }
    // A printer that cannot be opened is reported, not taken for printed.
    GraphWindow::SetPrinterAnswerer([](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName("/nonexistent-folder/graph.pdf");
        return true;
    });
    EXPECT_FALSE(node->GetGraphWindow()->PrintChart());
    EXPECT_EQ(boxes.Shown().size(), shown + 1);
    GraphWindow::SetPrinterAnswerer({});

    // Closing the window unhooks it; destroying the node closes an open one.
    node->GetGraphWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(node->GetGraphWindow(), nullptr);
    page->OnButtonPlot();
    QPointer<GraphWindow> window = node->GetGraphWindow();
    ASSERT_FALSE(window.isNull());
    delete node;
    node = nullptr;
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    ::unlink(pdf.c_str());
}

}  // namespace
