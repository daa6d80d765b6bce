// What the register-mapped drive families share as documents: their drives
// offer parameters only as Modbus data, so the document's stream turns the
// registry's requests into register reads and writes. The download and the
// upload check the drive (identity, interface revisions, drive type, its
// enable input), convert the project to the drive's revisions and type when
// they differ, move the registry and restart the drive; each family gives
// its own values through the hooks below.
//
// Every device procedure runs on the GUI thread. A failure is thrown as one
// of the disconnect exceptions and handled once, at the end of the
// procedure, which then disconnects the document. Polling stays suspended
// for exactly the scope of the procedure, and the project is marked as
// matching the device only after a complete transfer.
#pragma once
#include "zentar/ZentarBaseDoc.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class DevInfo;
class StatusWnd;

class RegisterMappedDoc : public ZentarBaseDoc {
    CALDX_DECLARE_DYNAMIC(RegisterMappedDoc)
public:
    BOOL Download() override;
    void OnDownload() override;
    BOOL Upload(StatusWnd& progress, const CDWordArray& addresses, BOOL refreshViews) override;
    // The drive's enable input (discrete input 0 of the drive). A drive
    // whose input cannot be read counts as enabled: nothing is written to a
    // drive that may be running.
    bool IsDriveEnabled() override;
    bool DriveMayBeEnabled() override { return IsDriveEnabled(); }

    // Projects are XML files written and read by the base document; the
    // archive carries nothing.
    void Serialize(CArchive& ar) override;
    // An opened project names the model of its template in its drive type
    // code, as a new one does, so that an upload finds its drive's model.
    BOOL OnOpenDocument(const char* path) override;
    void ReconnectAction() override { ReconnectActionQd(); }
    // The secure download: the secured project is opened and offered to
    // the drives of the family the user picks; these drives take no secured
    // project, so each download refuses its drive with the family's text and
    // no drive is changed. The document closes at the end.
    void SecureDownload(std::string path) override;
    // File > Import of a kin's project: ".ex" files and ".vyx" files, each
    // merged into this project (the drive type kept, the motor type offered
    // back); always offered.
    enum : UINT { ID_FILE_IMPORT_EX = 16862, ID_FILE_IMPORT_VYX = 16863 };
    BOOL OnCmdMsg(UINT id, CCmdUI* ui) override;
    void OnSecureDownload() override { SecureDownload(GetPathName()); }
    BOOL TestOption1ID(WORD id) override { return GetOption1ID() == id ? TRUE : FALSE; }
    void _CreateUApp() override;
    // The drive's Modbus address, kept in Setup.ModbusId.
    BOOL _GetAddresses(CDWordArray& addresses) override;
    BOOL _SetAddress(DWORD id) override;

    // The device scanner's choice of the drive: "COMn" or an IP address
    // (empty when the user cancelled) and the drive's Modbus id. Without a
    // chooser the device scanner dialog asks the user.
    using DeviceChooser = std::function<std::string(const char* title, DWORD& modbusId)>;
    static void SetDeviceChooser(DeviceChooser chooser);

    // The reboot dialog's reconnect time in seconds and first wait in ms.
    void SetRebootWaitSeconds(int seconds) { m_rebootSeconds = seconds; }
    void SetRebootDelayMs(int ms) { m_rebootDelayMs = ms; }

protected:
    RegisterMappedDoc() = default;

    std::string _ChooseDevicePath(const char* title, const std::string& ip, DWORD& deviceId, DWORD& deviceType) override;

    // The family's trace prefix of a procedure ("[VyxDoc::_Download]").
    virtual std::string _Prefix(const char* procedure) const = 0;
    // Whether a drive of this product subgroup belongs to the family.
    virtual bool _IsFamilySubgroup(WORD subgroup) const = 0;
    // Whether the drive's type code matches the project's.
    virtual bool _DriveMatches(DWORD code) const { return code == m_driveType || code == m_altDriveType; }
    // The upload's test: the option-1 byte of the drive's code is the
    // project's (the drive model is not compared).
    virtual bool _UploadDriveMatches(DWORD code) const {
        return (code & 0xFF) == (m_driveType & 0xFF) || (code & 0xFF) == (m_altDriveType & 0xFF);
    }
    // The drive's Quadrel interface revision, for the download, the upload
    // and going online alike: the base revision (a Kor-2 document takes its
    // module's).
    WORD _QuadrelRevision(WORD base, WORD /*option*/) const override { return base; }
    // The registry type of the drive found: the registry's, else the family's.
    RegTypeEnum _DeviceRegistryType(const DevInfo& device) override;
    // Going online takes the drives the upload takes.
    bool _ReconnectDriveMatches(DWORD code) const override;
    // The text that refuses a secure download.
    virtual const char* _SecureRefusal() const = 0;
    // The devices of the family's shown models (the template registration's list).
    virtual void _FamilySupportedDevs(std::vector<std::unique_ptr<DevInfo>>* list) = 0;
    // A revision below 26 ends a download with the "Disconnecting" box
    // (true) or silently (false).
    virtual bool _ShowsOldRevision() const { return false; }
    // Whether the download stops on an enabled drive.
    virtual bool _ChecksEnableOnDownload() const { return false; }
    // The registry type that carries the DeviceNet interface; 0 for none.
    virtual int _DeviceNetType() const { return 0; }
    // The name of a registry type in the conversion question; empty for a
    // type the family does not name.
    virtual std::string _TypeName(int type) const = 0;
    // A type no conversion may start from or lead to; 0 for none.
    virtual int _UnconvertibleType() const { return 0; }
    // The release text of a registry revision for the project's type.
    virtual std::string _ReleaseText(int appType, int revision) const = 0;

    // The registry's current type; REG_INVALID without a registry.
    int _CurrentType();
    // The model a template stands for: its registry type, the option-1 id
    // put into the project's device type code and whether it has DeviceNet.
    struct TemplateModel {
        UINT templateId;
        int regType;
        WORD option1;
        BOOL deviceNet;
    };
    // Takes the model of the document's template (none: the fieldbus flags
    // cleared only) and hands the flags to the user application; the
    // DeviceNet flag.
    BOOL _TakeTemplateModel(std::initializer_list<TemplateModel> models);
    // Hands the three fieldbus flags to the user application.
    void _HandFlagsToUApp();
    // The part of a title after the family's word: the mode and the file
    // name, each in "   [" and "]" when there is one.
    std::string _ModeAndName(const std::string& title);
    // The file name a title shows: the given title, else the path name,
    // without its folder.
    std::string _TitleName(const std::string& title);

private:
    // The question before the registry is converted, and the conversion;
    // FALSE when the user cancelled or the save before it did not complete.
    BOOL _Convert(RegTypeEnum appType, RegTypeEnum devType, int appRev, int devRev, int appQuadrel, int quadrel,
                  const std::string& prefix);
    // The three fieldbus flags from a registry type, handed to the user application.
    void _FlagsFromType(int type);
};
