/*
 * Turns the rows of the upgrade dialog's device list into HTML reports and hands them to the info
 * dialog. Rows reads the list into Device records; Build adds a page for the image's first chapter
 * and then one per record, which DevicePage lays out as a table followed by a verdict. No state is
 * kept between calls. Text that comes from a device goes through Escape before it is joined to
 * markup.
 */
#include "fwupgrade/FlashInfoPages.h"

#include "fwimage/Fwimage.h"
#include "fwupgrade/FlashInfoDlg.h"
#include "platform/gui/MbScanListView.h"

#include <cctype>
#include <cstdlib>

#include <cstdio>

namespace {

// A serial number as the page shows it: the text up to its first NUL,
// without the blanks that pad it.
std::string SerialText(const std::string& serial) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    std::string text = serial.substr(0, serial.find('\0'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text.empty() ? "Not Found" : text;
}

std::string Cell(const std::string& text) { return "<td><font size=\"5\">" + text + "</font></td>"; }

std::string Verdict(const char* picture, const char* text) {
    // Both arguments go into the markup unescaped, so callers pass literals only.
    return std::string("<img src=\"res://Fwimage.DLL//") + picture +
           "\" width=\"64\" height=\"64\" align=\"middle\"><b><font size=\"6\">&nbsp;&nbsp;" + text + "</font></b>";
}

}  // namespace

std::string FlashInfoPages::Escape(const std::string& text) {
    std::string out;
    // Each input character is looked at once, so the ampersand of an entity just written is not
    // escaped a second time.
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FlashInfoPages::DevicePage(const Device& device) {
    const DevInfo& d = device.identity;
    std::string page = "<table border=\"1\" width=\"100%\"><tr><td></td>";
    for (const char* heading : {"Type", "Rev", "Info"})
        page += Cell(std::string("<p align=\"center\">") + heading);
    page += "</tr>";
    std::string subgroup, product, base, option1, option;
    d.GetProductSubGroup(&subgroup);
    d.GetProductID(&product);
    // The revision read from the list wins; the identity's own stands in only when that text is
    // empty.
    if (device.baseRevision.empty())
        d.GetFirmwareRevBase(&base);
    else
        base = device.baseRevision;
    page += "<tr>" + Cell("Drive") + "<td>" + Escape(subgroup) + " " + Escape(product) + "</td><td>" + Escape(base) +
            "</td><td>S/N: " + Escape(SerialText(device.driveSerial)) + "</td></tr>";
    if (d.IsKorModule()) {
        d.GetOption1ID(&option1);
        if (device.optionRevision.empty())
            d.GetFirmwareRevOption(&option);
        else
            option = device.optionRevision;
        page += "<tr>" + Cell("Module") + "<td>" + Escape(option1) + "</td><td>" + Escape(option) + "</td><td>S/N: " +
                Escape(SerialText(device.moduleSerial));
        if (d.IsKor3_Kor4Module()) {
            page += "<br>Options: ";
            // Bit 0 of option 2 picks the clock text; DN needs bit 1 of option 2 together with bit
            // 0 of option 3. With option 1 other than 9, option 2 = 3 and option 3 = 1, the cell
            // reads "90MHz,DN".
            if (d.GetOption1ID() != 9) page += (d.GetOption2ID() & 1) ? "90MHz" : "64MHz";
            if ((d.GetOption2ID() & 2) && (d.GetOption3ID() & 1)) page += ",DN";
        }
        page += "</td></tr>";
    }
    page += "</table><BR><BR>";
    // Tested before the state, because Rows fills the refusal for FLASH_OK and FLASH_INFO, which
    // would otherwise get their own verdicts below.
    if (!device.refusal.empty()) return page + Verdict("STOP.GIF", "NOT FLASHABLE") + "<br>" + Escape(device.refusal);
    switch (device.state) {
    case FlashUpgradeDlg::FLASH_OK: page += Verdict("GO.GIF", "CAN BE FLASHED"); break;
    case FlashUpgradeDlg::FLASH_PREVENTED: page += Verdict("STOP.GIF", "NOT FLASHABLE"); break;
    case FlashUpgradeDlg::FLASH_INFO: page += Verdict("INFO.GIF", "INFORMATION"); break;
    default: break;
    }
    return page;
}

std::vector<FlashInfoPages::Device> FlashInfoPages::Rows(FlashUpgradeDlg& dlg) {
    std::vector<Device> rows;
    const MbScanListView* list = dlg.GetListView();
    if (!list) return rows;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        Device d;
        d.address = list->GetItemText(i, 0);
        // The cast to unsigned char is needed because toupper is undefined for negative char
        // values.
        for (char& c : d.address) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Text that does not start with a number gives id 0.
        d.modbusId = static_cast<WORD>(std::atoi(list->GetItemText(i, 1).c_str()));
        d.identity = FlashUpgradeDlg::DecodeItemData(list->GetItemData(i));
        d.state = dlg._IsDeviceSupportedByFwimage(d.identity, d.address);
        // A device the image fits but the list refuses (one reached over
        // Ethernet that takes its firmware on its serial port only) is not
        // called flashable here either.
        if (d.state == FlashUpgradeDlg::FLASH_OK || d.state == FlashUpgradeDlg::FLASH_INFO) d.refusal = dlg.RefusalReason(i);
        // The packed identity carries no revisions or serial numbers.
        d.baseRevision = list->GetItemText(i, 5);
        d.optionRevision = list->GetItemText(i, 6);
        // An empty cell overwrites the default "Not Found" here; SerialText puts that wording back
        // when the page is built.
        d.moduleSerial = list->GetItemText(i, 7);
        d.driveSerial = list->GetItemText(i, 8);
        rows.push_back(d);
    }
    return rows;
}

void FlashInfoPages::Build(FlashInfoDlg& dlg, CFwimage& image, const std::vector<Device>& devices) {
    // Without a loaded image there is no Main page, but the device pages are still added.
    if (image.IsLoaded()) {
        const std::string chapter = image.GetChapterCount() > 0 ? image.GetChapter(0) : std::string();
        dlg.AddPage("Main", chapter.empty() ? "<H2>!!!The flash file has no information!!!</h2>" : chapter);
    }
    for (const Device& device : devices) {
        char title[32];
        std::snprintf(title, sizeof title, "Address %d", device.modbusId);
        dlg.AddPage(title, DevicePage(device));
    }
}
