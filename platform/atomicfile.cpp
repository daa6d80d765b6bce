#include "platform/atomicfile.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace plat {

bool ReplaceFileContents(const std::string& path, const void* data, size_t size) {
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + ".new" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            out.close();
            ::unlink(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace plat
