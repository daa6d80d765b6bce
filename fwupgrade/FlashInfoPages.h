// The pages of the upgrade dialog's Flash Info: the image's main chapter and
// one report per listed device (its type, revisions and serial numbers, and
// whether the image can be flashed into it). Texts that come from devices are
// HTML-escaped; the image's chapters are HTML and are shown as such (without
// their scripts, see CHTMLCtrl).
#pragma once
#include "drivelink/DevInfo.h"
#include "fwupgrade/FlashUpgradeDlg.h"

#include <string>
#include <vector>

class CFwimage;
class FlashInfoDlg;

class FlashInfoPages {
public:
    struct Device {
        std::string address;
        WORD modbusId = 0;
        DevInfo identity;
        FlashUpgradeDlg::enumFlashState state = FlashUpgradeDlg::FLASH_ISNT_SUPPORTED;
        // As the device check reads them ("Not Found" when unread or empty).
        std::string driveSerial = "Not Found";
        std::string moduleSerial = "Not Found";
        // The firmware revisions' texts; empty: the identity's.
        std::string baseRevision, optionRevision;
        // Why the list refuses a device the image itself fits (the path it
        // was found on): the page then says NOT FLASHABLE with this reason,
        // as the list does, instead of CAN BE FLASHED.
        std::string refusal;
    };

    // The devices of the upgrade dialog's list, in list order: each row's
    // identity and judgement, and the firmware revisions and serial numbers
    // the scanner wrote into it.
    static std::vector<Device> Rows(FlashUpgradeDlg& dlg);
    static void Build(FlashInfoDlg& dlg, CFwimage& image, const std::vector<Device>& devices);
    static std::string DevicePage(const Device& device);
    static std::string Escape(const std::string& text);
};
