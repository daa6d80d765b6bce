// An application of a format-5 image: type, file id, format, its own
// signatures and its (possibly compressed) image in one record.
#pragma once
#include "fwimage/ApplicationBase.h"

class CApplicationFmt5 : public CApplicationBase {
public:
    // Only the low byte is stored in the image file.
    WORD GetFileId() const { return m_wFileId; }
    void SetFileId(WORD id) { m_wFileId = id; }

    // file id low byte × 256 + type low byte, format, count and each
    // signature, the image as a byte array.
    void Serialize(CArchive& ar) override;
    void Dump() override;
    void ClearAllReports() override;
    using CBaseObject::ReadIni;
    void ReadIni(const std::string& iniPath, WORD index);
    void WriteIni(const std::string& iniPath, WORD index) override;
    void SetSectorSize(WORD words) override { ComputePadding(words); }

    // Smallest archive of an application: two words and two empty counts.
    static constexpr size_t kMinArchiveSize = 8;

protected:
    void _SaveApplicationInfo() override;
    void _LoadApplicationInfo() override;

private:
    WORD m_wFileId = 0;
};
