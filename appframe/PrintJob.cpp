/*
 * Lays report text out into a flat list of print objects and later draws that list one page at a
 * time. Text enters through AddLine, AddLineAtCP or ConvertTextToObjects, gets its final position
 * from _PlaceOnLine and lands in m_objects; CreateNewPage closes a page with its footers and a
 * NewPage marker. m_y is the current line, and m_lineTexts and m_lineHeight describe what stands
 * on it. PrepareDC has to come before the layout, because it selects the job's font, in which
 * texts without a font of their own are measured.
 */
#include "appframe/PrintJob.h"

#include "appframe/NewPage.h"
#include "appframe/Text.h"
#include "trace/MessageBoxes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CALDX_IMPLEMENT_DYNAMIC(PrintJob, CObject)

namespace {
constexpr int kLineHeight = 14;
// Serves as top margin, side inset of the footers, room kept above them and distance between tab
// stops, so a change moves them together.
constexpr int kMargin = 25;
// Not a maximum: the search for a space starts here, so a line whose next space is at 75 gives a
// piece of 75 characters.
constexpr size_t kWrapAt = 60;
constexpr size_t kMinCut = 20;
// The least room between two texts of one line.
constexpr int kTextGap = 6;

const char* const kCompanyInfo[5] = {
    "Coldmere Motion Systems",
    "Technical Support",
    "Phone: +1 555 0100",
    "Fax: +1 555 0101",
    "support@coldmere.example",
};
}  // namespace

PrintJob::PrintJob(CDC* pDC) : m_pDC(pDC) {
    m_defaultFont.lfHeight = kLineHeight;
    std::strncpy(m_defaultFont.lfFaceName, "Arial", sizeof m_defaultFont.lfFaceName - 1);
    if (pDC) {
        pDC->SetMapMode(m_nMapMode);
        const int dpiX = pDC->GetDeviceCaps(LOGPIXELSX);
        const int dpiY = pDC->GetDeviceCaps(LOGPIXELSY);
        m_nPageWidth = dpiX > 0 ? pDC->GetDeviceCaps(HORZRES) * 100 / dpiX : 0;
        // 3300 pixels at 300 dpi give 1100, less the margin 1075. This is the y of the footers;
        // body text stops above it.
        m_nPageBottom = dpiY > 0 ? pDC->GetDeviceCaps(VERTRES) * 100 / dpiY - kMargin : 0;
    }
    m_jobFont.CreateFontIndirect(&m_defaultFont);
}

PrintJob::~PrintJob() = default;

void PrintJob::PrepareDC(CDC* pDC, CPrintInfo*) {
    m_pDC = pDC;
    if (!pDC) return;
    m_pPrevFont = pDC->SelectObject(m_jobFont.IsCreated() ? &m_jobFont : nullptr);
    pDC->SetMapMode(m_nMapMode);
}

void PrintJob::Print(CDC* pDC, int page) {
    if (!pDC) return;
    pDC->SetTextAlign(TA_TOP | TA_LEFT);
    pDC->SetMapMode(m_nMapMode);
    int counter = 0;
    for (const auto& o : m_objects) {
        // Tested before the count goes up, so a marker belongs to the page it ends: with two texts
        // and a marker between them, page 0 draws the first and page 1 the second.
        if (counter == page) o->Render(pDC);
        if (dynamic_cast<const NewPage*>(o.get())) ++counter;
    }
}

int PrintJob::GetNumPages() const {
    int pages = 0;
    for (const auto& o : m_objects)
        if (dynamic_cast<const NewPage*>(o.get())) ++pages;
    return pages + (m_nOnPage > 0 ? 1 : 0);
}

void PrintJob::Add(PrintObject* object) {
    if (!object) return;
    m_objects.emplace_back(object);
    if (!dynamic_cast<const NewPage*>(object)) ++m_nOnPage;
}

void PrintJob::SetFooter(UINT id) { m_strFooter = LoadMessageString(id); }

int PrintJob::_TextWidth(const std::string& text, const LOGFONT* font) const {
    if (!m_pDC || text.empty()) return 0;
    CFont created;
    CFont* previous = nullptr;
    const bool own = font && created.CreateFontIndirect(font);
    if (own) previous = m_pDC->SelectObject(&created);
    const int width = m_pDC->GetTextExtent(text).cx;
    // The old font goes back before created is destroyed at the end of the scope, or the DC would
    // keep a deleted font.
    if (own) m_pDC->SelectObject(previous);
    return width;
}

int PrintJob::_LineAdvance(const LOGFONT* font) const {
    if (!font) return m_defaultFont.lfHeight;
    // A text of the body's size keeps the body's line; a taller one (a
    // section heading) takes the whole height of its font, descenders
    // included, so that it never reaches into the line below.
    if (font->lfHeight <= m_defaultFont.lfHeight + 1 || !m_pDC) return font->lfHeight;
    CFont created;
    if (!created.CreateFontIndirect(font)) return font->lfHeight;
    CFont* previous = m_pDC->SelectObject(&created);
    const int height = m_pDC->GetTextExtent("Ag").cy;
    m_pDC->SelectObject(previous);
    return std::max(font->lfHeight, height);
}

