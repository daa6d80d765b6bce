// What the two programmable families (the Vyx-P drive, VyxProgDoc, and the
// Xol4 option module, Xol4Doc) share as documents: their own download and
// upload through the document's stream (the option module's with the CMP
// channel), going online, the reboot after a download, the choice of the
// communication path, and the frame of their imports.
//
// Every device procedure runs on the GUI thread. Failures are thrown as the
// disconnect exceptions and handled once, at the end of the procedure, which
// then disconnects the document.
#pragma once
#include "zentar/family/RegistryFamilyDoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DevInfo;
class StatusWnd;

class CmpFamilyDoc : public RegistryFamilyDoc {
    CALDX_DECLARE_DYNAMIC(CmpFamilyDoc)
public:
    ~CmpFamilyDoc() override;

    // Path states of the document.
    enum : int { EIP_PATH_UNKNOWN = 0, EIP_PATH_USE_SERIAL = 1, EIP_PATH_USE_TCP = 2 };
    // Commands of the family menus.
    enum : UINT {
        ID_FILE_IMPORT_KOR3 = 16858,
        ID_FILE_IMPORT_KOR4 = 16859,
        ID_FILE_IMPORT_XOL4 = 16860,
        ID_FILE_IMPORT_VYXP = 16861,
        ID_FILE_IMPORT_PELLOR_B = 16864,
        ID_FILE_IMPORT_PELLOR_VRZ = 16865,
    };
    // The highest application interface revision this program handles.
    static constexpr WORD kHighestInterfaceRev = 36;

    BOOL ConnectToDevice(const CDWordArray& addresses) override;
    void DisconnectFromDevice(BOOL warn) override;
    void OnDownload() override;
    BOOL Upload(StatusWnd& window, const CDWordArray& addresses, BOOL updateViews) override;
    void SecureDownload(std::string path) override;
    void OnSecureDownload() override { SecureDownload(GetPathName()); }
    void _CreateUApp() override;
    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;

    // The family's device checks.
    bool IsDriveEnabled() override = 0;
    // Each family's own reading decides (one whose read fails throws).
    bool DriveMayBeEnabled() override { return IsDriveEnabled(); }
    bool _EnableStatusTravelsWithChecks() override { return false; }
    // Interface revisions of the first device; FALSE when no identity was found.
    BOOL GetDeviceRevision(WORD& base, WORD& option, const CDWordArray& addresses) override;
    using ZentarBaseDoc::GetDeviceRevision;

    // Device procedures.
    void OnUpload() override;
    void _CmpDownload();
    BOOL _CmpUpload(StatusWnd& window, const CDWordArray& addresses, BOOL updateViews);
    void ReconnectAction() override;
    // After an upload or going online: the container's post-upload step.
    void _AfterUpload();
    BOOL Reboot() override;
    BOOL RebootSingle() override;
    void OnPathChange();
    BOOL IsPathChangeEnabled() { return !IsConnected(); }

    // Path state.
    using ZentarBaseDoc::SetPathState;
    void SetPathState(int state) { m_pathState = state; }
    const std::string& GetDevicePath() const { return m_ipPath; }
    void SetDevicePath(const std::string& path) { m_ipPath = path; }
    int GetSerialPort() const { return m_comPort; }
    void SetSerialPort(int port) { m_comPort = port; }

    // The device scanner's choice of one device: "COMn" for a serial one, its
    // IP address for an Ethernet one, empty when the user cancelled; the
    // Modbus id may be changed to the picked device's. Without a chooser
    // the device scanner dialog (MbScannerDlg) asks the user.
    struct ScanRequest {
        std::string title;
        std::string defaultIp;
        DWORD& modbusId;
        BOOL changeAddressEnabled;
        std::vector<std::unique_ptr<DevInfo>>& supported;
        int& pathDeviceType;
    };
    using DeviceChooser = std::function<std::string(ScanRequest&)>;
    static void SetDeviceChooser(DeviceChooser chooser);

    // Questions a procedure asks the user; the tests answer them. The
    // answer is IDYES, IDNO or IDCANCEL.
    using ConversionQuestion = std::function<int(const std::string& text)>;
    static void SetConversionQuestion(ConversionQuestion question);

    // The device selection of a secure download: the chosen devices, each
    // with its path ("COMn=address~..." or "ip=address~...") and its device
    // type code; FALSE when the user cancelled. Without a selector the
    // Upload All dialog (UploadAll2Dlg), titled "Secure Download", asks.
    using SecureSelector = std::function<BOOL(const std::vector<std::unique_ptr<DevInfo>>& supported,
                                              std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen)>;
    static void SetSecureSelector(SecureSelector selector);
    // Runs the selection of a secure download (every family's); FALSE when
    // the user cancelled or nothing can be chosen.
    static BOOL SelectSecureDevices(const std::vector<std::unique_ptr<DevInfo>>& supported,
                                    std::vector<std::pair<std::string, std::unique_ptr<DevInfo>>>& chosen);

    // The reboot dialog's reconnect time in seconds and its first wait in
    // milliseconds (the families' own by default).
    void SetRebootWaitSeconds(int seconds) { m_rebootSeconds = seconds; }
    void SetRebootDelayMs(int ms) { m_rebootDelayMs = ms; }

protected:
    CmpFamilyDoc(const ProjectArchiveRules& rules, int rebootSeconds);

    virtual const char* _ClassName() const = 0;
    virtual bool _IsXol4() const { return false; }
    // Reads the device's non-volatile data before a download (the user
    // application's snapshot); FALSE when it could not be read.
    virtual BOOL _PreDownload();
    virtual void _Import(UINT command) = 0;
    // The drive's currents after a transfer (option module only).
    virtual void _AfterTransfer(DWORD) {}

    // The transport's identity of the device (owned by the caller); null
    // when the device did not answer.
    std::unique_ptr<DevInfo> _Identity(DWORD address);
    // Runs the scanner choice; the upper-cased result.
    std::string _ScannerChoice(const std::string& title, DWORD& modbusId);
    // Asks for the path of a transfer ("<action> Device ID <first>" over the
    // scanner, picked the device chosen); FALSE when nothing was chosen, or
    // no path (the user is told).
    BOOL _AskTransferPath(const char* action, DWORD first, DWORD& picked, std::string& choice);
    // The chosen serial port, or the TCP address ip of device id, is the
    // path from now on (the port is kept in the settings).
    void _UseSerialPath(int port);
    void _UseTcpPath(const std::string& ip, DWORD id);
    // The download and upload path rules; FALSE when the choice was cancelled.
    BOOL _DownloadPath(const CDWordArray& project, DWORD& device);
    BOOL _UploadPath(const CDWordArray& project, DWORD& device);
    // Waits, polling every stepMs, at most tries times, for the stream to be idle.
    void _WaitStreamIdle(int tries, int stepMs);
    // A direct read of a registry value from the device; FALSE when it failed.
    BOOL _ReadDirect(const char* dottedName, TqlVariant& value);
    void _SetStreamTcp(BOOL tcp);
    // The common frame of an import: returns the source document opened, or
    // null when the user cancelled or the source did not load.
    std::unique_ptr<ZentarBaseDoc> _OpenImport(UINT command, const char* filter);
    // Runs the family's modal reboot dialog for one device: IDOK when the
    // device came back and the stream is connected again, else IDCANCEL.
    virtual int _RunRebootDialog(DWORD deviceId);
    // These families check a new address against the whole Modbus range
    // unless the settings name a scanned range.
    void _ChangeAddressLimits(WORD& minimum, WORD& maximum) override;

    int m_pathDeviceType = 0;
};
