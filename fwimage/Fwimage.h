// One firmware image file (".fsh"): loads it, writes it, builds it from a
// builder configuration and extracts it back into one.
#pragma once
#include "fwimage/ApplicationBase.h"
#include "fwimage/FshFileException.h"
#include "fwimage/FwimageFmtBase.h"
#include "fwimage/Script.h"

#include <memory>
#include <string>
#include <vector>

class CFwimage {
public:
    CFwimage();
    CFwimage(const CFwimage&) = delete;
    CFwimage& operator=(const CFwimage&) = delete;
    virtual ~CFwimage();

    // Loads an image. A file that cannot be opened, or an unknown format
    // number, leaves IsLoaded() FALSE (GetLoadError() says why). A file
    // whose integrity word does not match, or whose lengths and counts do
    // not fit its bytes, is refused with a CArchiveException (a
    // CFshFileException with its text where the image says what is wrong).
    void LoadFshFile(const std::string& path);
    // Loads the file named by [FLASH] path and file of "flash.ini".
    void LoadFshFile();
    // Writes the image to its output file name: a new file replaces the old
    // one once it is complete. FALSE without an image or when the file
    // cannot be written (GetError() says why).
    BOOL CreateFwimage(BYTE unused = 0);

    BOOL IsLoaded() const { return m_bLoaded; }
    const std::string& GetFlashName() const { return m_strFlashName; }
    CFwimageFmtBase* GetConfig() const { return m_pFormat.get(); }
    // Why the last load left the image unloaded; empty after a good load.
    const std::string& GetLoadError() const { return m_strLoadError; }
    // Why the last build, write or extraction failed; empty after a good one.
    const std::string& GetError() const { return m_strError; }

    void SetFormat(UINT n) { m_wFormat = static_cast<WORD>(n); }
    WORD GetFormat() const { return m_wFormat; }
    void SetFshFilename(const std::string& name);

    UINT GetApplicationCount() const;
    // std::out_of_range without an image or for an index beyond the applications.
    CApplicationBase& GetApplication(UINT i);
    UINT GetChapterCount() const;
    std::string GetChapter(UINT i) const;
    // std::logic_error without an image.
    BOOL HasScripts() const;
    UINT GetScriptCount() const;
    // Script i; no scripts, or i beyond the count, throws std::out_of_range
    // (i equal to the count std::invalid_argument, which callers tell apart).
    CScript& GetScript(UINT i);

    std::vector<std::string>& GetReport();
    virtual void DumpFile(std::vector<std::string>& list);
    // Writes the image as a builder configuration at path, with its
    // application binaries beside it. FALSE for an empty path, without an
    // image, or when a file cannot be written (GetError() says why).
    BOOL Extract(const std::string& path);
    // Builds the image from a builder configuration: [Output] Format 4
    // gives a format-4 image, anything else format 5. FALSE when the file
    // or an application's input cannot be read (the report says which).
    BOOL LoadConfigurationFile(const std::string& path);

    // Where "flash.ini" lives: the program's settings folder.
    static std::string GetFlashIniFileName();
    // The integrity word of a whole file: the constant minus the sum of its
    // little-endian 32-bit words, the word at checksumOffset taken as 0.
    static DWORD ComputeIntegrityWord(const std::vector<BYTE>& file, size_t checksumOffset);

private:
    std::unique_ptr<CFwimageFmtBase> m_pFormat;
    std::vector<std::string> m_report;
    WORD m_wFormat = 0;
    std::string m_strOutputFile;
    std::string m_strFlashName;
    std::string m_strLoadError;
    std::string m_strError;
    BOOL m_bLoaded = FALSE;
};
