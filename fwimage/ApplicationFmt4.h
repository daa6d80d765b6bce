// An application of a format-4 image: type, byte count and format in the
// image's header table, the bytes in the body.
#pragma once
#include "fwimage/ApplicationBase.h"

class CApplicationFmt4 : public CApplicationBase {
public:
    // The header record: type (2 bytes), byte count (4), format (2).
    void SerializeHeader(CArchive& ar);
    // The body: the image bytes. A loaded module application (type 5) takes
    // its signature and revision from its image.
    void Serialize(CArchive& ar) override;
    void ClearAllReports() override { ClearReport(); }
    using CBaseObject::ReadIni;
    void ReadIni(const std::string& iniPath, WORD index);
    void SetSectorSize(WORD words) override { ComputePadding(words); }

    // Size of one header record in the file.
    static constexpr size_t kHeaderSize = 8;
    // A module application (type 5) starts with its identity: the signature
    // bytes at 10..13 and the revision at 20..23. A shorter image is refused
    // both when it is built and when it is loaded.
    static constexpr WORD kModuleType = 5;
    static constexpr size_t kModuleIdentitySize = 24;

protected:
    void _SaveApplicationInfo() override;
    void _LoadApplicationInfo() override;

private:
    size_t m_headerSize = 0;
};
