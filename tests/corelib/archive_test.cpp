/*
 * Pins the byte format of CArchive and its behaviour on bad input. Several tests write with one
 * archive, compare its buffer with bytes spelled out by hand and read them through a second
 * archive, so that a mistake shared by writer and reader still shows. Node supplies object graphs
 * with links and cycles, and Chain builds deeply nested input without going through an archive.
 * Objects that ReadObject returns belong to the test, which puts them into a unique_ptr or deletes
 * them.
 */
#include "corelib/BlobStream.h"
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// next is saved inside its owner's Serialize, so a list of n nodes is read n calls deep. A node
// does not delete its next; a test that loads a list must free the nodes itself.
class Node : public CObject {
    CALDX_DECLARE_SERIAL(Node)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(next);
        } else {
            ar >> value;
            next = static_cast<Node*>(ar.ReadObject(RUNTIME_CLASS(Node)));
        }
    }
    int32_t value = 0;
    Node* next = nullptr;
};
// The schema number 3 appears as 03 00 after the 0xFFFF tag in the expected bytes; input with 9 in
// that place is refused with badSchema.
CALDX_IMPLEMENT_SERIAL(Node, CObject, 3)

CByteArray Concat(std::initializer_list<CByteArray> parts) {
    CByteArray out;
    for (const CByteArray& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

CByteArray Text(const char* s) { return CByteArray(s, s + std::strlen(s)); }

// Lengths up to 254 take one byte, then 0xFF and two bytes, then 0xFF, 0xFFFF and four bytes.
// 0xFFFE already needs the long form, because as a two-byte length it would mark UTF-16 text.
// 70000 is 0x11170, stored as 70 11 01 00.
TEST(Archive, StringLengthPrefixes) {
    struct Case {
        size_t length;
        CByteArray prefix;
    } cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        std::string s(c.length, 'q');
        CArchive ar;
        ar << s;
        CByteArray expected = c.prefix;
        expected.insert(expected.end(), s.begin(), s.end());
        EXPECT_EQ(ar.Buffer(), expected) << c.length;
        CArchive in(ar.Buffer());
        std::string back;
        in >> back;
        EXPECT_EQ(back, s);
        EXPECT_EQ(in.Remaining(), 0u);
    }
}

TEST(Archive, ReadsUtf16Strings) {
    // 0xFF 0xFFFE marks UTF-16 text; the length that follows counts characters.
    CArchive in(CByteArray{0xFF, 0xFE, 0xFF, 0x03, 'A', 0, 0xAC, 0x20, 0xE9, 0x00});
    std::string s;
    in >> s;
    // U+20AC and U+00E9 each become one byte, 0x80 and 0xE9, as in Windows code page 1252.
    EXPECT_EQ(s, std::string("A\x80\xE9"));
}

TEST(Archive, CountsAndNumbersAreLittleEndian) {
    CArchive ar;
    ar.WriteCount(3);
    // A count that does not fit into two bytes is written as 0xFFFF and then four bytes: 0x12345
    // gives FF FF 45 23 01 00.
    ar.WriteCount(0x12345);
    ar << static_cast<WORD>(0x0102) << static_cast<DWORD>(0x03040506) << static_cast<int32_t>(-2) << 1.0;
    CByteArray expected = {0x03, 0x00, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00, 0x02, 0x01,
                           0x06, 0x05, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF,
                           0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    EXPECT_EQ(ar.Buffer(), expected);
    CArchive in(ar.Buffer());
    EXPECT_EQ(in.ReadCount(), 3u);
    EXPECT_EQ(in.ReadCount(), 0x12345u);

    // long keeps the original's 32 bits; long long is the 64-bit form.
    CArchive wide;
    wide << -2L << 5UL << 1LL;
    EXPECT_EQ(wide.Buffer(), CByteArray({0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    CArchive back(wide.Buffer());
    long l = 0;
    unsigned long ul = 0;
    long long ll = 0;
    back >> l >> ul >> ll;
    EXPECT_EQ(l, -2);
    EXPECT_EQ(ul, 5u);
    EXPECT_EQ(ll, 1);
}

TEST(Archive, ObjectsWithClassTagsAndReferences) {
    Node b;
    b.value = 2;
    Node a;
    a.value = 1;
    a.next = &b;
    b.next = &a;  // a cycle: the second visit is a reference
    CArchive ar;
    ar.WriteObject(&a);
    // b was already written inside a, so this adds only its object number.
    ar.WriteObject(&b);
    ar.WriteObject(nullptr);
    CByteArray expected = Concat({
        {0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00}, Text("Node"),  // new class: index 1
        {0x01, 0x00, 0x00, 0x00},                            // a (index 2).value
        {0x01, 0x80},                                        // class 1 again; b is index 3
        {0x02, 0x00, 0x00, 0x00},                            // b.value
        {0x02, 0x00},                                        // b.next: object 2 (a)
        {0x03, 0x00},                                        // b again: object 3
        {0x00, 0x00},                                        // null
    });
    EXPECT_EQ(ar.Buffer(), expected);

    CArchive in(expected);
    Node* first = nullptr;
    in >> first;  // typed load
    std::unique_ptr<Node> la(first);
    Node* lb = static_cast<Node*>(in.ReadObject(RUNTIME_CLASS(Node)));
    std::unique_ptr<Node> own(lb);
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(Node)), nullptr);
    ASSERT_TRUE(la);
    EXPECT_EQ(la->value, 1);
    EXPECT_EQ(la->next, lb);
    EXPECT_EQ(lb->value, 2);
    // b.next refers to a while a is still being read, so the reader must number an object before
    // it loads the contents.
    EXPECT_EQ(lb->next, la.get());
}

// A chain of objects each read inside the one before, ending in null.
CByteArray Chain(int length) {
    CByteArray bytes = Concat({{0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00}, Text("Node"), {0x01, 0x00, 0x00, 0x00}});
    // Each further node takes 6 bytes: 0x8001 for the class already known as number 1, and the
    // value 1. Chain(3) is 14 + 2 * 6 + 2 = 28 bytes.
    for (int i = 1; i < length; ++i) bytes.insert(bytes.end(), {0x01, 0x80, 0x01, 0x00, 0x00, 0x00});
    bytes.insert(bytes.end(), {0x00, 0x00});
    return bytes;
}

TEST(Archive, ObjectsNestOnlyToAFixedDepth) {
    {
        CArchive in(Chain(CArchive::kMaxObjectDepth));
        std::unique_ptr<Node> first(static_cast<Node*>(in.ReadObject(RUNTIME_CLASS(Node))));
        int length = 0;
        for (Node* n = first.get(); n; ++length) {
            Node* next = n->next;
            // first owns the head of the list, so the loop frees only the nodes after it, once
            // next has been saved.
            if (n != first.get()) delete n;
            n = next;
        }
        EXPECT_EQ(length, CArchive::kMaxObjectDepth);
    }
    // One deeper, and a file of 20,000 (which once ran out of stack), are
    // refused as a file of an unexpected format.
    for (int length : {CArchive::kMaxObjectDepth + 1, 20000}) {
        SCOPED_TRACE(length);
        CArchive in(Chain(length));
        try {
            std::unique_ptr<CObject>(in.ReadObject(RUNTIME_CLASS(Node)));
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        }
    }
}

// In order: a class name cut short, an unknown class, schema 9 instead of 3, references to a class
// and to an object that were never read, and half a tag.
TEST(Archive, BadInputGivesArchiveExceptions) {
    struct Case {
        CByteArray bytes;
        int cause;
    } cases[] = {
        {{0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00, 'N', 'o'}, CArchiveException::endOfFile},
        {Concat({{0xFF, 0xFF, 0x03, 0x00, 0x04, 0x00}, Text("Nope")}), CArchiveException::badClass},
        {Concat({{0xFF, 0xFF, 0x09, 0x00, 0x04, 0x00}, Text("Node")}), CArchiveException::badSchema},
        {{0x05, 0x80}, CArchiveException::badIndex},
        {{0x07, 0x00}, CArchiveException::badIndex},
        {{0xFF}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        CArchive in(c.bytes);
        try {
            std::unique_ptr<CObject> obj(in.ReadObject(RUNTIME_CLASS(Node)));
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
    // A string whose length runs past the end allocates nothing and fails,
    // also a UTF-16 length whose byte count (twice it) wraps around.
    const CByteArray strings[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0x80, 'A', 0},
        {0xFF, 0xFE, 0xFF, 0x02, 'A', 0},
    };
    // The second length is 0x8000000000000001; doubled in 64 bits it wraps to 2, exactly the
    // number of bytes left, so a check on the byte count alone would pass. The third asks for two
    // characters, 4 bytes, and has 2.
    for (const CByteArray& bytes : strings) {
        CArchive in(bytes);
        std::string s;
        try {
            in >> s;
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(Archive, BlobStreamIsStoredAsCountAndBytes) {
    CByteArray bytes = {0xAA, 0xBB, 0xCC};
    BlobStream blob(&bytes);
    CArchive ar;
    ar.WriteObject(&blob);
    CByteArray expected = Concat({{0xFF, 0xFF, 0xE8, 0x03, 0x0A, 0x00}, Text("BlobStream"),
                                  {0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC}});
    EXPECT_EQ(ar.Buffer(), expected);
    CArchive in(expected);
    // The class named in the data decides what is created; asking for TqlStream still gives a
    // BlobStream.
    std::unique_ptr<BlobStream> back(static_cast<BlobStream*>(in.ReadObject(RUNTIME_CLASS(TqlStream))));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->GetArray(), bytes);

    // The count still says 3 while two bytes are left.
    CArchive truncated(CByteArray(expected.begin(), expected.end() - 1));
    EXPECT_THROW(std::unique_ptr<CObject>(truncated.ReadObject(RUNTIME_CLASS(BlobStream))), CArchiveException);
}

TEST(Archive, SavesAndLoadsFiles) {
    char dir[] = "/tmp/corelib_archiveXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/p.kor3";
    CArchive ar;
    ar << std::string("project");
    ASSERT_TRUE(ar.SaveToFile(path));
    std::unique_ptr<CArchive> in = CArchive::LoadFile(path);
    std::string s;
    *in >> s;
    EXPECT_EQ(s, "project");
    EXPECT_FALSE(ar.SaveToFile(std::string(dir) + "/missing/p.kor3"));
    EXPECT_THROW(CArchive::LoadFile(std::string(dir) + "/none"), CArchiveException);
    // rmdir removes only an empty directory, so the file has to go first.
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
