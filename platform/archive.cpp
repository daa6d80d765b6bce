/*
 * Stores and loads object graphs as a tagged little-endian byte stream held in memory, with a
 * process-wide registry from class names to runtime classes. Storing appends to a buffer that
 * SaveToFile writes out whole; loading moves a position through bytes supplied up front.
 * WriteObject numbers classes and objects in one sequence and writes a repeat as its number;
 * ReadObject rebuilds that sequence, so both sides must enter items in the same order. A class
 * must be registered before an archive naming it is loaded.
 */
#include "platform/archive.h"
#include "platform/atomicfile.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <mutex>

#include <unistd.h>

namespace {

// A 16-bit tag is null, an object index below 0x7FFF, a class index with the top bit set, or one
// of two escapes: 0xFFFF for a class described in full, 0x7FFF for a 32-bit tag that follows.
constexpr WORD kNullTag = 0x0000;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
// Stays below bit 31, which marks a class in a 32-bit tag, so no index can be mistaken for a class
// reference.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;

// Function-local statics are built on first use, so Register works even when called before this
// file's own statics are initialised.
std::mutex& ClassListLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, const CRuntimeClass*>& ClassList() {
    static std::map<std::string, const CRuntimeClass*> list;
    return list;
}

// Windows-1252 characters 0x80-0x9F as code points (0 where undefined).
const uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

// Below 0x80 and from 0xA0 to 0xFF the code point is the byte itself; the rest is looked up, so
// 0x20AC at table position 0 gives 0x80. Characters without a place in the code page become '?'.
char CodePointTo1252(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

// ---------------------------------------------------------------- classes

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // A class counts as derived from itself. A null base never matches, as the loop ends before
    // comparing null.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

void CRuntimeClass::Register(const CRuntimeClass* cls) {
    if (!cls || !cls->m_lpszClassName) return;
    std::lock_guard<std::mutex> lock(ClassListLock());
    // Only the pointer is kept, so the class record must outlive the registry. A later class of
    // the same name replaces the earlier one.
    ClassList()[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CRuntimeClass::FromName(const std::string& name) {
    std::lock_guard<std::mutex> lock(ClassListLock());
    auto it = ClassList().find(name);
    return it == ClassList().end() ? nullptr : it->second;
}

// Schema 0xFFFF marks a class that WriteClass refuses to store.
const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

const char* CArchiveException::What() const {
    switch (m_cause) {
    case none: return "No error occurred.";
    case readOnly: return "Tried to write into an archive opened for loading.";
    case endOfFile: return "Reached end of file while reading an object.";
    case writeOnly: return "Tried to read from an archive opened for storing.";
    case badIndex: return "Invalid file format.";
    case badClass: return "Tried to read an object into an object of the wrong type.";
    case badSchema: return "Tried to read an object with a different version of the class.";
    default: return "Unexpected file format.";
    }
}

// ---------------------------------------------------------------- archive

CArchive::CArchive() : m_mode(store) {}

CArchive::CArchive(std::vector<BYTE> bytes, std::string fileName)
    : m_mode(load), m_buf(std::move(bytes)), m_fileName(std::move(fileName)) {}

std::unique_ptr<CArchive> CArchive::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CArchiveException(CArchiveException::genericException, path);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw CArchiveException(CArchiveException::genericException, path);
    // The path goes along so that later exceptions can name the file.
    return std::make_unique<CArchive>(std::move(bytes), path);
}

bool CArchive::SaveToFile(const std::string& path) const {
    // Written beside the target and renamed over it, so that a failed save
    // never leaves a half-written project behind.
    return plat::ReplaceFileContents(path, m_buf.data(), m_buf.size());
}

void CArchive::Need(size_t n) {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly, m_fileName);
    if (Remaining() < n) throw CArchiveException(CArchiveException::endOfFile, m_fileName);
}

// Unlike ReadExact, a short read is no error: asking for 10 bytes with 4 left copies 4 and returns
// 4.
UINT CArchive::Read(void* out, UINT n) {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly, m_fileName);
    size_t take = std::min<size_t>(n, Remaining());
    if (take) std::memcpy(out, m_buf.data() + m_pos, take);
    m_pos += take;
    return static_cast<UINT>(take);
}

void CArchive::ReadExact(void* out, UINT n) {
    // Throws before anything is copied, so a failed read leaves the position where it was.
    Need(n);
    if (n) std::memcpy(out, m_buf.data() + m_pos, n);
    m_pos += n;
}

void CArchive::Write(const void* data, UINT n) {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly, m_fileName);
    const BYTE* p = static_cast<const BYTE*>(data);
    m_buf.insert(m_buf.end(), p, p + n);
}

