// Program blobs: packing of cabinet and code, unpacking, the auto-start
// program, against Python's zlib as an independent peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "RegistryFixture.h"
#include "platform/gui/msgbox.h"
#include "drivelink/ZLibUtility.h"
#include "registry/ProgramBlob.h"
#include "tests/drivelink/TestUtil.h"

namespace {

CByteArray Bytes(const std::string& s) { return CByteArray(s.begin(), s.end()); }

// The fixed seed makes the bytes the same on each run. Such bytes give zlib nothing to shorten,
// which the case of a cabinet that must stay uncompressed relies on.
CByteArray Noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    CByteArray out(n);
    for (auto& b : out) b = static_cast<BYTE>(gen());
    return out;
}

// The text of op is spliced in after "zlib." and called with the input, so it may be a plain
// function or a chain such as decompressobj().decompress. The paths stand in single quotes in the
// shell command and so must not hold one themselves.
bool PyZlib(const char* op, const std::string& in, const std::string& out) {
    const std::string cmd = std::string("/usr/bin/python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
                                        "open(sys.argv[2],'wb').write(zlib.") +
                            op + "(d))\" '" + in + "' '" + out + "'";
    return dltest::Run(cmd) == 0;
}

}  // namespace

// The table's prefix is in bytes while ipStartOffset counts 16-bit words: "ABCDE" is padded from 5
// to 6 bytes and gives offset 3.
TEST(ProgramBlob, PacksCabinetInFrontOfTerminatedCode) {
    struct Case {
        const char* what;
        int rev;
        CByteArray cabinet;
        CByteArray code;
        size_t prefix;
        uint16_t compression;
        CByteArray codeAfter;  // the code part after the prefix
    };
    // Term is the pair 0x00 0x38. A lone 0x38 is not taken for one, so that code grows to three
    // bytes. Noise of 301 bytes is padded to 302 and stored as it is with type 2, since type 3 is
    // only for a cabinet that zlib makes shorter.
    const std::vector<Case> cases = {
        {"odd cabinet, rev 15", 15, Bytes("ABCDE"), {0x00, 0x0A}, 6, 2, {0x00, 0x0A, 0x00, 0x38}},
        {"terminated code keeps one Term", 15, Bytes("AB"), {0x00, 0x0A, 0x00, 0x38}, 2, 2, {0x00, 0x0A, 0x00, 0x38}},
        {"empty code gets a Term", 15, {}, {}, 0, 2, {0x00, 0x38}},
        {"one-byte code gets a Term", 15, {}, {0x38}, 0, 2, {0x38, 0x00, 0x38}},
        {"before rev 10", 9, Bytes("AB"), {}, 2, 1, {0x00, 0x38}},
        {"rev 21, noise does not shrink", 21, Noise(301, 7), {}, 302, 2, {0x00, 0x38}},
        {"rev 21, empty cabinet", 21, {}, {}, 0, 2, {0x00, 0x38}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Pack rewrites both buffers, so each case hands it copies and keeps its own for
        // comparison.
        CByteArray code = c.code, cabinet = c.cabinet;
        ProgramBlob::Packing p;
        ASSERT_EQ(ProgramBlob::Pack(code, cabinet, c.rev, p), S_OK);
        EXPECT_EQ(p.compressionType, c.compression);
        EXPECT_EQ(p.ipStartOffset, c.prefix / 2);
        // This has to stop the test on a mismatch: the slices below would run past the end of a
        // code shorter than the prefix.
        ASSERT_EQ(code.size(), c.prefix + c.codeAfter.size());
        EXPECT_EQ(CByteArray(code.begin() + static_cast<long>(c.prefix), code.end()), c.codeAfter);
        EXPECT_EQ(cabinet.size() % 2, 0u);  // padded in place
        // With type 3 the prefix is a zlib stream, not the cabinet's own bytes, so a direct
        // comparison fits the other types only.
        if (c.compression != 3) {
            EXPECT_EQ(CByteArray(code.begin(), code.begin() + static_cast<long>(c.prefix)), cabinet);
        }
    }
}

// Each side reads what the other wrote, so an error that our packing and unpacking share cannot
// hide. The text is 200 lines of 30 bytes plus one, 6001 bytes, which Pack pads to 6002 before
// compressing.
TEST(ProgramBlob, CompressedCabinetInflatesWithPythonZlibAndBack) {
    dltest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    std::string text;
    for (int i = 0; i < 200; ++i) text += "Menu.11.31 = 3  ' Drive mode\r\n";
    text += "X";  // odd: padded before compressing
    CByteArray cabinet = Bytes(text), code = {0x00, 0x0A};
    ProgramBlob::Packing p;
    ASSERT_EQ(ProgramBlob::Pack(code, cabinet, 21, p), S_OK);
    ASSERT_EQ(p.compressionType, 3);
    ASSERT_TRUE(p.compressed);
    EXPECT_LT(p.storedCabinet, cabinet.size());
    EXPECT_EQ(p.storedCabinet % 2, 0u);

    // Ours -> Python: the stored prefix is a zlib stream (plus at most a pad byte).
    CByteArray prefix(code.begin(), code.begin() + p.ipStartOffset * 2);
    dltest::WriteFile(dir.File("ours.z"), prefix);
    // A decompressobj keeps bytes behind the end of the stream apart from its output, so a pad
    // byte after the stream does not show up in the file.
    ASSERT_TRUE(PyZlib("decompressobj().decompress", dir.File("ours.z"), dir.File("ours.raw")));
    // The cabinet was padded in place by Pack, so the inflated 6002 bytes include the pad byte.
    EXPECT_EQ(dltest::ReadFile(dir.File("ours.raw")), cabinet);

    // Python -> ours: a cabinet that Python compressed unpacks.
    dltest::WriteFile(dir.File("in.raw"), cabinet);
    ASSERT_TRUE(PyZlib("compress", dir.File("in.raw"), dir.File("py.z")));
    CByteArray packed = dltest::ReadFile(dir.File("py.z"));
    // A stream of odd length would lose its last byte when the size is halved into a word offset,
    // so it is padded before the offset is taken.
    ProgramBlob::PadCabinet(packed);
    const uint16_t offset = static_cast<uint16_t>(packed.size() / 2);
    CByteArray program = packed;
    program.insert(program.end(), {0x00, 0x0A, 0x00, 0x38});
    CByteArray back;
    ASSERT_EQ(ProgramBlob::Unpack(program, back, offset, 3), S_OK);
    // Python compressed the padded 6002 bytes, and Unpack gives back the 6001 of the text.
    EXPECT_EQ(back, Bytes(text));  // without the pad byte
    EXPECT_EQ(program, (CByteArray{0x00, 0x0A, 0x00, 0x38}));
}

// What is packed unpacks to the same text and code, whatever the text's
// length and compression.
TEST(ProgramBlob, APackedProgramUnpacksToTheSameTextAndCode) {
    // The texts cover odd, even and empty lengths: 5, 6, 1, 0, then 1700 bytes that repeat and
    // 1705 that nearly do. The revisions cover the different compression types.
    std::string repeated;
    for (int i = 0; i < 100; ++i) repeated += "Wait For Time 5\r\n";
    for (int rev : {9, 15, 21})
        for (const std::string& text : {std::string("End\r\n"), std::string("Ends\r\n"), std::string("x"), std::string(),
                                        repeated, repeated + "End\r\n"}) {
            SCOPED_TRACE(std::to_string(rev) + ": " + std::to_string(text.size()));
            // The code already ends in Term. Pack adds no second one and Unpack leaves it in
            // place, so an exact comparison with the original works.
            const CByteArray original = {0x00, 0x2B, 0x00, 0x38};
            CByteArray code = original, cabinet = Bytes(text);
            ProgramBlob::Packing p;
            ASSERT_EQ(ProgramBlob::Pack(code, cabinet, rev, p), S_OK);
            CByteArray back;
            ASSERT_EQ(ProgramBlob::Unpack(code, back, p.ipStartOffset, p.compressionType), S_OK);
            EXPECT_EQ(back, Bytes(text));
            EXPECT_EQ(code, original);
        }
}

// The limit counts cabinet, code and the added Term together: 100 + 65434 + 2 is 65536 and fits,
// one more code byte makes 65537 and fails. The code is filled with 1 so that it does not already
// end in Term.
TEST(ProgramBlob, SizeLimitIsExactly65536Bytes) {
    CByteArray cabinet(100, 'a');
    CByteArray fits(65536 - 100 - 2, 1), over(65536 - 100 - 1, 1);
    ProgramBlob::Packing p;
    ASSERT_EQ(ProgramBlob::Pack(fits, cabinet, 15, p), S_OK);
    EXPECT_EQ(fits.size(), 65536u);
    const CByteArray before = over;
    // A refused Pack still leaves its Term on the code, so a caller cannot count on an untouched
    // buffer after E_FAIL.
    EXPECT_EQ(ProgramBlob::Pack(over, cabinet, 15, p), E_FAIL);
    EXPECT_EQ(over.size(), before.size() + 2);  // terminated, nothing put in front
}

TEST(ProgramBlob, UnpackRefusesWhatItCannotReadAndChangesNothing) {
    CByteArray goodZ;
    ASSERT_EQ(ZLibUtility::CompressBuffer(CByteArray(1000, 'x'), goodZ), 0);
    CByteArray truncated(goodZ.begin(), goodZ.begin() + static_cast<long>(goodZ.size() / 2));
    // An even length lets the word offset cover the whole stream, so the missing half is what
    // makes Unpack fail and not a byte cut off by the halving.
    if (truncated.size() % 2) truncated.pop_back();
    CByteArray garbage = {0x12, 0x34, 0x56, 0x78};
    struct Case {
        const char* what;
        CByteArray code;
        uint16_t offset;
        uint16_t compression;
        HRESULT expected;
    };
    // Offset 3 means 6 bytes, more than the 4 there are. 0xFFFF marks a program that is not packed
    // and gives S_FALSE, which SUCCEEDED accepts, so callers that care must compare the value. The
    // garbage fails at its header: the low four bits of 0x12 are 2, where zlib needs 8 for
    // deflate.
    const std::vector<Case> cases = {
        {"offset past the code", {0x41, 0x42, 0x00, 0x38}, 3, 2, E_FAIL},
        {"not packed", {0x41, 0x42, 0x00, 0x38}, 0xFFFF, 2, S_FALSE},
        {"truncated zlib", truncated, static_cast<uint16_t>(truncated.size() / 2), 3, E_FAIL},
        {"not zlib at all, small", garbage, 2, 3, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CByteArray code = c.code, cabinet = Bytes("keep");
        EXPECT_EQ(ProgramBlob::Unpack(code, cabinet, c.offset, c.compression), c.expected);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(cabinet, Bytes("keep"));
    }
}

// Recognition needs both the offset and the content. Bare code with a packed program's offset is
// not packed, and neither is a packed code whose offset says kNotPacked.
TEST(ProgramBlob, PackedProgramIsRecognisedSoPackingTwiceChangesNothing) {
    for (int rev : {9, 15, 21}) {
        SCOPED_TRACE(rev);
        std::string text(500, 'q');
        CByteArray cabinet = Bytes(text), code = {0x00, 0x0A};
        ProgramBlob::Packing p;
        ASSERT_EQ(ProgramBlob::Pack(code, cabinet, rev, p), S_OK);
        EXPECT_TRUE(ProgramBlob::IsPacked(code, cabinet, p.ipStartOffset, rev));
        EXPECT_FALSE(ProgramBlob::IsPacked(CByteArray{0x00, 0x0A, 0x00, 0x38}, cabinet, p.ipStartOffset, rev));
        EXPECT_FALSE(ProgramBlob::IsPacked(code, cabinet, ProgramBlob::kNotPacked, rev));
    }
}

// The table is indexed by program number and holds instance ids, with 0 for a program that does
// not exist. A call carries the instance number, the id less 0x8400, so program 21 with id 0x8406
// is called as 6. Program 0 is not in the call order.
TEST(ProgramBlob, AutoStartCallsSystemProgramsInTheFixedOrder) {
    std::vector<RegistryIdType> table(22, 0);
    table[0] = 0x8400;
    const std::vector<std::pair<unsigned, RegistryIdType>> present = {
        {1, 0x8401}, {5, 0x8402}, {7, 0x8403}, {10, 0x8404}, {12, 0x8405}, {21, 0x8406}};
    for (auto [p, id] : present) table[p] = id;
    EXPECT_EQ(ProgramBlob::CallOrder(3), (std::vector<unsigned>{1, 2}));

    // Takes the code apart into calls of ten bytes, high byte first: 0x000A, four bytes of
    // instance, two bytes passed over here, two bytes of op. What remains must be the two-byte
    // Term. The checks are EXPECTs because an ASSERT cannot stand in a function that returns a
    // value.
    auto calls = [](const CByteArray& code) {
        std::vector<std::pair<uint32_t, uint16_t>> out;  // (instance, op)
        size_t i = 0;
        while (i + 10 <= code.size()) {
            EXPECT_EQ((code[i] << 8) | code[i + 1], 0x000A);
            // The first byte is widened before its shift by 24, since a promoted int could be
            // shifted into its sign bit.
            const uint32_t n = (uint32_t(code[i + 2]) << 24) | (code[i + 3] << 16) | (code[i + 4] << 8) | code[i + 5];
            out.emplace_back(n, static_cast<uint16_t>((code[i + 8] << 8) | code[i + 9]));
            i += 10;
        }
        EXPECT_EQ(code.size() - i, 2u);
        EXPECT_EQ(code[i + 1], 0x38);
        return out;
    };
    using Calls = std::vector<std::pair<uint32_t, uint16_t>>;
    // Programs 1, 21, 5, 12, 7, 10 by their instance numbers.
    const Calls sys = {{1, 0x3A}, {6, 0x3A}, {2, 0x3A}, {5, 0x3A}, {3, 0x3A}, {4, 0x3A}};
    EXPECT_EQ(calls(ProgramBlob::AutoStartCode(1, table)), sys);
    // With 2 as the first argument two calls with op 0x6C, to instances 1 and 0, go ahead of the
    // same system calls.
    Calls xol = {{1, 0x6C}, {0, 0x6C}};
    xol.insert(xol.end(), sys.begin(), sys.end());
    EXPECT_EQ(calls(ProgramBlob::AutoStartCode(2, table)), xol);
}

// ---- the registry's program objects ----

namespace {

RegNode* ProgramNode(CoRegistry& reg, RegistryIdType object, RegistryIdType instance, RegistryIdType item) {
    return reg.GetRegNode(Addr{object, instance, item});
}
// Gives the node's own array, not a copy: the tests write a program through the pointer and read
// it again after encoding or decoding. Null if the node or its value is missing or is not a byte
// array.
CByteArray* Blob(CoRegistry& reg, RegistryIdType object, RegistryIdType instance, RegistryIdType item) {
    TqlVariant v;
    RegNode* n = ProgramNode(reg, object, instance, item);
    if (!n || !n->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY) return nullptr;
    return v.pTqlBytes;
}

}  // namespace

TEST(RegistryPrograms, PackAndUnpackUserProgramsInPlace) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 2), S_OK);
    CByteArray* code = Blob(*reg, RID_Program, 0x8401, RID_Code);
    CByteArray* cabinet = Blob(*reg, RID_Program, 0x8401, RID_cvxCabinet);
    ASSERT_TRUE(code && cabinet);
    *cabinet = Bytes("Wait For Time 1\r\n");
    *code = {0x00, 0x0A, 0x00, 0x00, 0x00, 0x01};

    ASSERT_EQ(reg->EncodePrograms(RID_Program), S_OK);
    const CByteArray packed = *code;
    // The cabinet of 17 bytes is padded to 18, which makes 9 words.
    EXPECT_EQ(IntOf(*reg, Addr{RID_Program, 0x8401, RID_IPStartOffset}), 9);
    EXPECT_EQ(IntOf(*reg, Addr{RID_Program, 0x8401, RID_CompressionType}), 2);
    // Encoding twice gives the same blob.
    ASSERT_EQ(reg->EncodePrograms(RID_Program), S_OK);
    // If the second run did not notice the packed state, it would put the cabinet in front once
    // more.
    EXPECT_EQ(*code, packed);

    ASSERT_EQ(reg->DecodePrograms(RID_Program), S_OK);
    EXPECT_EQ(*cabinet, Bytes("Wait For Time 1\r\n"));
    EXPECT_EQ(*code, (CByteArray{0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x38}));
    // This offset marks the program as not packed, which is how the next decoding knows that there
    // is no prefix to take off.
    EXPECT_EQ(IntOf(*reg, Addr{RID_Program, 0x8401, RID_IPStartOffset}), 0xFFFF);
    // Decoding twice strips nothing more.
    ASSERT_EQ(reg->DecodePrograms(RID_Program), S_OK);
    EXPECT_EQ(*code, (CByteArray{0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x38}));
}

