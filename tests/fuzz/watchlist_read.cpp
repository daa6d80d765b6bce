// Watch-list files: any bytes are read through the file reader; whatever it
// keeps must be entries of one to four non-zero ids, and writing them back
// and reading that again must give the same entries without complaint.
#include "FuzzFiles.h"
#include "zentar/WatchListFile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string file = fuzz::Path("list.wch");
    static const std::string copy = fuzz::Path("copy.wch");
    fuzz::WriteFile(file, data, size);
    WatchListFile::Contents c;
    std::string error;
    if (!WatchListFile::Read(file, c, error)) {
        if (error.empty() || size <= WatchListFile::kMaxFileBytes) std::abort();
        return 0;
    }
    for (const WatchListFile::Entry& e : c.entries) {
        if (e[0] == 0 || e[4] != 0) std::abort();
        for (size_t i = 1; i < e.size(); ++i)
            if (e[i - 1] == 0 && e[i] != 0) std::abort();
    }
    if (!WatchListFile::Write(copy, c.entries, error)) std::abort();
    WatchListFile::Contents again;
    if (!WatchListFile::Read(copy, again, error) || !again.error.empty() || again.entries != c.entries) std::abort();
    return 0;
}
