// Information pages that try the rich-text view's limits: hostile chapters
// (large, nested deep, tags left open) that must be refused, and ordinary
// pages of the largest size allowed that must be shown. The upgrade dialog's
// test checks that each is shown or refused; bench/html_layout_bench times
// their layout.
#pragma once
#include "fwupgrade/CHTMLCtrl.h"

#include <string>
#include <vector>

namespace fwup_pages {

struct HostilePage {
    const char* what;
    std::string page;
    bool shown;
};

inline std::vector<HostilePage> HostilePages() {
    const auto repeat = [](const std::string& part, size_t bytes) {
        std::string out;
        while (out.size() + part.size() <= bytes) out += part;
        return out;
    };
    const auto times = [](const std::string& part, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    const size_t mb = 1024 * 1024;
    const size_t limit = CHTMLCtrl::kMaxPageBytes - 64;
    return {
        {"1 MB of nested divisions", repeat("<div>", mb), false},
        {"1 MB of fonts left open", repeat("<font color=red>x", mb), false},
        {"1 MB of accented letters", std::string(mb, '\xE9'), false},
        {"1 MB of nested tables", repeat("<table><tr><td>", mb), false},
        {"a page of the largest size of bold and italics left open", repeat("<b><i>x", limit), false},
        {"a page of the largest size of nested lists", repeat("<ul><li>x", limit), false},
        {"a page of the largest size of paragraphs", repeat("<p>Firmware notes, line of text.</p>\n", limit), true},
        {"a page of the largest size of paragraphs left open", repeat("<p>Firmware notes &eacute;", limit), true},
        {"a page of the largest size of table rows",
         "<table>" + repeat("<tr><td>a</td><td>b</td></tr>", limit - 20) + "</table>", false},
        {"a page of the largest size of list items left open", "<ul>" + repeat("<li>item", limit - 10) + "</ul>", false},
        {"as many table cells as allowed, with long texts",
         "<table>" + times("<tr><td>" + std::string(20, 'a') + "</td><td>b</td></tr>", CHTMLCtrl::kMaxTableCells / 2) +
             "</table>",
         true},
        {"30,000 horizontal rules", times("<hr>", 30000), false},
        {"30,000 line breaks", times("<br>", 30000), false},
        {"30,000 self-closed bold elements", times("<b/>", 30000), false},
        {"as many list items as allowed, left open",
         "<ol>" + times("<li>item " + std::string(40, 'x'), CHTMLCtrl::kMaxListItems) + "</ol>", true},
    };
}

}  // namespace fwup_pages
