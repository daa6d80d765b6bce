/*
 * Checks the zlib wrapper three ways: its streams must open in Python's zlib and Python's in the
 * wrapper, a run of zeros must shrink sharply, and damaged or cut input must give a specific zlib
 * error code. Test data comes from a seeded generator, so a failure repeats exactly. The first
 * test passes its data through files in a temporary folder and needs /usr/bin/python3; the others
 * stay in memory.
 */
#include "drivelink/ZLibUtility.h"

#include "TestUtil.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace {

std::vector<BYTE> Noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<BYTE> v(n);
    // Mildly compressible: a small alphabet.
    for (auto& b : v) b = static_cast<BYTE>("abcdefgh0123"[gen() % 12]);
    return v;
}

// Python's zlib module, an independent user of the stream format.
bool PyZlib(const char* op, const std::string& in, const std::string& out) {
    // With -c, sys.argv[0] is "-c" itself, so the filler "x" is argv[1] and the two paths land in
    // argv[2] and argv[3].
    std::string cmd = std::string("/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[2],'rb').read(); "
                                  "open(sys.argv[3],'wb').write(zlib.") +
                      op + "(d))\" x '" + in + "' '" + out + "'";
    return dltest::Run(cmd) == 0;
}

TEST(ZLibUtility, RoundTripsAgainstZlibToolsForEverySize) {
    dltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::vector<std::vector<BYTE>> inputs = {
        {}, {0x41}, std::vector<BYTE>(10000, 0), Noise(65535, 1), Noise(65536, 2), Noise(200000, 3),
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.size());
        std::vector<BYTE> packed;
        ASSERT_EQ(ZLibUtility::CompressBuffer(input, packed), Z_OK);
        // Ours -> python.
        dltest::WriteFile(dir.File("ours.z"), packed);
        ASSERT_TRUE(PyZlib("decompress", dir.File("ours.z"), dir.File("ours.raw")));
        EXPECT_EQ(dltest::ReadFile(dir.File("ours.raw")), input);
        // Python -> ours.
        dltest::WriteFile(dir.File("in.raw"), input);
        ASSERT_TRUE(PyZlib("compress", dir.File("in.raw"), dir.File("py.z")));
        // Starts non-empty so that output appended to old content, or left untouched for the empty
        // input, would show.
        std::vector<BYTE> unpacked{9, 9};
        ASSERT_EQ(ZLibUtility::DecompressBuffer(dltest::ReadFile(dir.File("py.z")), unpacked), Z_OK);
        EXPECT_EQ(unpacked, input);
    }
}

TEST(ZLibUtility, ZerosCompressShort) {
    std::vector<BYTE> zeros(10000, 0), packed, back;
    ASSERT_EQ(ZLibUtility::CompressBuffer(zeros, packed), Z_OK);
    EXPECT_LT(packed.size(), 100u);
    ASSERT_EQ(ZLibUtility::DecompressBuffer(packed, back), Z_OK);
    EXPECT_EQ(back, zeros);
}

TEST(ZLibUtility, DamagedAndTruncatedDataFail) {
    std::vector<BYTE> input = Noise(5000, 7), packed, out;
    ASSERT_EQ(ZLibUtility::CompressBuffer(input, packed), Z_OK);

    std::vector<BYTE> damaged = packed;
    // The low four bits of a zlib stream's first byte name the method, 8 for deflate; flipping
    // them gives 7.
    damaged[0] ^= 0xFF;  // header
    EXPECT_EQ(ZLibUtility::DecompressBuffer(damaged, out), Z_DATA_ERROR);
    damaged = packed;
    // The data before the trailer is intact, so this is found only after everything has been
    // inflated.
    damaged[packed.size() - 1] ^= 0xFF;  // checksum
    EXPECT_EQ(ZLibUtility::DecompressBuffer(damaged, out), Z_DATA_ERROR);

    // What remains is valid as far as it goes, hence a shortage code and not a data error.
    std::vector<BYTE> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    EXPECT_EQ(ZLibUtility::DecompressBuffer(truncated, out), Z_BUF_ERROR);
    EXPECT_EQ(ZLibUtility::DecompressBuffer({}, out), Z_BUF_ERROR);

    // The partial form hands back what the truncated input held.
    std::vector<BYTE> part;
    EXPECT_EQ(ZLibUtility::DecompressPartialBuffer(truncated, part), Z_BUF_ERROR);
    ASSERT_FALSE(part.empty());
    // Compares a prefix, since how much comes back depends on where the cut fell.
    EXPECT_TRUE(std::equal(part.begin(), part.end(), input.begin()));
    EXPECT_EQ(ZLibUtility::DecompressPartialBuffer(packed, part), Z_OK);
    EXPECT_EQ(part, input);
}

}  // namespace