// Cabinet 2, code 65533 and the added Term 2 make 65537 bytes, one over the limit. The answer
// object stands first so that it catches the boxes of everything after it.
TEST(RegistryPrograms, TooBigProgramIsShownAndStopsPacking) {
    plat::ScopedMessageBoxAnswer boxes;
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
    CByteArray* code = Blob(*reg, RID_Program, 0x8400, RID_Code);
    ASSERT_TRUE(code);
    *Blob(*reg, RID_Program, 0x8400, RID_cvxCabinet) = CByteArray(2, 'a');
    *code = CByteArray(65536 - 2 - 1, 1);
    EXPECT_EQ(reg->EncodePrograms(RID_Program), E_FAIL);
    // A first use of the settings in a fresh process may show a box of its own.
    EXPECT_EQ(std::count_if(boxes.Shown().begin(), boxes.Shown().end(),
                            [](const plat::MessageBoxRequest& r) {
                                return r.text == "User Program 0 is to big - Cannot continue";
                            }),
              1);
}

// Offset 40 means 80 bytes in a code of 4. Unlike 0xFFFF it claims a packed program, so decoding
// has to fail and not skip it.
TEST(RegistryPrograms, UnpackableProgramFailsAndStaysAsItWas) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
    CByteArray* code = Blob(*reg, RID_Program, 0x8400, RID_Code);
    ASSERT_TRUE(code);
    *code = {0x41, 0x42, 0x00, 0x38};
    TqlVariant offset(static_cast<unsigned short>(40));
    ASSERT_EQ(reg->SetAttribute(Addr{RID_Program, 0x8400, RID_IPStartOffset}, ATTR_cvxValue, offset), S_OK);
    EXPECT_EQ(reg->DecodePrograms(RID_Program), E_FAIL);
    EXPECT_EQ(*code, (CByteArray{0x41, 0x42, 0x00, 0x38}));
}

