// A printed report: print objects laid out in page coordinates (hundredths
// of an inch, y growing downward), split into pages by NewPage markers and
// rendered one page at a time on a device context in the low-English
// mapping mode. The job advances lines, breaks pages when a line passes the
// bottom margin and lays out the page footers ("Page n", counted from 1).
#pragma once
#include "appframe/PrintObject.h"
#include "platform/gui/CDC.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPrintInfo;

class PrintJob : public CObject {
    CALDX_DECLARE_DYNAMIC(PrintJob)
public:
    explicit PrintJob(CDC* pDC);
    ~PrintJob() override;
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    void PrepareDC(CDC* pDC, CPrintInfo* info);
    // Renders the objects of page (0 is the first).
    void Print(CDC* pDC, int page);
    // Pages that hold something: every ended page, and the page being
    // filled when anything is on it.
    int GetNumPages() const;
    void Add(PrintObject* object);  // the job owns it
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void MoveTo(int x, int y) {
        m_x = x;
        m_y = y;
    }
    int GetMaxX() const { return m_nPageWidth; }
    int GetMaxY() const { return m_nPageBottom; }
    LOGFONT GetDefaultFont() const { return m_defaultFont; }
    void SetFooter(const char* text) { m_strFooter = text ? text : ""; }
    virtual void SetFooter(UINT id);
    // A Text at (x, y); -1 takes the current x or y. The position stays.
    void AddLine(const char* text, int x, int y, const LOGFONT* font);
    void AddLine(UINT id, int x, int y, const LOGFONT* font);
    // A line at the current line (null text: an empty line), then the line
    // advance and, past the bottom margin, a new page.
    void AddLineAtCP(const char* text, int x, const LOGFONT* font);
    void AddSectionHeader(const std::string& text, const LOGFONT* font, int centre);
    void PrintFooter();
    // Ends the page being filled and starts the next; a page with nothing
    // on it is not ended, so no empty page is printed.
    void CreateNewPage();
    // Lays out a plain text of tab-indented lines, wrapping long ones.
    void ConvertTextToObjects(std::string& text);
    void AddCompanyInfoAtCP(int x);
    // The maker's name, the first line of the contact block.
    static std::string CompanyName();

    UINT GetPage() const { return m_nPage; }
    const std::vector<std::unique_ptr<PrintObject>>& Objects() const { return m_objects; }

private:
    void _AddFooterLines();
    void _LayoutLine(std::string line, CDC* pDC, BOOL print);
    void _AddSegment(const std::string& segment, int x, bool heading, bool ioLine);
    // The width of text in font (the job's font when null), in page units.
    int _TextWidth(const std::string& text, const LOGFONT* font) const;
    // How far a line of text in font (the job's font when null) advances.
    int _LineAdvance(const LOGFONT* font) const;
    // Where a text at (x, y) goes: at y unless y is the current line and a
    // text already on it would be covered; then further right on the line
    // (x moves), or on the next line or page, which becomes the current one.
    // Keeps what the current line holds.
    int _PlaceOnLine(const std::string& text, int& x, int y, const LOGFONT* font);

    CDC* m_pDC;
    std::vector<std::unique_ptr<PrintObject>> m_objects;
    UINT m_nPage = 0;       // index of the page being filled
    size_t m_nOnPage = 0;   // objects other than footers on that page
    int m_x = 0;
    int m_y = 0;
    int m_nPageWidth = 0;
    int m_nPageBottom = 0;
    CFont* m_pPrevFont = nullptr;
    CFont m_jobFont;
    int m_nMapMode = MM_LOENGLISH;
    LOGFONT m_defaultFont;
    std::string m_strFooter;
    // The texts of the current line (their x extents) and its tallest font.
    int m_lineY = -1;
    std::vector<std::pair<int, int>> m_lineTexts;
    int m_lineHeight = 0;
};
