// Information pages that try the rich-text view's limits: hostile chapters
// (large, nested deep, tags left open or closed by end tags of other names,
// tables whose spans build huge grids or nest in each other, thousands of
// pictures) that must be refused, and ordinary pages of the
// largest size allowed that must be shown. The upgrade dialog's
// test checks that each is shown or refused; bench/html_layout_bench times
// their layout.
#pragma once
#include "fwupgrade/CHTMLCtrl.h"

#include <string>
#include <vector>

namespace fwup_pages {

struct HostilePage {
    // Points at a string literal, so entries can be copied or moved without anyone owning this
    // text.
    const char* what;
    std::string page;
    // True if the page must be shown, false if it must be refused. Both kinds are needed: a limit
    // set too tight fails pages marked true, and one set too loose fails pages marked false.
    bool shown;
};

// Builds the whole list anew on each call, with several strings of 1 MB and more of nearly the
// largest page size, so a caller should keep the returned vector. Cases that sit at a limit take
// their counts from the CHTMLCtrl constants and move along when one changes. Cases with fixed
// numbers, such as 30,000 horizontal rules, do not, so their verdict has to be checked again after
// such a change.
inline std::vector<HostilePage> HostilePages() {
    // Fills a number of bytes with whole copies, so a tag is not cut in half: "<div>" goes into 1
    // MB 209,715 times and leaves one byte unused. A part longer than the space gives an empty
    // string. The part itself must not be empty, since the loop ends only once the text has grown
    // up to the limit.
    const auto repeat = [](const std::string& part, size_t bytes) {
        std::string out;
        while (out.size() + part.size() <= bytes) out += part;
        return out;
    };
    // Repeats by count instead of by size, for limits that are counted, such as cells, list items,
    // pictures and nesting levels. Where a size is wanted the caller divides first: 7 * 1024 / 8
    // gives 896 copies of the 8-byte "<li><b>x".
    const auto times = [](const std::string& part, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += part;
        return out;
    };
    const size_t mb = 1024 * 1024;
    // Stays 64 bytes under the largest page, so the verdict on these pages turns on their
    // structure and not on their length. Cases that wrap the repeated part take off more: the page
    // of table rows subtracts 20, which covers the 15 bytes of its outer tags. The arithmetic is
    // in size_t, so the page limit must stay well above what is subtracted, or the result wraps to
    // a huge length.
    const size_t limit = CHTMLCtrl::kMaxPageBytes - 64;
    // Some entries mark both sides of one limit: a colspan of kMaxTableCells is shown and one more
    // is refused, though either table has a single cell, so spanned columns count and not tags. A
    // rowspan past the last row is not refused as such: 60,000 in a table of 30 rows is shown. In
    // the deepest tables allowed, the text is halved for each level beyond the first; were the
    // nesting limit 3, it would get limit / 4 - 200 bytes.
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
        // Tables whose spans build grids far larger than their cells.
        {"100 rows of a cell 60,000 columns wide", "<table>" + times("<tr><td colspan=60000>x</td></tr>", 100) + "</table>",
         false},
        {"700 rows of a cell 60,000 columns wide, quoted",
         "<table border=1>" + times("<tr><td colspan=\"60000\">x</td></tr>", 700) + "</table>", false},
        {"one row of a cell as wide as allowed",
         "<table><tr><td colspan=" + std::to_string(CHTMLCtrl::kMaxTableCells) + ">x</td></tr></table>", true},
        {"one row of a cell one column wider than allowed",
         "<table><tr><td colspan=" + std::to_string(CHTMLCtrl::kMaxTableCells + 1) + ">x</td></tr></table>", false},
        {"100 rows of a cell 60,000 rows tall",
         "<table>" + times("<tr><td rowspan=60000>x</td></tr>", 100) + "</table>", false},
        {"a cell 60,000 rows tall in a table of 30 rows",
         "<table><tr><td rowspan=60000>x</td><td>y</td></tr>" + times("<tr><td>a</td><td>b</td></tr>", 29) +
             "</table>",
         true},
        {"a cell 60,000 columns wide and as many rows tall in each of 100 rows",
         "<table>" + times("<tr><td colspan=60000 rowspan=60000>x", 100) + "</table>", false},
        {"100 rows of a span written with entities",
         "<table>" + times("<tr><td colspan=\"&#54;0000\">x</td></tr>", 100) + "</table>", false},
        {"100 rows of a span behind a quoted '>'",
         "<table>" + times("<tr><td title=\">\" colspan=60000>x</td></tr>", 100) + "</table>", false},
        {"100 rows of self-closed cells 60,000 columns wide",
         "<table>" + times("<tr><td colspan=60000/>", 100) + "</table>", false},
        {"tables nested 10 deep, each cell 200 columns wide",
         times("<table><tr><td colspan=200>", 10) + "x" + times("</td></tr></table>", 10), false},
        // Tables in tables lay their cells' text out again at each level.
        {"tables nested as deep as allowed around as much text as allowed",
         times("<table><tr><td>", CHTMLCtrl::kMaxTableNesting) +
             repeat("Firmware notes, line of text. ", limit / (1 << (CHTMLCtrl::kMaxTableNesting - 1)) - 200) +
             times("</td></tr></table>", CHTMLCtrl::kMaxTableNesting),
         true},
        {"tables nested as deep as allowed around a page of text",
         times("<table><tr><td>", CHTMLCtrl::kMaxTableNesting) + repeat("Firmware notes, line of text. ", limit - 200) +
             times("</td></tr></table>", CHTMLCtrl::kMaxTableNesting),
         false},
        {"a table in a table around a page of text",
         "<table><tr><td><table><tr><td>" + repeat("Firmware notes, line of text. ", limit - 200) +
             "</td></tr></table></td></tr></table>",
         false},
        {"a table around a page of text",
         "<table><tr><td>" + repeat("Firmware notes, line of text. ", limit - 200) + "</td></tr></table>", true},
        {"tables nested one deeper than allowed around a few words",
         times("<table><tr><td>", CHTMLCtrl::kMaxTableNesting + 1) + "x" +
             times("</td></tr></table>", CHTMLCtrl::kMaxTableNesting + 1),
         false},
        // End tags of names the rich text does not match close nothing:
        // what they seem to close stays open and what follows nests in it.
        {"a 7 KB page of tables, each closed by end tags of other names",
         times("<table><tr><td>x</td-></tr-></table->", 7 * 1024 / 38), false},
        {"a 7 KB page of divisions, each closed by an end tag of another name", times("<div>x</div_x>", 7 * 1024 / 15),
         false},
        {"a 7 KB page of list items in bold left open", times("<li><b>x", 7 * 1024 / 8), false},
        {"a 7 KB page of paragraphs and divisions left open in turn", times("<p>x<div>y", 7 * 1024 / 10), false},
        {"tables written with blanks after each '<'", times("< table>< tr>< td>x", 60), false},
        {"cells named by character references, outside any table", times("<t&#100;>x", 1600), false},
        {"a page of the largest size of paragraphs between stray end tags",
         repeat("<p>Firmware notes, line of text.</p></span></td></div_x></table>\n", limit), true},
        // Pictures: none comes from a file, each is a placeholder.
        {"5,990 pictures of a missing file", times("<img src=x.png>", 5990), false},
        {"as many pictures of missing files as allowed",
         times("<img src=\"missing.png\"> <img src=\"/no/such/picture.gif\" width=40 height=40>",
               CHTMLCtrl::kMaxImages / 2),
         true},
        {"as many pictures as allowed, each of the endless device", times("<img src=\"/dev/zero\">", CHTMLCtrl::kMaxImages),
         true},
    };
}

}  // namespace fwup_pages
