// "Upload Drive Configuration" (dialog 2100): connects a comms-server channel
// to all devices and lets the user upload from every attached device of a
// supported kind or from the addresses typed in ("1,3,5-12": single
// addresses and ranges) or picked with "Show Drives...". Every address is
// checked against the channel's limits and the attached devices; a device of
// a kind the caller does not support is never returned.
#pragma once
#include "drivelink/DevInfo.h"
#include "platform/gui/QdCommonDlgWithKorBaseHelp.h"

#include <memory>
#include <string>
#include <vector>

class CommChannel;

class UploadDlg : public QdCommonDlgWithKorBaseHelp {
public:
    enum {
        IDD = 2100, IDC_DISCONNECT = 33503, IDC_SELECTED = 33504, IDC_ALL = 33505, IDC_ADDRESS = 33506, IDC_FIND = 33507,
    };

    UploadDlg(const std::vector<DevInfo>& supported, QWidget* parent);
    ~UploadDlg() override;  // a channel still held is disconnected and destroyed

    // Connects the channel and keeps the attached devices of a supported
    // kind; FALSE (after telling the user) when there is nothing to upload.
    BOOL Initialize();
    void SetWindowTitle(const char* title);
    BOOL IsAllDrives() const { return m_nRadio == 1 ? TRUE : FALSE; }
    BOOL IsDisconnect() const { return m_bDisconnect; }
    // all: the attached devices kept by OK; otherwise the requested addresses.
    void GetAddresses(std::vector<DWORD>* out, BOOL all) const;
    BOOL GetDeviceInfo(DWORD address, DevInfo& out) const;
    BOOL IsOnlyOneDeviceAttached() const { return m_requested.size() == 1 ? TRUE : FALSE; }
    void Disconnect();
    CommChannel* GetChannel() const { return m_pChannel.get(); }

    void OnInitDialog() override;
    void OnOK() override;
    void OnFind();

    // The addresses of a typed list: numbers separated by any other
    // characters, "a-b" the addresses a to b; never more than 248 of them.
    static std::vector<DWORD> ParseAddresses(const std::string& text);

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    struct ChannelEnd {
        void operator()(CommChannel* channel) const;
    };
    BOOL IsSupported(const DevInfo& device) const;
    // Warns that the device at address is not supported.
    static void ShowNotSupported(DWORD address);
    // TRUE when every requested address is attached and supported; else the
    // user has been told and the focus is on the address edit.
    BOOL CheckRequested();
    void FocusAddress() const;

    std::vector<DWORD> m_requested;
    std::vector<DWORD> m_attached;
    std::string m_strAddress;
    int m_nRadio = 0;
    BOOL m_bDisconnect = FALSE;
    std::string m_strTitle;
    std::unique_ptr<CommChannel, ChannelEnd> m_pChannel;
    const std::vector<DevInfo>& m_supported;
    BOOL m_bInitialized = FALSE;
};