template <typename T>
void CArchive::PutLE(T v) {
    BYTE b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // the machine is little-endian, as the files are
    static_assert(std::endian::native == std::endian::little);
    Write(b, sizeof(T));
}

template <typename T>
T CArchive::GetLE() {
    // Needs no initial value: ReadExact either fills it or throws.
    T v;
    ReadExact(&v, sizeof(T));
    return v;
}

CArchive& CArchive::operator<<(BYTE v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(WORD v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(DWORD v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(int32_t v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(char v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(bool v) { PutLE(static_cast<BYTE>(v ? 1 : 0)); return *this; }
CArchive& CArchive::operator<<(float v) { PutLE(v); return *this; }
CArchive& CArchive::operator<<(double v) { PutLE(v); return *this; }
// Files hold a long in 32 bits whatever its size in memory, so higher bits are dropped; loading
// extends the sign again.
CArchive& CArchive::operator<<(long v) { PutLE(static_cast<int32_t>(v)); return *this; }
CArchive& CArchive::operator<<(unsigned long v) { PutLE(static_cast<uint32_t>(v)); return *this; }
CArchive& CArchive::operator<<(long long v) { PutLE(static_cast<int64_t>(v)); return *this; }
CArchive& CArchive::operator<<(unsigned long long v) { PutLE(static_cast<uint64_t>(v)); return *this; }
CArchive& CArchive::operator>>(BYTE& v) { v = GetLE<BYTE>(); return *this; }
CArchive& CArchive::operator>>(WORD& v) { v = GetLE<WORD>(); return *this; }
CArchive& CArchive::operator>>(DWORD& v) { v = GetLE<DWORD>(); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = GetLE<int16_t>(); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = GetLE<int32_t>(); return *this; }
CArchive& CArchive::operator>>(char& v) { v = GetLE<char>(); return *this; }
CArchive& CArchive::operator>>(bool& v) { v = GetLE<BYTE>() != 0; return *this; }
CArchive& CArchive::operator>>(float& v) { v = GetLE<float>(); return *this; }
CArchive& CArchive::operator>>(double& v) { v = GetLE<double>(); return *this; }
CArchive& CArchive::operator>>(long& v) { v = GetLE<int32_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned long& v) { v = GetLE<uint32_t>(); return *this; }
CArchive& CArchive::operator>>(long long& v) { v = GetLE<int64_t>(); return *this; }
CArchive& CArchive::operator>>(unsigned long long& v) { v = GetLE<uint64_t>(); return *this; }

// The length grows from one byte to 2, 4 or 8, each escape being the largest value of the smaller
// size. 254 is stored as FE, 300 as FF 2C 01. The two-byte form stops below 0xFFFE because
// ReadStringLength takes that word as the mark of a UTF-16 string.
void CArchive::WriteStringLength(size_t len) {
    if (len < 0xFF) {
        *this << static_cast<BYTE>(len);
    } else if (len < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
    } else if (len < 0xFFFFFFFFu) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(len);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(0xFFFFFFFFu)
              << static_cast<unsigned long long>(len);
    }
}

size_t CArchive::ReadStringLength(bool& unicode) {
    unicode = false;
    BYTE b = GetLE<BYTE>();
    if (b < 0xFF) return b;
    WORD w = GetLE<WORD>();
    // After the mark the length starts over from its one-byte form: FF FE FF 05 announces five
    // UTF-16 units.
    if (w == 0xFFFE) {
        unicode = true;
        b = GetLE<BYTE>();
        if (b < 0xFF) return b;
        w = GetLE<WORD>();
    }
    if (w < 0xFFFF) return w;
    DWORD d = GetLE<DWORD>();
    if (d < 0xFFFFFFFFu) return d;
    return static_cast<size_t>(GetLE<uint64_t>());
}

CArchive& CArchive::operator<<(const std::string& s) {
    WriteStringLength(s.size());
    Write(s.data(), static_cast<UINT>(s.size()));
    return *this;
}

// Both stored forms end up as single-byte text; the target string changes only once the whole
// length is known to be present.
CArchive& CArchive::operator>>(std::string& s) {
    bool unicode = false;
    size_t len = ReadStringLength(unicode);
    // Checked before doubling: a stored UTF-16 length may be large enough
    // for twice its value to wrap around.
    if (unicode && len > Remaining() / 2) throw CArchiveException(CArchiveException::endOfFile, m_fileName);
    size_t bytes = unicode ? len * 2 : len;
    Need(bytes);  // never allocate for a length the archive cannot hold
    if (!unicode) {
        s.assign(reinterpret_cast<const char*>(m_buf.data() + m_pos), len);
        m_pos += len;
        return *this;
    }
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        uint32_t cp = m_buf[m_pos + 2 * i] | (m_buf[m_pos + 2 * i + 1] << 8);
        // The i + 1 < len test keeps a high surrogate at the end of the string from reading beyond
        // it. D83D DE00 combines to 0x1F600 and takes two units, yet yields one '?'; a lone
        // surrogate also yields '?'.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len) {
            uint32_t lo = m_buf[m_pos + 2 * i + 2] | (m_buf[m_pos + 2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        out.push_back(CodePointTo1252(cp));
    }
    m_pos += bytes;
    s = std::move(out);
    return *this;
}

// 65534 still fits the word; 65535 is the escape itself and so takes the long form, FFFF followed
// by a DWORD.
void CArchive::WriteCount(size_t count) {
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(count);
    }
}

size_t CArchive::ReadCount() {
    WORD w = GetLE<WORD>();
    if (w != 0xFFFF) return w;
    return GetLE<DWORD>();
}

// Writes a full description the first time a class is met and its index afterwards. The first use
// takes a number of its own, ahead of the object that follows it.
void CArchive::WriteClass(const CRuntimeClass* cls) {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly, m_fileName);
    if (!cls || cls->m_wSchema == 0xFFFF || !cls->m_lpszClassName)
        throw CArchiveException(CArchiveException::badClass, m_fileName);
    auto it = m_storeMap.find(cls);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        // Below 0x7FFF the combined tag is at most 0xFFFE and cannot equal the new-class tag;
        // class 3 is written as 0x8003.
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | index);
        } else {
            *this << kBigObjectTag << static_cast<DWORD>(kBigClassTag | index);
        }
        return;
    }
    *this << kNewClassTag;
    size_t len = std::strlen(cls->m_lpszClassName);
    *this << static_cast<WORD>(cls->m_wSchema) << static_cast<WORD>(len);
    Write(cls->m_lpszClassName, static_cast<UINT>(len));
    if (m_mapCount >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, m_fileName);
    m_storeMap[cls] = m_mapCount++;
}

