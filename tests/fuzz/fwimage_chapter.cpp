// The HTML chapters of firmware images as the information pages show them:
// accented letters made entities, the bounds of size, nesting, table grids,
// tables in tables and pictures, scripts removed, and what is left laid out as Qt rich text in the
// chapters' own document (no picture from a file). Every chapter is shown or
// refused, and what is shown is laid out in bounded time.
#include "FuzzApp.h"
#include "fwupgrade/CHTMLCtrl.h"
#include "platform/gui/qtext.h"


#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OffscreenApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string page(reinterpret_cast<const char*>(data), size);
    CHTMLCtrl::ConvertEntities(page);
    const std::string shown = CHTMLCtrl::ShownHtml(page);
    // What is laid out is within the bounds.
    const CHTMLCtrl::PageShape shape = CHTMLCtrl::Shape(shown);
    const auto bytes = static_cast<long long>(CHTMLCtrl::kMaxPageBytes);
    if (shape.weightedBytes > bytes || shape.depth > CHTMLCtrl::kMaxNesting ||
        shape.listItems > CHTMLCtrl::kMaxListItems || shape.tableCells > CHTMLCtrl::kMaxTableCells ||
        shape.tableDepth > CHTMLCtrl::kMaxTableNesting || shape.images > CHTMLCtrl::kMaxImages ||
        shape.elements > CHTMLCtrl::kMaxElements)
        std::abort();
    ChapterDocument document;
    document.setTextWidth(600);
    document.setHtml(plat::ToQString(shown));
    (void)document.size();
    return 0;
}
