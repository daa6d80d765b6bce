// The report printing engine: line advance, page overflow, footers and the
// plain-text layout, measured on an image, and a whole report printed to
// PDF and read back with pdftotext.
#include "AppframeTest.h"
#include "appframe/NewPage.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "tests/appframe/PrintedText.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <gtest/gtest.h>

#include <cstdio>

using namespace aft;

namespace {

// A 8.5 x 11 inch page at 100 dots per inch: page width 850, bottom 1075.
class Page {
public:
    Page() : m_image(850, 1100, QImage::Format_RGB32) {
        // Qt needs the application object before any text is measured, and the tests measure text
        // through this device context.
        App();
        // 3937 dots per metre times 0.0254 is 100 dots per inch. It has to be set before a
        // PrintJob is made on the page, as the job takes its metrics from the device.
        m_image.setDotsPerMeterX(3937);
        m_image.setDotsPerMeterY(3937);
    }
    CDC* Dc() { return &m_dc; }

private:
    QImage m_image;
    // Declared after the image whose address it holds, so the image is built first and destroyed
    // last.
    CDC m_dc{nullptr, &m_image};
};

// The pointers belong to the job and are good only while it keeps its objects. Footer lines and
// page numbers are texts too, so they turn up here once a page has ended.
std::vector<const Text*> Texts(const PrintJob& job) {
    std::vector<const Text*> out;
    for (const auto& o : job.Objects())
        if (auto* t = dynamic_cast<const Text*>(o.get())) out.push_back(t);
    return out;
}

// Lays out a plain text and returns the texts of the job.
std::vector<const Text*> LayOut(PrintJob& job, std::string text) {
    // ConvertTextToObjects empties the string it is given, so this works on the by-value copy and
    // spares the caller's text.
    job.ConvertTextToObjects(text);
    return Texts(job);
}

// Each ended page leaves one NewPage object among the job's objects, so this counts page breaks
// and not pages.
int Markers(const PrintJob& job) {
    int n = 0;
    for (const auto& o : job.Objects()) n += dynamic_cast<const NewPage*>(o.get()) ? 1 : 0;
    return n;
}

TEST(PrintJob, PageMetricsComeFromTheDevice) {
    Page page;
    PrintJob job(page.Dc());
    EXPECT_EQ(job.GetMaxX(), 850);
    EXPECT_EQ(job.GetMaxY(), 1075);
    // One unit of this mode is a hundredth of an inch, which at 100 dots per inch is one dot; that
    // is why the numbers here match the image's size. The bottom, 1075, is 25 short of its 1100
    // rows.
    EXPECT_EQ(page.Dc()->GetMapMode(), MM_LOENGLISH);
    EXPECT_EQ(job.GetDefaultFont().lfHeight, 14);
    EXPECT_STREQ(job.GetDefaultFont().lfFaceName, "Arial");
}

TEST(PrintJob, EmptyLineOnlyAdvances) {
    Page page;
    PrintJob job(page.Dc());
    // With no text the position still moves down by the default font's height of 14, but no object
    // is made, and so no page is counted.
    job.AddLineAtCP(nullptr, -1, nullptr);
    EXPECT_EQ(job.GetY(), 14);
    EXPECT_TRUE(job.Objects().empty());
    EXPECT_EQ(job.GetNumPages(), 0);
}

TEST(PrintJob, TheLineThatPassesTheBottomMarginEndsThePage) {
    Page page;
    PrintJob job(page.Dc());
    job.SetFooter("Axis 1 settings");
    // 1036 + 14 = 1050, which is 25 above the bottom of 1075. The comparison is strict, so
    // reaching 1050 does not break the page yet.
    job.MoveTo(0, 1036);
    job.AddLineAtCP("last on page", -1, nullptr);  // y 1050: exactly at the margin, stays
    EXPECT_EQ(job.GetY(), 1050);
    EXPECT_EQ(Markers(job), 0);
    job.AddLineAtCP("over", -1, nullptr);  // y 1064 > 1050: break after it
    // After the break, writing starts again 25 below the top, at the left edge.
    EXPECT_EQ(job.GetY(), 25);
    EXPECT_EQ(job.GetX(), 0);
    ASSERT_EQ(Markers(job), 1);
    const auto texts = Texts(job);
    // The two lines, then the footer and the page number that the break added.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1]->GetText(), "over");
    // A text stands where its line began, before the advance, so the line that passes the margin
    // still belongs to the old page.
    EXPECT_EQ(texts[1]->GetY(), 1050);
    EXPECT_EQ(texts[2]->GetText(), "Axis 1 settings");
    EXPECT_EQ(texts[2]->GetY(), 1075);
    EXPECT_EQ(texts[3]->GetText(), "Page 1");  // pages count from 1
    EXPECT_EQ(job.GetNumPages(), 1);
}

TEST(PrintJob, NoPageIsEndedWithNothingOnIt) {
    Page page;
    PrintJob job(page.Dc());
    job.CreateNewPage();
    EXPECT_EQ(job.GetNumPages(), 0);
    EXPECT_TRUE(job.Objects().empty());
    job.AddLineAtCP("one", 0, nullptr);
    EXPECT_EQ(job.GetNumPages(), 1);  // the page being filled counts
    job.CreateNewPage();
    // Nothing was added since the last break, so this call makes neither a page nor a marker.
    job.CreateNewPage();
    EXPECT_EQ(job.GetNumPages(), 1);
    EXPECT_EQ(Markers(job), 1);
}

TEST(PrintJob, LongLinesAreCutAtASpace) {
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    };
    const std::string seventy = std::string(30, 'a') + " " + std::string(39, 'b');  // 70, one space at 30
    const std::string spaced = std::string(62, 'c') + " tail";
    // With no space to cut at, the word itself is split: the leading tab and 59 letters make 60
    // characters, and 75 - 59 = 16 are left. The 62 letters of the line above stay whole, because
    // a space follows them.
    const std::string solid(75, 'd');
    const Case cases[] = {
        {"\tshort line\n", {"short line"}},
        {"\t" + seventy + "\n", {std::string(30, 'a'), std::string(39, 'b')}},
        {"\t" + spaced + "\n", {std::string(62, 'c'), "tail"}},
        {"\t" + solid + "\n", {std::string(59, 'd'), std::string(16, 'd')}},
    };
    for (const Case& c : cases) {
        Page page;
        PrintJob job(page.Dc());
        std::string text = c.line;
        job.ConvertTextToObjects(text);
        EXPECT_TRUE(text.empty());
        std::vector<std::string> got;
        // Texts at GetMaxY are the footer's and are no pieces of the line.
        for (const Text* t : Texts(job))
            if (t->GetY() != job.GetMaxY()) got.push_back(t->GetText());
        // Pieces keep a leading space where the cut was.
        for (auto& g : got)
            if (!g.empty() && g[0] == ' ') g.erase(0, 1);
        EXPECT_EQ(got, c.pieces) << c.line;
    }
}