// Asking for a program's instance creates it the first time and gives the same id afterwards.
// Deleting the system programs clears entry 5 but leaves 0 and 10, so the table ends at index 10
// with 11 entries.
TEST(RegistryPrograms, SystemProgramTableKeepsProgramsZeroAndTen) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    RegistryIdType id = 0;
    EXPECT_EQ(reg->GetEncodeProgramInstance(255, id), E_INVALIDARG);
    EXPECT_EQ(reg->GetEncodeProgramInstance(0xFFFF, id), E_INVALIDARG);
    ASSERT_EQ(reg->GetEncodeProgramInstance(5, id), S_OK);
    ASSERT_TRUE(IsInstanceId(id));
    RegistryIdType again = 0;
    ASSERT_EQ(reg->GetEncodeProgramInstance(5, again), S_OK);
    EXPECT_EQ(again, id);
    TqlVariant name;
    ASSERT_EQ(reg->GetAttribute(Addr{RID_SysProgram, id, RID_Name}, ATTR_cvxValue, name), S_OK);
    EXPECT_EQ(name.GetText().substr(0, 10), "AutoStart5");

    ASSERT_EQ(reg->_DeleteSystemPrograms(), S_OK);
    const std::vector<RegistryIdType> table = reg->GetSysProgramTable();
    ASSERT_EQ(table.size(), 11u);
    EXPECT_EQ(table[0], 0x8400);
    EXPECT_TRUE(IsInstanceId(table[10]));
    EXPECT_EQ(table[5], 0);
    // The id freed by program 5 may have been given to program 10, so its node may exist in that
    // case and in no other.
    EXPECT_EQ(reg->GetRegNode(Addr{RID_SysProgram, id}) != nullptr, id == table[10]);

    // The calls are written into the code of program 0, instance 0x8400. The low byte of program
    // 10's id is its instance number, as 0x8401 gives 1.
    ASSERT_EQ(reg->_EncodeAutoStartProgram(), S_OK);
    CByteArray* code = Blob(*reg, RID_SysProgram, 0x8400, RID_Code);
    ASSERT_TRUE(code);
    // Only program 10 is called, then Term.
    EXPECT_EQ(*code, (CByteArray{0x00, 0x0A, 0, 0, 0, static_cast<BYTE>(table[10] & 0xFF), 0, 0, 0x00, 0x3A, 0x00,
                                 0x38}));
}
