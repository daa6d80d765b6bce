// What the four registry-protocol families (the Kor3 and Kor4 motion
// modules, the Vyx-P drive, the Xol4 option module) share as documents:
// the binary project archive with its typed header, the secure-mode state
// of a secure download, the import-in-progress flag, and the frame of an
// import of another family's project.
#pragma once
#include "zentar/ZentarBaseDoc.h"
#include "zentar/family/ProjectArchiveRules.h"

#include <functional>
#include <memory>
#include <string>

class RegistryFamilyDoc : public ZentarBaseDoc {
    CALDX_DECLARE_DYNAMIC(RegistryFamilyDoc)
public:
    // The archive of the binary project: the family's header, then the registry.
    void Serialize(CArchive& ar) override;

    // The family's title word and the name in brackets: "Kor-3    [file.kor3]".
    BOOL IsImportInProgress() const { return m_importInProgress; }
    RegTypeEnum GetSecureRegType() const { return m_secureRegType; }
    // Secure mode with the registry type kept at the secure download; the
    // option-1 ids answer from it while it is set.
    void SetSecureMode(BOOL on, RegTypeEnum keptType) {
        m_secureMode = on;
        m_secureRegType = keptType;
    }
    BOOL GetDeviceNetAvailable() const { return m_deviceNetAvailable; }
    BOOL GetProfibusAvailable() const { return m_profibusAvailable; }
    BOOL GetEthernetAvailable() const { return m_ethernetAvailable; }
    DWORD GetAltDriveType() const { return m_altDriveType; }

    // The open-file dialog of an import: the chosen path, or empty when the
    // user cancelled. Tests answer it instead of a user.
    using ImportFileChooser = std::function<std::string(const std::string& filter, const std::string& defaultExt)>;
    static void SetImportFileChooser(ImportFileChooser chooser);

protected:
    explicit RegistryFamilyDoc(const ProjectArchiveRules& rules);

    // The fieldbus flags that follow from a registry type read from a file.
    virtual void _FlagsFromRegType(WORD type) = 0;
    // Hands the three fieldbus flags to the user application.
    void _HandFlagsToUApp();
    // The resource id of the document's template; 0 without one.
    UINT _TemplateId() const;
    // Path name without its folder ("" when the text is empty).
    static std::string _BaseName(const std::string& path);
    // The name a title shows: the given one, else the path name.
    std::string _TitleName(const char* name) const;

    // Asks for the file of an import; empty when cancelled.
    std::string _ChooseImportFile(const char* filter);
    // Opens the import source in the temporary document; FALSE (after a box)
    // when it did not load, so that nothing is taken from it.
    BOOL _OpenImportSource(ZentarBaseDoc& source, const std::string& path);
    // Writes a parameter's own default value as its value.
    void _ResetToDefault(const char* dottedName);
    // Reads and writes one value; FALSE when the registry lacks it.
    BOOL _GetValue(const char* dottedName, TqlVariant& value);
    BOOL _SetValue(const char* dottedName, TqlVariant value);
    // The target's motor, kept across an import: its type and the motor
    // name the type stands for, written back after the transfer.
    struct KeptMotor {
        BOOL haveType = FALSE, haveName = FALSE;
        TqlVariant type, name;
    };
    KeptMotor _KeepMotor();
    void _RestoreMotor(KeptMotor& kept);
    // What belongs to the target's drive, kept across an import: its drive
    // type and its device address. The registry gives the drive type no
    // default that names a drive, so the project keeps the drive it was
    // made for where another family's drive type is not taken over.
    struct KeptDrive {
        BOOL haveType = FALSE, haveAddress = FALSE;
        TqlVariant type;
        DWORD address = 0;
    };
    KeptDrive _KeepDrive();
    void _RestoreDriveType(KeptDrive& kept);
    void _RestoreAddress(const KeptDrive& kept);
    // The end of a real import: calculations run and the document is marked
    // modified, since its content now differs from its file.
    void _EndImport();

    BOOL m_importInProgress = FALSE;
    RegTypeEnum m_secureRegType = REG_INVALID;

private:
    void _Store(CArchive& ar);
    void _Load(CArchive& ar);
    const ProjectArchiveRules& m_rules;
};