// Corrects x in place and returns the y to draw at. A text away from the current line, as the
// footers normally are, keeps its position and is not recorded.
int PrintJob::_PlaceOnLine(const std::string& text, int& x, int y, const LOGFONT* font) {
    if (y != m_y || text.empty()) return y;
    if (m_lineY != m_y) {
        m_lineY = m_y;
        m_lineTexts.clear();
    }
    const int width = _TextWidth(text, font);
    // A text that would start at or before one already on the line begins
    // a new row (a title whose value was empty); one that starts within
    // the text before it (a long title reaching into its value's column)
    // moves right past it, on the same line while the page is wide enough.
    int at = x;
    bool nextLine = false;
    // Goes round again after a move, because passing one text can land on another; at only grows,
    // so this ends. Beside a text from 50 to 200, one asked for at 150 moves to 206, while one
    // asked for at 50 goes to the next row.
    for (bool moved = true; moved && !nextLine;) {
        moved = false;
        for (const auto& [from, to] : m_lineTexts) {
            if (!(at < to + kTextGap && from < at + width + kTextGap)) continue;
            if (at <= from) {
                nextLine = true;
                break;
            }
            at = to + kTextGap;
            moved = true;
        }
    }
    // Only a moved text is held to the right edge; one that stays at its own x may run past it.
    if (!nextLine && at != x && m_nPageWidth > 0 && at + width > m_nPageWidth - kMargin) nextLine = true;
    if (nextLine) {
        m_y += m_lineHeight > 0 ? m_lineHeight : _LineAdvance(nullptr);
        if (m_y > m_nPageBottom - kMargin) CreateNewPage();
        m_lineY = m_y;
        m_lineTexts.clear();
        m_lineHeight = 0;
        at = x;
    }
    // A text taller than the room left above the footer starts the next page.
    if (m_nOnPage > 0 && m_y + _LineAdvance(font) > m_nPageBottom - kTextGap) {
        // With the bottom at 1075, a heading that advances 32 from y 1040 reaches 1072, past the
        // limit of 1069, and moves over. On an empty page it stays, however tall, since a new page
        // would give no more room.
        CreateNewPage();
        m_lineY = m_y;
        m_lineTexts.clear();
        m_lineHeight = 0;
    }
    x = at;
    m_lineTexts.emplace_back(x, x + width);
    m_lineHeight = std::max(m_lineHeight, _LineAdvance(font));
    return m_y;
}

void PrintJob::AddLine(const char* text, int x, int y, const LOGFONT* font) {
    x = x == -1 ? m_x : x;
    y = y == -1 ? m_y : y;
    y = _PlaceOnLine(text ? text : "", x, y, font);
    Add(new Text(text, x, y, font));
}

void PrintJob::AddLine(UINT id, int x, int y, const LOGFONT* font) { AddLine(LoadMessageString(id).c_str(), x, y, font); }

void PrintJob::AddLineAtCP(const char* text, int x, const LOGFONT* font) {
    if (x == -1) x = m_x;
    int advance = m_defaultFont.lfHeight;
    if (text) {
        // The returned y can be dropped, because _PlaceOnLine has already moved m_y if the text
        // had to go to another row.
        _PlaceOnLine(text, x, m_y, font);
        Add(new Text(text, x, m_y, font));
        advance = _LineAdvance(font);
    }
    // The line ends below the tallest text on it.
    if (m_lineY == m_y) advance = std::max(advance, m_lineHeight);
    m_y += advance;
    // Cleared by hand because a new page or MoveTo can bring m_y back to the value in m_lineY, and
    // the old extents would then pass for current ones.
    m_lineTexts.clear();
    m_lineHeight = 0;
    if (m_y > m_nPageBottom - kMargin) CreateNewPage();
}

void PrintJob::AddSectionHeader(const std::string& text, const LOGFONT* font, int centre) {
    LOGFONT heading = font ? *font : m_defaultFont;
    if (!font) heading.lfHeight = 2 * kLineHeight;
    const int width = _TextWidth(text, &heading);
    // A heading 200 wide on a page of 850 starts at 325 when centred.
    const int x = centre == 1 ? (m_nPageWidth - width) / 2 : 50;
    AddLineAtCP(text.c_str(), x, &heading);
}

void PrintJob::_AddFooterLines() {
    char page[32];
    std::snprintf(page, sizeof page, "Page %u", m_nPage + 1);
    const int width = m_pDC ? m_pDC->GetTextExtent(page).cx : 0;
    const size_t onPage = m_nOnPage;
    AddLine(m_strFooter.c_str(), kMargin, m_nPageBottom, nullptr);
    AddLine(page, m_nPageWidth - width - kMargin, m_nPageBottom, nullptr);
    m_nOnPage = onPage;  // footers alone do not make a page worth printing
}