TEST(PrintJob, TabsMoveToTheNextColumnAndEachSegmentStartsALine) {
    Page page;
    PrintJob job(page.Dc());
    const auto texts = LayOut(job, "\tfirst\tsecond\n");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), "first");
    EXPECT_EQ(texts[0]->GetX(), 25);
    EXPECT_EQ(texts[1]->GetText(), "second");
    // Measured on the same device context, so the expected column holds with whatever font the
    // machine has.
    const int width = page.Dc()->GetTextExtent("first").cx;
    // Columns are 25 apart, and the next one is always strictly to the right: a width of 30 ends
    // at 55, 55 / 25 + 1 = 3, giving 75. A segment ending exactly at 50 also moves on to 75.
    EXPECT_EQ(texts[1]->GetX(), ((25 + width) / 25 + 1) * 25);
    EXPECT_EQ(texts[1]->GetY(), texts[0]->GetY() + 14);
}

TEST(PrintJob, HeadingsAndIoLinesAreBold) {
    Page page;
    PrintJob job(page.Dc());
    // "Inputs" has no leading tab and becomes a heading, "Latch 1" is laid out as an I/O line, and
    // "plain" gets no font of its own.
    const auto texts = LayOut(job, "Inputs\n\tLatch 1\n\tplain\n");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0]->GetText(), "Inputs");
    ASSERT_NE(texts[0]->GetFont(), nullptr);
    EXPECT_EQ(texts[0]->GetFont()->lfWeight, 700);
    EXPECT_EQ(texts[0]->GetY(), 14);  // an empty line before a heading
    ASSERT_NE(texts[1]->GetFont(), nullptr);
    EXPECT_EQ(texts[1]->GetFont()->lfHeight, 15);
    EXPECT_EQ(texts[2]->GetFont(), nullptr);
    EXPECT_EQ(texts[2]->GetY(), texts[1]->GetY() + 15 + 14);  // an empty line after an I/O line
}