void CArchive::WriteObject(const CObject* obj) {
    if (m_mode != store) throw CArchiveException(CArchiveException::readOnly, m_fileName);
    if (!obj) {
        *this << kNullTag;
        return;
    }
    // Objects are recognised by address, so they must stay alive while the archive is being
    // stored; a new object at a reused address would be written as a reference to the old one.
    auto it = m_storeMap.find(obj);
    if (it != m_storeMap.end()) {
        DWORD index = it->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(index);
        } else {
            *this << kBigObjectTag << index;
        }
        return;
    }
    WriteClass(obj->GetRuntimeClass());
    if (m_mapCount >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, m_fileName);
    // Numbered before its contents are written, so a cycle leading back here becomes a reference
    // instead of endless recursion.
    m_storeMap[obj] = m_mapCount++;
    const_cast<CObject*>(obj)->Serialize(*this);
}

// Returns the class when the tag introduces an object. Otherwise it returns null and passes the
// tag on through objTag, where 0 is the null object and anything else the index of one already
// loaded.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema, DWORD* objTag) {
    if (m_mode != load) throw CArchiveException(CArchiveException::writeOnly, m_fileName);
    // With index 0 taken, the first new object puts its class at 1 and itself at 2.
    if (m_loadArray.empty()) m_loadArray.push_back({nullptr, nullptr, 0});  // index 0: null
    WORD tag = GetLE<WORD>();
    DWORD obTag;
    if (tag == kBigObjectTag) {
        obTag = GetLE<DWORD>();
    } else {
        // Widens a short tag to the 32-bit layout by moving the class bit from 15 to 31: 0x8003
        // becomes 0x80000003, while 0x0005 stays 5.
        obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);
    }
    if (tag != kNewClassTag && !(obTag & kBigClassTag)) {
        // Not a class: a null tag or a reference to an object already loaded.
        if (objTag) *objTag = obTag;
        return nullptr;
    }
    const CRuntimeClass* cls = nullptr;
    UINT storedSchema = 0;
    if (tag == kNewClassTag) {
        WORD wSchema = GetLE<WORD>();
        WORD nameLen = GetLE<WORD>();
        if (nameLen == 0 || nameLen >= 64) throw CArchiveException(CArchiveException::badClass, m_fileName);
        std::string name(nameLen, '\0');
        ReadExact(name.data(), nameLen);
        cls = CRuntimeClass::FromName(name);
        if (!cls) throw CArchiveException(CArchiveException::badClass, m_fileName);
        storedSchema = wSchema;
        // A class without VERSIONABLE_SCHEMA loads only its own schema number; a versionable one
        // accepts any and has to tell versions apart itself, through GetObjectSchema.
        if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != wSchema && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
            throw CArchiveException(CArchiveException::badSchema, m_fileName);
        if (m_loadArray.size() >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, m_fileName);
        m_loadArray.push_back({cls, nullptr, storedSchema});
    } else {
        DWORD index = obTag & ~kBigClassTag;
        // The index must name a class entry: the null entry, an object's entry and anything beyond
        // the list are refused.
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls || m_loadArray[index].obj)
            throw CArchiveException(CArchiveException::badIndex, m_fileName);
        cls = m_loadArray[index].cls;
        storedSchema = m_loadArray[index].schema;
    }
    if (expected && !cls->IsDerivedFrom(expected)) throw CArchiveException(CArchiveException::badClass, m_fileName);
    if (schema) *schema = storedSchema;
    if (objTag) *objTag = 0;
    return cls;
}