// CreateNewPage adds footers itself, so this is for a page that stays open; calling both gives the
// page two sets.
void PrintJob::PrintFooter() { _AddFooterLines(); }

void PrintJob::CreateNewPage() {
    if (m_nOnPage > 0) {
        // The footers go in before the marker, to fall on the page being ended, and before m_nPage
        // rises, to carry its number.
        _AddFooterLines();
        Add(new NewPage);
        ++m_nPage;
        m_nOnPage = 0;
    }
    m_y = kMargin;
    m_x = 0;
}

std::string PrintJob::CompanyName() { return kCompanyInfo[0]; }

void PrintJob::AddCompanyInfoAtCP(int x) {
    for (const char* line : kCompanyInfo) AddLineAtCP(line, x, nullptr);
}

// Consumes text, which is empty on return.
void PrintJob::ConvertTextToObjects(std::string& text) {
    auto layoutPiecewise = [this](std::string line) {
        while (true) {
            if (line.size() <= kWrapAt) {
                _LayoutLine(line, m_pDC, TRUE);
                return;
            }
            size_t cut = line.find(' ', kWrapAt);
            if (cut == std::string::npos) {
                const size_t back = line.rfind(' ');
                // With no space from kWrapAt on, the last earlier one is used, unless it lies so
                // near the start that the piece would be tiny; then the word itself is cut at 60.
                cut = back != std::string::npos && back > kMinCut ? back : kWrapAt;
            }
            const std::string piece = line.substr(0, cut);
            size_t tabs = 0;
            while (tabs < piece.size() && piece[tabs] == '\t') ++tabs;
            std::string rest = line.substr(cut);
            // The rest keeps the piece's indent, but must come out shorter
            // than the line it came from, or a line of many tabs never ends.
            if (tabs + rest.size() >= line.size()) tabs = line.size() - rest.size() - 1;
            // For 62 tabs and 8 letters the cut at 60 leaves 10 characters; 60 tabs before them
            // would make 70 again, so 59 are kept and the line shrinks to 69.
            _LayoutLine(piece, m_pDC, TRUE);
            line = std::string(tabs, '\t') + rest;
        }
    };
    size_t lf;
    while ((lf = text.find('\n')) != std::string::npos) {
        const std::string line = text.substr(0, lf + 1);
        text.erase(0, lf + 1);
        layoutPiecewise(line);
    }
    if (!text.empty()) {
        layoutPiecewise(text);
        text.clear();
    }
    // Ends the last page as well, so that it gets its footers and later objects start on a fresh
    // one.
    CreateNewPage();
}

void PrintJob::_AddSegment(const std::string& segment, int x, bool heading, bool ioLine) {
    LOGFONT bold = m_defaultFont;
    bold.lfWeight = 700;
    // One above the body height is still within what _LineAdvance takes unmeasured, so a bold line
    // advances 15.
    bold.lfHeight = kLineHeight + 1;
    if (heading) {
        AddLineAtCP(nullptr, x, nullptr);
        AddLineAtCP(segment.c_str(), x, &bold);
    } else if (ioLine) {
        AddLineAtCP(segment.c_str(), x, &bold);
        AddLineAtCP(nullptr, x, nullptr);
    } else {
        AddLineAtCP(segment.c_str(), x, nullptr);
    }
}

void PrintJob::_LayoutLine(std::string line, CDC* pDC, BOOL print) {
    // Judged before the line ends are stripped, and once for the whole line, so the segments after
    // a tab share the result.
    const bool heading = !line.empty() && line[0] != '\t' && line[0] != '\n' && line[0] != '\r';
    bool ioLine = false;
    for (const char* word : {"Latch", "Counter", "Timer", "Output"})
        ioLine = ioLine || (line.size() > 1 && line.find(word, 1) != std::string::npos);
    if (!pDC || !print) return;
    int x = 0;
    while (!line.empty()) {
        std::string cleaned;
        for (char c : line)
            if (c != '\r' && c != '\n') cleaned.push_back(c);
        line = cleaned;
        // A blank line ends here and takes no room on the page.
        if (line.empty()) break;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            _AddSegment(line, x, heading, ioLine);
            line.clear();
            break;
        }
        if (tab > 0) {
            const std::string segment = line.substr(0, tab);
            _AddSegment(segment, x, heading, ioLine);
            x += pDC->GetTextExtent(segment).cx;
        }
        if (tab + 1 < line.size()) {
            line = line.substr(tab + 1);
            // Moves to the next stop even from an exact one: 43 goes to 50, and 50 to 75. The
            // segment that follows also stands one line lower, since _AddSegment has advanced the
            // line.
            x = (x / kMargin + 1) * kMargin;
        } else {
            line.clear();
        }
    }
}
