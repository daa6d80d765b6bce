// A private temporary copy of an application image: a new file of an
// unguessable name, created for this user only (0600), in the folder given,
// else the user's runtime folder, else the system's temporary folder; removed
// when the object goes.
#pragma once
#include <cstddef>
#include <string>

class TempImageFile {
public:
    explicit TempImageFile(const std::string& folder = {});
    ~TempImageFile();
    TempImageFile(const TempImageFile&) = delete;
    TempImageFile& operator=(const TempImageFile&) = delete;
    // Empty when the file could not be made.
    const std::string& Path() const { return m_path; }
    // Puts the bytes in the file (replaced as a whole, kept private); false
    // when there is no file or they could not all be written.
    bool Write(const void* data, size_t size);

private:
    std::string m_path;
};
