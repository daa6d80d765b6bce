/*
 * Loads, checks, writes, builds and extracts a flash file by way of a format object chosen from
 * the format number. Loading reads the whole file, verifies its integrity word and only then lets
 * the format object parse the bytes; writing runs the other way, serializing first and patching
 * the word in last. The methods that give out applications, chapters, scripts and reports work on
 * the format object held in m_pFormat, which each new load or configuration build replaces.
 * References obtained from it earlier must not be used after that.
 */
#include "fwimage/Fwimage.h"

#include "fwimage/FwimageFmt2.h"
#include "fwimage/FwimageFmt4.h"
#include "fwimage/FwimageFmt5.h"
#include "platform/atomicfile.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {
DWORD GetLE32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Null stands for an unknown number, which LoadFshFile reports as an error text rather than an
// exception.
std::unique_ptr<CFwimageFmtBase> MakeFormat(WORD format) {
    switch (format) {
    case 2: return std::make_unique<CFwimageFmt2>();
    case 4: return std::make_unique<CFwimageFmt4>();
    case 5: return std::make_unique<CFwimageFmt5>();
    default: return nullptr;
    }
}
}  // namespace

CFwimage::CFwimage() = default;
CFwimage::~CFwimage() = default;

// Works on a file whose field is still zero and on one already holding the word, so writing and
// checking share it. Bytes after the last whole word are not summed.
DWORD CFwimage::ComputeIntegrityWord(const std::vector<BYTE>& file, size_t checksumOffset) {
    DWORD sum = 0;
    for (size_t i = 0; i + 4 <= file.size(); i += 4) {
        DWORD w = GetLE32(file.data() + i);
        // The integrity field counts as 0 (it is word-aligned in every format
        // but 5, where it straddles two words).
        for (size_t b = 0; b < 4; ++b) {
            // The test goes byte by byte so that the field may start anywhere. With an offset of
            // 10, the word at 8 loses its upper two bytes and the word at 12 its lower two.
            size_t at = i + b;
            if (at >= checksumOffset && at < checksumOffset + 4) w &= ~(static_cast<DWORD>(0xFF) << (8 * b));
        }
        sum += w;
    }
    return kFwimageIntegrityConstant - sum;
}