TEST(PrintJob, LinesOfManyLeadingTabsStillWrapAndEnd) {
    // The counts lie below, around and far above the 60 characters at which lines are cut. The
    // tabs alone can fill a piece, and the layout must still move on and come to an end.
    for (size_t tabs : {1u, 20u, 59u, 60u, 61u, 150u}) {
        Page page;
        PrintJob job(page.Dc());
        std::string all;
        // The pieces are joined with nothing between them, so a word that was split over two of
        // them is still found whole.
        for (const Text* t : LayOut(job, std::string(tabs, '\t') + std::string(40, 'w') + " " + std::string(40, 'v') + "\n"))
            all += t->GetText();
        EXPECT_NE(all.find(std::string(40, 'w')), std::string::npos) << tabs;
        EXPECT_NE(all.find(std::string(40, 'v')), std::string::npos) << tabs;
    }
}

// pdftotext ends each page with a form feed, so "a\fb\f" gives two pages. Text after the last form
// feed is dropped, and text without one gives no pages.
std::vector<std::string> SplitPages(const std::string& text) {
    std::vector<std::string> pages;
    size_t start = 0, ff;
    while ((ff = text.find('\f', start)) != std::string::npos) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    return pages;
}

TEST(PrintJob, AReportPrintsToPdfWithNumberedFootersAndNoEmptyPage) {
    App();
    TempHome home;
    const std::string pdf = home.File("report.pdf");
    PdfPrintJob printed(pdf);
    PrintJob& job = *printed.job;
    job.SetFooter("Kor3 Axis 1");
    job.AddSectionHeader("Drive Settings", nullptr, 1);
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "\tParameter " + std::to_string(i) + "\tvalue " + std::to_string(i * 7) + "\n";
    // Longer than 60 characters, so it is cut at a space; its beginning and its end are looked for
    // separately below.
    text += "\t" + std::string(40, 'x') + " wrapped onto a second printed line after sixty characters\n";
    job.ConvertTextToObjects(text);
    const int pages = job.GetNumPages();
    ASSERT_GE(pages, 2);
    printed.Finish();

    const std::vector<std::string> read = SplitPages(PdfText(pdf));
    if (std::getenv("KEEP_PDF")) std::fprintf(stderr, "%s", PdfText(pdf).c_str());
    // Stops the test here on a mismatch, since the loop below indexes the pages read by the job's
    // own count.
    ASSERT_EQ(static_cast<int>(read.size()), pages);
    for (int p = 0; p < pages; ++p) {
        EXPECT_NE(read[p].find("Page " + std::to_string(p + 1)), std::string::npos) << p;
        EXPECT_NE(read[p].find("Kor3 Axis 1"), std::string::npos) << p;
        // Each of the 120 rows has a "value", so a page without one was begun with no row on it.
        EXPECT_NE(read[p].find("value"), std::string::npos) << "page " << p + 1 << " holds only its footer";
    }
    EXPECT_NE(read[0].find("Drive Settings"), std::string::npos);
    // The line end keeps "Parameter 10" from matching, and shows that the value after the tab was
    // put on a line of its own.
    EXPECT_NE(read[0].find("Parameter 1\n"), std::string::npos);
    const std::string& last = read.back();
    EXPECT_NE(last.find("value 840"), std::string::npos);
    EXPECT_NE(last.find(std::string(40, 'x') + " wrapped onto"), std::string::npos);
    EXPECT_NE(last.find("sixty characters"), std::string::npos);
}

}  // namespace
