// Temporary folders and small file helpers for the image tests.
#pragma once
#include "fwimage/Signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fwtest {

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces earlier content; the stream closes on return, so the bytes can be read back at once. A
// failed write is not reported.
inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Without CALDX_SOURCE_DIR the path is relative, as in ./tests/fixtures/fwimage/a.bin, so tests
// must then run from the source root.
inline std::string Fixture(const std::string& name) {
    const char* src = std::getenv("CALDX_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/fixtures/fwimage/" + name;
}

// A unique folder per test, removed afterwards; HOME points into it.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array.
        char tmpl[] = "/tmp/fwimage_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("HOME", dir.c_str(), 1);
        // By the XDG convention this variable overrides the default under HOME, so it must go too.
        unsetenv("XDG_CONFIG_HOME");
        CSignature::SetDoNotCare(-1);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports failure without throwing, so leftovers do not fail the
        // test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

}  // namespace fwtest
