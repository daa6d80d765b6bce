// Serialisation archives that read and write the byte layout of the original
// program's project files: little-endian numbers, counts and strings with
// their length prefixes, and objects preceded by class tags (a new class is
// written once with its schema number and name, later by index; an object
// stored twice is written the second time as a reference).
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class CArchive;
class CObject;

// Description of a serialisable class: its name, schema number and factory.
// A schema number with this bit accepts every stored schema when loading.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass {
    const char* m_lpszClassName;
    UINT m_wSchema;  // 0xFFFF: not serialisable
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // Classes that archives may recreate, found by name when loading.
    static void Register(const CRuntimeClass* cls);
    static const CRuntimeClass* FromName(const std::string& name);
};

// Base of every serialisable object.
class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }
};

// The archive exceptions, thrown by value.
class CArchiveException {
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };
    explicit CArchiveException(int cause = none, std::string fileName = {})
        : m_cause(cause), m_strFileName(std::move(fileName)) {}
    int m_cause;
    std::string m_strFileName;
    const char* What() const;
};

// An archive over a byte buffer. Storing appends to the archive's own buffer
// (taken with Buffer() and written to a file by the caller, or written with
// SaveToFile); loading reads from a buffer given at construction.
class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    // A storing archive with an empty buffer.
    CArchive();
    // A loading archive over a copy of bytes.
    explicit CArchive(std::vector<BYTE> bytes, std::string fileName = {});
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    static std::unique_ptr<CArchive> LoadFile(const std::string& path);  // throws CArchiveException
    bool SaveToFile(const std::string& path) const;                       // complete or nothing

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    const std::vector<BYTE>& Buffer() const { return m_buf; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_buf.size() - m_pos; }
    const std::string& GetFileName() const { return m_fileName; }

    // Raw bytes. Read returns how many bytes were read (fewer at the end).
    UINT Read(void* out, UINT n);
    void Write(const void* data, UINT n);
    // Exactly n bytes or CArchiveException::endOfFile.
    void ReadExact(void* out, UINT n);

    // Numbers, little-endian, fixed widths of the 32-bit original.
    CArchive& operator<<(BYTE v);
    CArchive& operator<<(WORD v);
    CArchive& operator<<(DWORD v);
    CArchive& operator<<(int16_t v);
    CArchive& operator<<(int32_t v);
    CArchive& operator<<(char v);
    CArchive& operator<<(bool v);  // one byte, as the original's bool
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    // long is 32 bits wide in the original's files, whatever it is here.
    CArchive& operator<<(long v);
    CArchive& operator<<(unsigned long v);
    CArchive& operator<<(long long v);
    CArchive& operator<<(unsigned long long v);
    CArchive& operator>>(BYTE& v);
    CArchive& operator>>(WORD& v);
    CArchive& operator>>(DWORD& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(char& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(long& v);
    CArchive& operator>>(unsigned long& v);
    CArchive& operator>>(long long& v);
    CArchive& operator>>(unsigned long long& v);

    // Strings with their length prefix: 1 byte below 255; else 0xFF and a
    // WORD below 0xFFFE; else 0xFF, 0xFFFF and a DWORD. A prefix 0xFF 0xFFFE
    // announces UTF-16 text, which is read and converted to Windows-1252.
    CArchive& operator<<(const std::string& s);
    CArchive& operator<<(const char* s) { return *this << std::string(s ? s : ""); }
    CArchive& operator>>(std::string& s);
    void WriteStringLength(size_t len);
    // The length; unicode is set when the text is UTF-16.
    size_t ReadStringLength(bool& unicode);

    // Element counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD.
    void WriteCount(size_t count);
    size_t ReadCount();

    // Objects with class tags. Loading creates the object through its
    // registered class and checks that it is of the expected class. Objects
    // read inside objects nest at most kMaxObjectDepth deep (a deeper file
    // gets CArchiveException::genericException), so that a file cannot exhaust the
    // stack however it is made.
    static constexpr int kMaxObjectDepth = 256;
    void WriteObject(const CObject* obj);
    CObject* ReadObject(const CRuntimeClass* expected);
    void WriteClass(const CRuntimeClass* cls);
    const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr,
                                   DWORD* objTag = nullptr);
    // Schema number of the object being loaded (from its class tag).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_objectSchema = schema; }

    // Objects created while loading belong to the caller (through the
    // pointers returned); the archive only remembers them for references.
private:
    void Need(size_t n);
    template <typename T> void PutLE(T v);
    template <typename T> T GetLE();

    Mode m_mode;
    std::vector<BYTE> m_buf;
    size_t m_pos = 0;
    std::string m_fileName;
    UINT m_objectSchema = 0xFFFFFFFFu;
    int m_objectDepth = 0;  // objects being read, one inside the other
    // Storing: object or class pointer -> index. Loading: index -> entry.
    DWORD m_mapCount = 1;
    std::map<const void*, DWORD> m_storeMap;
    struct LoadEntry {
        const CRuntimeClass* cls;
        CObject* obj;
        UINT schema;
    };
    std::vector<LoadEntry> m_loadArray;
};

template <typename T>
CArchive& operator<<(CArchive& ar, const T* obj)
    requires std::is_convertible_v<const T*, const CObject*>
{
    ar.WriteObject(obj);
    return ar;
}

// Loads an object that must be of class T (or derived from it).
template <typename T>
CArchive& operator>>(CArchive& ar, T*& obj)
    requires std::is_convertible_v<T*, CObject*>
{
    obj = static_cast<T*>(ar.ReadObject(T::GetThisClass()));
    return ar;
}

// Declares and defines the runtime class of a serialisable class:
//   class Foo : public CObject { CALDX_DECLARE_SERIAL(Foo) ... };
//   CALDX_IMPLEMENT_SERIAL(Foo, CObject, 1)   // in one .cpp
// A class registered this way can be recreated by name while loading.
#define CALDX_DECLARE_DYNAMIC(cls)                                          \
public:                                                                     \
    static const CRuntimeClass class##cls;                                  \
    static const CRuntimeClass* GetThisClass() { return &class##cls; }      \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##cls; }

#define CALDX_DECLARE_SERIAL(cls)  \
    CALDX_DECLARE_DYNAMIC(cls)     \
    static CObject* CreateObject();

#define CALDX_IMPLEMENT_DYNAMIC(cls, base) \
    const CRuntimeClass cls::class##cls = {#cls, 0xFFFF, nullptr, &base::class##base};

#define CALDX_IMPLEMENT_SERIAL(cls, base, schema)                                                   \
    CObject* cls::CreateObject() { return new cls; }                                               \
    const CRuntimeClass cls::class##cls = {#cls, static_cast<UINT>(schema), &cls::CreateObject,     \
                                           &base::class##base};                                   \
    namespace {                                                                                    \
    const bool caldx_registered_##cls = (CRuntimeClass::Register(&cls::class##cls), true);         \
    }

#define RUNTIME_CLASS(cls) (&cls::class##cls)