void CFwimage::LoadFshFile(const std::string& path) {
    m_pFormat.reset();
    m_bLoaded = FALSE;
    m_strLoadError.clear();

    std::error_code ec;
    std::ifstream in;
    // Only regular files are opened; a directory or a missing path leaves the stream closed and
    // takes the error return below.
    if (std::filesystem::is_regular_file(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        m_strLoadError = "[CFwimage::LoadFshFile] ERROR:  Cannot open the flash file " + path;
        return;
    }
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    size_t slash = path.find_last_of("\\/");
    m_strFlashName = slash == std::string::npos ? path : path.substr(slash + 1);

    try {
        if (bytes.size() < 2)
            throw CFshFileException(CArchiveException::endOfFile, "The file is too short to be a flash file.", path);
        // The first two bytes are the format number, low byte first: 05 00 gives 5. m_wFormat
        // keeps it even when the format turns out to be unsupported.
        m_wFormat = static_cast<WORD>(bytes[0] | bytes[1] << 8);
        std::unique_ptr<CFwimageFmtBase> format = MakeFormat(m_wFormat);
        if (!format) {
            m_strLoadError = CBaseObject::Format(
                "[CFwimage::LoadFshFile] ERROR:  Flash file format type %d is not supported!", m_wFormat);
            return;
        }
        // The field's position depends on the format, so the format object must exist before the
        // check. The size test keeps GetLE32 inside the buffer.
        size_t offset = format->GetChecksumOffset();
        if (bytes.size() < offset + 4)
            throw CFshFileException(CArchiveException::endOfFile, "The file ends inside its header.", path);
        DWORD stored = GetLE32(bytes.data() + offset);
        if (ComputeIntegrityWord(bytes, offset) != stored)
            throw CFshFileException(CArchiveException::badIndex,
                                    "The file is damaged: its integrity word does not match its content.", path);
        // The bytes move into the archive, so nothing below may use them. The new format object
        // stays local until it has parsed everything; an exception therefore leaves m_pFormat null
        // and m_bLoaded FALSE.
        CArchive ar(std::move(bytes), path);
        format->Serialize(ar);
        format->Dump();
        m_pFormat = std::move(format);
        m_bLoaded = TRUE;
    } catch (const CFshFileException& e) {
        m_strLoadError = "[CFwimage::LoadFshFile] ERROR:  " + e.GetText();
        throw;
    } catch (const CArchiveException& e) {
        m_strLoadError = std::string("[CFwimage::LoadFshFile] ERROR:  ") + e.What();
        throw;
    }
}

std::string CFwimage::GetFlashIniFileName() { return plat::ConfigFolder() + "/flash.ini"; }

void CFwimage::LoadFshFile() {
    std::string ini = GetFlashIniFileName();
    char dir[300] = {0};
    char file[300] = {0};
    GetPrivateProfileString("FLASH", "path", "./", dir, sizeof dir, ini.c_str());
    GetPrivateProfileString("FLASH", "file", "fpsta102.fsh", file, sizeof file, ini.c_str());
    // Folder and name are joined without a separator, so the path entry has to end in a slash. The
    // defaults give "./fpsta102.fsh".
    LoadFshFile(std::string(dir) + file);
}

BOOL CFwimage::CreateFwimage(BYTE) {
    m_strError.clear();
    if (!m_pFormat) {
        m_strError = "[CFwimage::CreateFwimage] ERROR:  There is no image to write.";
        return FALSE;
    }
    CArchive ar;
    m_pFormat->Serialize(ar);
    // The padding below turns 13 bytes into 16 and 16 into 20, so the file ends on a whole word
    // and no byte escapes the sum.
    std::vector<BYTE> bytes = ar.Buffer();
    // 1 to 4 zero bytes of padding, then the integrity word.
    bytes.resize(bytes.size() + (4 - bytes.size() % 4), 0);
    size_t offset = m_pFormat->GetChecksumOffset();
    if (bytes.size() >= offset + 4) {
        // Computed only now because the word depends on the padded length and on all the content.
        // It is stored low byte first, as GetLE32 reads it back.
        DWORD word = ComputeIntegrityWord(bytes, offset);
        for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<BYTE>(word >> (8 * b));
    }
    const std::string& out = m_pFormat->GetOutputFile();
    // A failed write is noted both in m_strError and in the report of the format object.
    if (out.empty() || !plat::ReplaceFileContents(out, bytes.data(), bytes.size())) {
        m_strError = "[CFwimage::CreateFwimage] ERROR:  Cannot write the flash file " + out;
        m_pFormat->AddReportLine("%s", m_strError.c_str());
        return FALSE;
    }
    return TRUE;
}

void CFwimage::SetFshFilename(const std::string& name) {
    m_strOutputFile = name;
    if (m_pFormat) m_pFormat->SetOutputFile(name);
}

UINT CFwimage::GetApplicationCount() const { return m_pFormat ? m_pFormat->GetApplicationCount() : 0; }

CApplicationBase& CFwimage::GetApplication(UINT i) {
    if (!m_pFormat || i >= m_pFormat->GetApplicationCount())
        throw std::out_of_range(CBaseObject::Format("Application %u does not exist; the image has %u.", i,
                                                    GetApplicationCount()));
    return m_pFormat->GetApplication(i);
}

UINT CFwimage::GetChapterCount() const {
    // Formats 2 and 4 count as having no chapters, although GetChapter still returns the built-in
    // pages they added.
    if (!m_pFormat || m_pFormat->GetFormatNumber() != 5) return 0;
    return static_cast<UINT>(m_pFormat->GetChapters().size());
}

std::string CFwimage::GetChapter(UINT i) const {
    if (!m_pFormat || i >= m_pFormat->GetChapters().size()) return {};
    return m_pFormat->GetChapters()[i];
}

BOOL CFwimage::HasScripts() const {
    if (!m_pFormat) throw std::logic_error("There is no image.");
    auto* f5 = dynamic_cast<CFwimageFmt5*>(m_pFormat.get());
    return f5 && !f5->GetScripts().empty() ? TRUE : FALSE;
}

// Throws std::logic_error without an image, because HasScripts does; it does not return 0 in that
// case.
UINT CFwimage::GetScriptCount() const {
    if (!HasScripts()) return 0;
    return static_cast<UINT>(static_cast<CFwimageFmt5*>(m_pFormat.get())->GetScripts().size());
}

CScript& CFwimage::GetScript(UINT i) {
    if (!HasScripts()) throw std::out_of_range("The image has no scripts.");
    auto& scripts = static_cast<CFwimageFmt5*>(m_pFormat.get())->GetScripts();
    // With three scripts, index 3 gives std::invalid_argument and index 4 std::out_of_range, so
    // the two tests must stay separate.
    if (i > scripts.size())
        throw std::out_of_range(CBaseObject::Format("Script %u does not exist; the image has %zu scripts.", i,
                                                    scripts.size()));
    if (i == scripts.size())
        throw std::invalid_argument(CBaseObject::Format("Script %u does not exist; the image has %zu scripts.", i,
                                                        scripts.size()));
    return scripts[i];
}

std::vector<std::string>& CFwimage::GetReport() {
    // The same vector is refilled on each call, so a reference from an earlier call shows the new
    // content.
    m_report.clear();
    if (m_pFormat) m_pFormat->AppendReport(m_report);
    return m_report;
}

void CFwimage::DumpFile(std::vector<std::string>& list) {
    if (m_pFormat) m_pFormat->DumpFile(list);
}

BOOL CFwimage::Extract(const std::string& path) {
    m_strError.clear();
    if (path.empty()) {
        // Would write the configuration and binaries into the current folder.
        m_strError = "[CFwimage::Extract] ERROR:  No configuration file name given.";
        return FALSE;
    }
    if (!m_pFormat) {
        m_strError = "[CFwimage::Extract] ERROR:  There is no image to extract.";
        return FALSE;
    }
    if (!m_pFormat->SaveConfigurationFile(path)) {
        m_strError = "[CFwimage::Extract] ERROR:  The configuration " + path + " was not written completely.";
        return FALSE;
    }
    return TRUE;
}

BOOL CFwimage::LoadConfigurationFile(const std::string& path) {
    m_pFormat.reset();
    m_bLoaded = FALSE;
    m_strError.clear();
    // Anything but 4 builds format 5, so a configuration that says 2 does too.
    int format = static_cast<int32_t>(GetPrivateProfileInt("Output", "Format", 5, path.c_str()));
    if (format == 4)
        m_pFormat = std::make_unique<CFwimageFmt4>();
    else
        m_pFormat = std::make_unique<CFwimageFmt5>();
    m_wFormat = m_pFormat->GetFormatNumber();
    // On failure the format object is kept, so GetReport can still tell what went wrong. m_bLoaded
    // stays FALSE even on success, as only LoadFshFile sets it.
    if (!m_pFormat->LoadConfigurationFile(path)) {
        m_strError = "[CFwimage::LoadConfigurationFile] ERROR:  The image could not be built from " + path + ".";
        return FALSE;
    }
    return TRUE;
}
