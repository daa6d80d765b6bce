// One firmware binary of an image: the bytes for one flash area of a
// device, the numbers its boot loader needs and the signatures of the
// devices it fits.
//
// The image bytes are held in the order the device receives them. Image
// files (and the builder's working copy) hold every 16-bit word with its
// two bytes exchanged; the archive code converts on the way in and out.
#pragma once
#include "fwimage/Action.h"
#include "fwimage/Blob.h"
#include "fwimage/FlashArray.h"
#include "fwimage/Signature.h"

#include <string>

class CApplicationBase : public CAction {
public:
    CBlob& GetBlob() { return m_blob; }
    const CBlob& GetBlob() const { return m_blob; }
    WORD GetFormat() const { return m_wFormat; }
    void SetFormat(WORD format) { m_wFormat = format; }
    WORD GetAppType() const { return m_wType; }
    void SetAppType(WORD type) { m_wType = type; }
    WORD GetSectorSize() const { return m_wSectorSize; }
    WORD GetNumberOfPaddingBytes() const { return m_wPaddingBytes; }
    CFlashArray<CSignature>& GetSignaturesArray() { return m_signatures; }
    const CFlashArray<CSignature>& GetSignaturesArray() const { return m_signatures; }
    const std::string& GetRevision() const { return m_strRevision; }
    void SetRevision(const std::string& revision) { m_strRevision = revision; }
    BOOL GetDownloadbleFlag() const { return m_bDownloadable; }
    void SetDownloadbleFlag(BOOL flag) { m_bDownloadable = flag; }
    WORD GetAppId() const { return m_wAppId; }
    void SetAppId(WORD id) { m_wAppId = id; }
    void SetInterfaceRev(WORD base, WORD option) {
        m_wInterfaceRevBase = base;
        m_wInterfaceRevOption = option;
    }
    WORD GetInterfaceRevBase() const { return m_wInterfaceRevBase; }
    WORD GetInterfaceRevOption() const { return m_wInterfaceRevOption; }
    void SetDeviceType(WORD type) { m_wDeviceType = type; }
    WORD GetDeviceType() const { return m_wDeviceType; }
    const std::string& GetInputFile() const { return m_strInputFile; }
    int32_t GetCompressSetting() const { return m_iCompress; }
    int32_t GetSwapSetting() const { return m_iSwap; }

    // TRUE for an application of an option module: type 5, and a first
    // signature whose subgroup is not 2 and whose option-1 id is 5, 6, 10,
    // 11, 9, 3 or 4.
    BOOL IsModuleApp() const;
    // The first signature that matches the device (the product id is not
    // compared), or null.
    CSignature* GetMatchingSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3);
    // That signature's action word; 0xFFFF when none matches.
    WORD TestSignature(WORD group, WORD subgroup, WORD option1, WORD option2, WORD option3);
    // The device type when set; else the first signature's subgroup × 256 +
    // option-1 id; else 0.
    WORD GetAppShortSignature() const;

    virtual void ClearAllReports() {}
    // The report of the application: its format, type and size.
    void Dump() override;
    // Writes the section "APPLICATION_<index>" and the binary it names.
    virtual void WriteIni(const std::string& iniPath, WORD index);
    virtual size_t GetTotalAppSize() const { return m_blob.size(); }
    // The device's sector size in 16-bit words. 0, and sizes whose byte
    // count does not fit 16 bits (above 0x7FFF words), are refused with
    // std::invalid_argument and change nothing.
    virtual void SetSectorSize(WORD words);
    using CBaseObject::ReadIni;
    using CBaseObject::WriteIni;
    // TRUE when the last ReadIni could not read the input binary or found it
    // unfit for its application type, or the last WriteIni could not write
    // the binary (each with an ERROR report line).
    BOOL HasFileError() const { return m_bFileError; }

protected:
    virtual void _SaveApplicationInfo() {}
    virtual void _LoadApplicationInfo() {}
    // Checks a sector size and computes the padding that fills the last sector.
    void ComputePadding(WORD words);
    // Reads the input binary (padded to 4 bytes, in the file's word order)
    // and applies the swap setting; a file that cannot be read is reported.
    void LoadInputFile();
    // Writes the binary; a file that cannot be written is reported.
    void SaveBinary(const CBlob& blob, const std::string& path);
    // Name of the extracted binary: "<ini path>-<id>.bin".
    std::string BinaryFileName() const;
    // Reads the signatures of application index ("APPLICATION_%d_SIGNATURE_%d").
    void ReadIniSignatures(const std::string& iniPath, WORD index);
    // Starts reading or writing the section "APPLICATION_%d" of the INI file.
    void BeginIniSection(const std::string& iniPath, WORD index);
    // Reads and reports the keys "Input", "Format" and "Type" that formats 2
    // and 4 share.
    void ReadIniInputFormatType();
    // Writes those keys for the binary and reports it.
    void WriteIniInputFormatType(const std::string& binary);

    int32_t m_iCompress = 0;
    int32_t m_iSwap = 0;
    CBlob m_blob;
    std::string m_strRevision = "N/A";
    WORD m_wSectorSize = 0;
    WORD m_wPaddingBytes = 0;
    BOOL m_bDownloadable = TRUE;
    CFlashArray<CSignature> m_signatures;
    std::string m_strInputFile;
    WORD m_wType = 0;
    WORD m_wFormat = 0;
    WORD m_wAppId = 0;
    WORD m_wInterfaceRevBase = 0;
    WORD m_wInterfaceRevOption = 0;
    WORD m_wDeviceType = 0;
    BOOL m_bFileError = FALSE;
};