// A new object is handed to the caller to own. A reference returns the pointer given out earlier,
// so several callers may hold the same object and only one of them may delete it.
CObject* CArchive::ReadObject(const CRuntimeClass* expected) {
    UINT schema = 0;
    DWORD obTag = 0;
    const CRuntimeClass* cls = ReadClass(expected, &schema, &obTag);
    if (!cls) {
        if (obTag == 0) return nullptr;
        if (obTag >= m_loadArray.size() || !m_loadArray[obTag].obj)
            throw CArchiveException(CArchiveException::badIndex, m_fileName);
        CObject* obj = m_loadArray[obTag].obj;
        if (expected && !obj->IsKindOf(expected)) throw CArchiveException(CArchiveException::badClass, m_fileName);
        return obj;
    }
    // Bounds the recursion through Serialize, so that deeply nested input raises an exception
    // before it can exhaust the stack.
    if (m_objectDepth >= kMaxObjectDepth) throw CArchiveException(CArchiveException::genericException, m_fileName);
    std::unique_ptr<CObject> obj(cls->CreateObject());
    if (!obj) throw CArchiveException(CArchiveException::badClass, m_fileName);
    // Lowers the depth again on return and on exception alike.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_objectDepth);
    // Entered before loading, so that objects inside it may refer to it.
    size_t slot = m_loadArray.size();
    m_loadArray.push_back({nullptr, obj.get(), schema});
    // Loading a nested object overwrites the current schema; restoring it lets the outer object
    // ask for its own after reading its members.
    UINT saved = m_objectSchema;
    m_objectSchema = schema;
    try {
        obj->Serialize(*this);
    } catch (...) {
        // The object is deleted as the exception leaves, so its entry is cleared and a later
        // reference fails with badIndex instead of reaching freed memory. The entry itself stays,
        // which keeps the numbering intact.
        m_loadArray[slot].obj = nullptr;
        m_objectSchema = saved;
        throw;
    }
    m_objectSchema = saved;
    return obj.release();
}

// A second call for the same object returns 0xFFFFFFFF, so Serialize should keep the first answer.
UINT CArchive::GetObjectSchema() {
    UINT s = m_objectSchema;
    m_objectSchema = 0xFFFFFFFFu;  // may be asked once per object
    return s;
}
