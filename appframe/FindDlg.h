// "Available Devices" (dialog 2101): the devices attached to a comms-server
// channel, refreshed every second; OK returns the selected addresses among
// those of a supported kind (rows of other devices begin with "!", are shown
// grey and are never returned).
#pragma once
#include "drivelink/DevInfo.h"
#include "platform/gui/GrayListBox.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <memory>
#include <string>
#include <vector>

class CommChannel;
class QTimer;

class FindDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum { IDD = 2101, IDC_LIST = 33508, kTimerId = 2 };

    FindDlg(CommChannel& channel, const std::vector<DevInfo>& supported, QWidget* parent);
    ~FindDlg() override;

    BOOL Initialize();
    void GetSelections(std::vector<DWORD>* out) const;
    void LocateDevices();
    void UpdateList();

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // The one-second refresh; a channel that lost its devices ends the dialog.
    void OnTimer();

    // The row of a device: "!" when not of a supported kind, then address,
    // description and revisions separated by tabs.
    std::string RowText(const DevInfo& device) const;
    GrayListBox& List() { return m_list; }
    QTimer* Timer() const { return m_timer; }

private:
    BOOL IsSupported(const DevInfo& device) const;

    CommChannel& m_channel;
    const std::vector<DevInfo>& m_supported;
    std::vector<DevInfo> m_found;
    std::vector<DWORD> m_selection;
    GrayListBox m_list;
    QTimer* m_timer = nullptr;  // a child of the dialog window
    BOOL m_bInitialized = FALSE;
};
