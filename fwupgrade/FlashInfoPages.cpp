#include "fwupgrade/FlashInfoPages.h"

#include "fwimage/Fwimage.h"
#include "fwupgrade/FlashInfoDlg.h"

#include <cstdio>

namespace {

constexpr const char* kNotFound = "Not Found";

std::string Cell(const std::string& text) { return "<td><font size=\"5\">" + text + "</font></td>"; }

std::string Verdict(const char* picture, const char* text) {
    return std::string("<img src=\"res://Fwimage.DLL//") + picture +
           "\" width=\"64\" height=\"64\" align=\"middle\"><b><font size=\"6\">&nbsp;&nbsp;" + text + "</font></b>";
}

}  // namespace

std::string FlashInfoPages::Escape(const std::string& text) {
    std::string out;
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
    d.GetFirmwareRevBase(&base);
    page += "<tr>" + Cell("Drive") + "<td>" + Escape(subgroup) + " " + Escape(product) + "</td><td>" + Escape(base) +
            "</td><td>S/N: " + kNotFound + "</td></tr>";
    if (d.IsKorModule()) {
        d.GetOption1ID(&option1);
        d.GetFirmwareRevOption(&option);
        page += "<tr>" + Cell("Module") + "<td>" + Escape(option1) + "</td><td>" + Escape(option) + "</td><td>S/N: " +
                kNotFound;
        if (d.IsKor3_Kor4Module()) {
            page += "<br>Options: ";
            if (d.GetOption1ID() != 9) page += (d.GetOption2ID() & 1) ? "90MHz" : "64MHz";
            if ((d.GetOption2ID() & 2) && (d.GetOption3ID() & 1)) page += ",DN";
        }
        page += "</td></tr>";
    }
    page += "</table><BR><BR>";
    switch (device.state) {
    case FlashUpgradeDlg::FLASH_OK: page += Verdict("GO.GIF", "CAN BE FLASHED"); break;
    case FlashUpgradeDlg::FLASH_PREVENTED: page += Verdict("STOP.GIF", "NOT FLASHABLE"); break;
    case FlashUpgradeDlg::FLASH_INFO: page += Verdict("INFO.GIF", "INFORMATION"); break;
    default: break;
    }
    return page;
}

void FlashInfoPages::Build(FlashInfoDlg& dlg, CFwimage& image, const std::vector<Device>& devices) {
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
