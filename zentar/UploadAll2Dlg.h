// "Upload Drive Configuration" (dialog 3309): any number of devices picked
// from those the background scanner finds. Upload All uploads a project from
// each; a family document's Secure Download downloads to each. The scan
// starts when the dialog opens; "Upload" (its text is the last word of the
// title) needs at least one device selected. The scan ranges are kept in
// the INI file whether the dialog ends with Upload or Cancel.
#pragma once
#include "zentar/ScanRangeDlg.h"

#include <memory>
#include <string>
#include <vector>

class DevInfo;

class UploadAll2Dlg : public ScanRangeDlg {
public:
    enum { IDD = 3309 };

    // supported: the device identities offered (the scanner's show-only
    // filters); scanner null: the main frame's.
    UploadAll2Dlg(const std::vector<std::unique_ptr<DevInfo>>& supported, QWidget* parent,
                  MbScannerManager* scanner = nullptr);
    ~UploadAll2Dlg() override;

    void SetWindowTitle(const char* title);
    // The entries ("path=id~b3,b2,b1,b0") and device-type words of the last
    // Upload, in list order. The third argument is not used.
    void GetPaths(std::vector<std::string>& paths, std::vector<DWORD>& types, int = 0) const;
    // One entry as a device identity: product group 1, the ids packed in
    // the four numbers after "~", the address after "=". Missing numbers
    // are 0; always TRUE.
    static BOOL GetDeviceInfo(const std::string& entry, DevInfo& info);
    // The entry text of a device: "%s=%s~%d,%d,%d,%d".
    static std::string EntryText(const std::string& path, const std::string& id, DWORD deviceType);

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void Ongo() override;

    const std::string& GetTitle() const { return m_title; }

private:
    void _WriteProfile();

    std::string m_title;
    std::vector<std::string> m_paths;
    std::vector<DWORD> m_types;
};
