// An application of a format-2 image: one binary, sized in 16-bit words.
#pragma once
#include "fwimage/ApplicationBase.h"

class CApplicationFmt2 : public CApplicationBase {
public:
    // The header record the image writes before the body: the number of
    // 16-bit words (4 bytes). Loading sizes the image from it.
    void SerializeHeader(CArchive& ar);
    // The body: the image bytes.
    void Serialize(CArchive& ar) override;
    void ClearAllReports() override { ClearReport(); }
    using CBaseObject::ReadIni;
    void ReadIni(const std::string& iniPath, WORD index);
    void SetSectorSize(WORD words) override { ComputePadding(words); }

protected:
    void _SaveApplicationInfo() override;
    void _LoadApplicationInfo() override;

private:
    size_t m_headerSize = 0;  // bytes announced by the header, while loading
};
