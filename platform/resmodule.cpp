/*
 * Splits the bytes of a .res file into resources keyed by type and id, and decodes them on request
 * into strings, dialogs, menus, tool bar ids and version values. Apart from tool bars, decoding
 * goes through Reader, a bounds-checked cursor. ResModule::Load keeps modules by base name in a
 * process-wide map, and AddModuleToChain appends them to an ordered chain that the chain functions
 * search from the front. One lock guards both the map and the chain; it is not held while files
 * are read or resources decoded.
 */
#include "platform/resmodule.h"

#include "platform/codepage.h"
#include "platform/folders.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace plat {

namespace {

// Bounds-checked little-endian reader over a byte range.
class Reader {
public:
    // The bytes are neither owned nor copied, so they must outlive the reader. Once a read or seek
    // fails, m_ok stays false and later reads return zero or empty, so callers may run through
    // many fields before testing ok().
    Reader(const BYTE* data, size_t size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    void seek(size_t p) {
        if (p > m_size) m_ok = false;
        else m_pos = p;
    }
    // Alignment counts from the start of the byte range, not from the memory address: position 5
    // moves to 8, and 8 stays.
    void align4() { seek((m_pos + 3) & ~size_t(3)); }
    WORD u16() {
        if (!m_ok || m_pos + 2 > m_size) { m_ok = false; return 0; }
        WORD v = static_cast<WORD>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    DWORD u32() {
        WORD lo = u16();
        WORD hi = u16();
        return MAKELONG(lo, hi);
    }
    BYTE u8() {
        if (!m_ok || m_pos + 1 > m_size) { m_ok = false; return 0; }
        return m_data[m_pos++];
    }
    std::u16string wstr() {  // zero-terminated UTF-16
        std::u16string s;
        for (;;) {
            WORD c = u16();
            if (!m_ok || c == 0) break;
            s += static_cast<char16_t>(c);
        }
        return s;
    }
    // A name or ordinal: 0 (none), 0xFFFF + ordinal, or a zero-terminated string.
    void nameOrOrd(std::string* name, WORD* ord) {
        WORD first = u16();
        if (!m_ok || first == 0) return;
        if (first == 0xFFFF) {
            *ord = u16();
            return;
        }
        std::u16string s(1, static_cast<char16_t>(first));
        s += wstr();
        *name = Utf16ToCp1252(s);
    }
    std::vector<BYTE> bytes(size_t n) {
        if (!m_ok || m_pos + n > m_size) { m_ok = false; return {}; }
        std::vector<BYTE> v(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return v;
    }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Guards Loaded() and Chain(). It is not recursive, so a function holding it must not call
// ResModule::Load, which takes it too.
std::mutex g_lock;
std::map<std::string, std::shared_ptr<ResModule>>& Loaded() {
    // Allocated once and never deleted, so the map and its modules still exist while other static
    // objects are destroyed at exit. Chain() does the same.
    static auto* m = new std::map<std::string, std::shared_ptr<ResModule>>;
    return *m;
}
std::vector<std::shared_ptr<ResModule>>& Chain() {
    static auto* v = new std::vector<std::shared_ptr<ResModule>>;
    return *v;
}

std::string BaseName(std::string name) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (const char* ext : {".res", ".dll", ".RES", ".DLL"}) {
        size_t n = std::strlen(ext);
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) {
            name.resize(name.size() - n);
            break;
        }
    }
    return name;
}

std::string ThisLibraryFolder() {
    // The address of a function compiled into this library leads to the library's own file, which
    // may lie outside the program's folder.
    const std::string p = ModuleFileOf(reinterpret_cast<const void*>(&ThisLibraryFolder));
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// One block of a version resource: key, value and the range of its children.
struct VerBlock {
    std::u16string key;
    size_t valuePos = 0, valueBytes = 0;
    WORD type = 0;
    size_t childBegin = 0, end = 0;
};

bool ReadVerBlock(const std::vector<BYTE>& d, size_t pos, size_t limit, VerBlock* b) {
    Reader r(d.data(), limit);
    r.seek(pos);
    WORD length = r.u16();
    WORD valueLength = r.u16();
    b->type = r.u16();
    b->key = r.wstr();
    // A length below 6 cannot hold the three header words. Refusing it also guarantees that
    // VerChildren moves forward with every block it accepts.
    if (!r.ok() || length < 6 || pos + length > limit) return false;
    b->end = pos + length;
    r.align4();
    b->valuePos = r.pos();
    // Type 1 marks text, whose length is given in 16-bit characters: 5 means 10 bytes. Other types
    // give it in bytes.
    b->valueBytes = b->type == 1 ? size_t(valueLength) * 2 : valueLength;
    if (b->valuePos + b->valueBytes > b->end) b->valueBytes = b->end > b->valuePos ? b->end - b->valuePos : 0;
    // Children start on the next 4-byte boundary: a value at 40 of 10 bytes ends at 50, so they
    // start at 52. The cap leaves a childless block an empty range.
    b->childBegin = std::min(b->end, (b->valuePos + b->valueBytes + 3) & ~size_t(3));
    return r.ok();
}

std::vector<VerBlock> VerChildren(const std::vector<BYTE>& d, const VerBlock& parent) {
    std::vector<VerBlock> out;
    size_t p = parent.childBegin;
    while (p + 6 <= parent.end) {
        VerBlock b;
        if (!ReadVerBlock(d, p, parent.end, &b)) break;
        out.push_back(b);
        p = (b.end + 3) & ~size_t(3);
    }
    return out;
}

bool IEq(const std::u16string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] > 0x7F || std::tolower(static_cast<int>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The standard control classes may be named instead of given by atom.
WORD StandardClassAtom(const std::string& name) {
    static const char* names[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The position in the table is added to 0x80, so the order of the names matters: "combobox" at
    // index 5 gives 0x85.
    for (WORD i = 0; i < 6; ++i)
        if (lower == names[i]) return static_cast<WORD>(0x80 + i);
    return 0;
}

}  // namespace

std::optional<DialogTemplate> DecodeDialogTemplate(const BYTE* data, size_t size) {
    Reader r(data, size);
    DialogTemplate t;
    WORD w0 = r.u16();
    WORD w1 = r.u16();
    WORD count = 0;
    // An extended template opens with the words 1 and 0xFFFF. In a classic one the same four bytes
    // are the style, low word first, so both words are read before the layout is known.
    if (w0 == 1 && w1 == 0xFFFF) {
        t.extended = true;
        t.helpId = r.u32();
        t.exStyle = r.u32();
        t.style = r.u32();
    } else {
        t.style = MAKELONG(w0, w1);
        t.exStyle = r.u32();
    }
    count = r.u16();
    t.x = static_cast<short>(r.u16());
    t.y = static_cast<short>(r.u16());
    t.cx = static_cast<short>(r.u16());
    t.cy = static_cast<short>(r.u16());
    r.nameOrOrd(&t.menu, &t.menuOrdinal);
    r.nameOrOrd(&t.className, &t.classOrdinal);
    t.caption = Utf16ToCp1252(r.wstr());
    if (t.style & 0x40 /* DS_SETFONT */) {
        t.hasFont = true;
        t.pointSize = r.u16();
        if (t.extended) {
            t.weight = r.u16();
            t.italic = r.u8();
            t.charset = r.u8();
        }
        t.typeface = Utf16ToCp1252(r.wstr());
    }
    if (!r.ok()) return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a 4-byte boundary counted from the start of the template, while the
        // variable-length data before it can end anywhere.
        r.align4();
        DialogItem it;
        if (t.extended) {
            it.helpId = r.u32();
            it.exStyle = r.u32();
            it.style = r.u32();
        } else {
            it.style = r.u32();
            it.exStyle = r.u32();
        }
        it.x = static_cast<short>(r.u16());
        it.y = static_cast<short>(r.u16());
        it.cx = static_cast<short>(r.u16());
        it.cy = static_cast<short>(r.u16());
        it.id = t.extended ? r.u32() : r.u16();
        r.nameOrOrd(&it.className, &it.classAtom);
        if (it.classAtom == 0) it.classAtom = StandardClassAtom(it.className);
        r.nameOrOrd(&it.text, &it.textOrdinal);
        WORD extra = r.u16();
        if (extra) {
            // Classic templates count the size word itself in the extra bytes.
            size_t n = t.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            it.extra = r.bytes(n);
        }
        if (!r.ok()) return std::nullopt;
        t.items.push_back(std::move(it));
    }
    return t;
}

std::shared_ptr<ResModule> ResModule::FromBytes(std::vector<BYTE> bytes, std::string name) {
    auto m = std::make_shared<ResModule>();
    m->m_name = std::move(name);
    size_t p = 0;
    while (p + 8 <= bytes.size()) {
        Reader r(bytes.data(), bytes.size());
        r.seek(p);
        DWORD dataSize = r.u32();
        DWORD headerSize = r.u32();
        std::string typeName, resName;
        WORD type = 0, id = 0;
        r.nameOrOrd(&typeName, &type);
        r.nameOrOrd(&resName, &id);
        // The smallest header is two 4-byte sizes and two 4-byte ordinals, hence 16. dataSize is
        // compared with the bytes left rather than added to p, so a value such as 0xFFFFFFFF
        // cannot wrap a sum.
        if (!r.ok() || headerSize < 16 || p + headerSize > bytes.size() ||
            dataSize > bytes.size() - p - headerSize)
            return nullptr;
        size_t data = p + headerSize;
        if (typeName.empty() && resName.empty() && type != 0 && !m->m_res.count({type, id}))
            m->m_res.emplace(std::make_pair(type, id),
                             std::vector<BYTE>(bytes.begin() + static_cast<long>(data),
                                               bytes.begin() + static_cast<long>(data + dataSize)));
        // Entries are padded to 4 bytes: 5 bytes of data from position 32 end at 37, so the next
        // entry starts at 40.
        p = (data + dataSize + 3) & ~size_t(3);
    }
    if (p < bytes.size() && bytes.size() - p >= 1 && p + 8 > bytes.size()) {
        // trailing bytes shorter than a header: tolerate only zero padding
        for (size_t i = p; i < bytes.size(); ++i)
            if (bytes[i] != 0) return nullptr;
    }
    return m;
}

std::shared_ptr<ResModule> ResModule::FromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    // Read in large blocks: the program's modules run to hundreds of
    // kilobytes and are read at every start.
    constexpr size_t kBlock = 65536;
    std::vector<BYTE> bytes;
    std::error_code sizeUnknown;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeUnknown);
    if (!sizeUnknown) bytes.reserve(static_cast<size_t>(size) + kBlock);  // one allocation, no copies
    for (size_t got = 0;;) {
        bytes.resize(got + kBlock);
        in.read(reinterpret_cast<char*>(bytes.data() + got), static_cast<std::streamsize>(kBlock));
        // The read that meets the end of the file fails, but gcount still gives the bytes that
        // arrived: a file of 70000 bytes comes in as 65536 and 4464.
        got += static_cast<size_t>(in.gcount());
        if (!in) {
            bytes.resize(got);
            break;
        }
    }
    return FromBytes(std::move(bytes), BaseName(path));
}

std::string ResModule::Locate(const std::string& name) {
    std::string file = BaseName(name) + ".res";
    std::vector<std::string> dirs = {ProgramFolder(), ThisLibraryFolder()};
    if (const char* bin = std::getenv("CALDX_BIN_DIR"); bin && *bin) dirs.push_back(std::string(bin) + "/");
    for (const std::string& d : dirs)
        if (!d.empty() && FileExists(d + file)) return d + file;
    return {};
}

std::shared_ptr<ResModule> ResModule::Load(const std::string& name) {
    std::string base = BaseName(name);
    {
        std::lock_guard<std::mutex> lk(g_lock);
        auto it = Loaded().find(base);
        if (it != Loaded().end()) return it->second;
    }
    std::string path = Locate(base);
    if (path.empty()) return nullptr;
    auto m = FromFile(path);
    if (!m) return nullptr;
    std::lock_guard<std::mutex> lk(g_lock);
    // Two threads may both have read the file by now. emplace keeps the entry already there and
    // both get that module, so AddModuleToChain can compare pointers. Failures are not stored, and
    // a later call tries again.
    return Loaded().emplace(base, m).first->second;
}

const std::vector<BYTE>* ResModule::Find(WORD type, WORD id) const {
    auto it = m_res.find({type, id});
    return it == m_res.end() ? nullptr : &it->second;
}

bool ResModule::LoadString(UINT id, std::string& out) const {
    out.clear();
    if (id > 0xFFFF) return false;
    // Strings are stored in blocks of 16, numbered from 1. Id 100 is in block 7 (100 >> 4 is 6) at
    // index 4 (100 & 15).
    const std::vector<BYTE>* block = Find(RT_STRING, static_cast<WORD>((id >> 4) + 1));
    if (!block) return false;
    Reader r(block->data(), block->size());
    // Entries have no index: each is a length in characters followed by the text, so the earlier
    // ones must be stepped over. An unused id has length 0.
    for (UINT i = 0; i < (id & 15u); ++i) {
        WORD len = r.u16();
        r.seek(r.pos() + size_t(len) * 2);
    }
    WORD len = r.u16();
    std::u16string s;
    for (WORD i = 0; i < len && r.ok(); ++i) s += static_cast<char16_t>(r.u16());
    if (!r.ok()) return false;
    // Strings compiled with terminating zeros carry them in the length.
    while (!s.empty() && s.back() == 0) s.pop_back();
    out = Utf16ToCp1252(s);
    return !out.empty();
}

std::optional<std::vector<UINT>> DecodeToolbarTemplate(const std::vector<BYTE>& data) {
    auto word = [&data](size_t i) {
        WORD w;
        std::memcpy(&w, data.data() + 2 * i, 2);
        return w;
    };
    // word() does no range check of its own, so both size tests must come before the reads they
    // cover: 8 bytes for the fixed words, then 18 in all for 5 ids.
    if (data.size() < 8) return std::nullopt;
    const size_t count = word(3);
    if (data.size() < 8 + 2 * count) return std::nullopt;
    std::vector<UINT> ids;
    ids.reserve(count);
    for (size_t i = 0; i < count; ++i) ids.push_back(word(4 + i));
    return ids;
}

std::optional<DialogTemplate> ResModule::LoadDialog(WORD id) const {
    const std::vector<BYTE>* d = Find(RT_DIALOG, id);
    if (!d) return std::nullopt;
    return DecodeDialogTemplate(d->data(), d->size());
}

std::optional<MenuTemplate> ResModule::LoadMenu(WORD id) const {
    const std::vector<BYTE>* d = Find(RT_MENU, id);
    if (!d) return std::nullopt;
    return DecodeMenuTemplate(d->data(), d->size());
}

namespace {

constexpr WORD MF_POPUP_FLAG = 0x10;
constexpr WORD MF_END_FLAG = 0x80;

// Entries up to and including the one marked as the last of its level.
bool ReadMenuItems(Reader& r, int depth, std::vector<MenuItem>& out) {
    // Bounds the recursion, so deeply nested data cannot exhaust the stack. The top level is depth
    // 1, so 16 levels pass and a 17th fails the whole menu.
    if (depth > kMaxMenuDepth) return false;
    for (;;) {
        MenuItem item;
        item.flags = r.u16();
        if (!(item.flags & MF_POPUP_FLAG)) item.id = r.u16();
        item.text = Utf16ToCp1252(r.wstr());
        if (!r.ok()) return false;
        const bool last = (item.flags & MF_END_FLAG) != 0;
        // The end mark belongs to the level, not the entry, so it is noted in last and removed:
        // 0x90 is stored as 0x10. A last pop-up still has its own entries read before the level
        // ends.
        item.flags = static_cast<WORD>(item.flags & ~MF_END_FLAG);
        if (item.IsPopup() && !ReadMenuItems(r, depth + 1, item.items)) return false;
        out.push_back(std::move(item));
        if (last) return true;
    }
}

}  // namespace

std::optional<MenuTemplate> DecodeMenuTemplate(const BYTE* data, size_t size) {
    Reader r(data, size);
    const WORD version = r.u16();
    const WORD offset = r.u16();
    if (!r.ok() || version != 0) return std::nullopt;
    r.seek(r.pos() + offset);
    MenuTemplate t;
    if (!r.ok() || !ReadMenuItems(r, 1, t.items)) return std::nullopt;
    return t;
}

std::optional<std::string> ResModule::VersionValue(const std::string& key) const {
    const std::vector<BYTE>* d = Find(RT_VERSION, 1);
    if (!d) return std::nullopt;
    VerBlock root;
    if (!ReadVerBlock(*d, 0, d->size(), &root)) return std::nullopt;
    std::string wanted;
    const VerBlock* strings = nullptr;
    std::vector<VerBlock> top = VerChildren(*d, root);
    // The two children may come in either order, so both are gathered before a string table is
    // searched.
    for (const VerBlock& b : top) {
        if (IEq(b.key, "VarFileInfo")) {
            for (const VerBlock& v : VerChildren(*d, b)) {
                if (IEq(v.key, "Translation") && v.valueBytes >= 4) {
                    Reader r(d->data(), d->size());
                    r.seek(v.valuePos);
                    WORD lang = r.u16(), cp = r.u16();
                    char buf[16];
                    // Language 0x0409 with code page 1252 (0x04E4) gives "040904e4", the key of
                    // the matching string table; IEq ignores the case of the hex digits.
                    std::snprintf(buf, sizeof buf, "%04x%04x", lang, cp);
                    wanted = buf;
                    break;
                }
            }
        }
        if (IEq(b.key, "StringFileInfo")) strings = &b;
    }
    if (!strings || wanted.empty()) return std::nullopt;
    for (const VerBlock& table : VerChildren(*d, *strings)) {
        if (!IEq(table.key, wanted)) continue;
        for (const VerBlock& s : VerChildren(*d, table)) {
            if (!IEq(s.key, key)) continue;
            // Ending the reader's range at the end of the value keeps a text without a terminating
            // zero from running on into the next block.
            Reader r(d->data(), s.valuePos + s.valueBytes);
            r.seek(s.valuePos);
            return Utf16ToCp1252(r.wstr());
        }
    }
    return std::nullopt;
}

int LoadString(const ResModule* module, UINT id, char* out, int size) {
    if (out == nullptr || size <= 0) return 0;
    std::string s;
    if (module) module->LoadString(id, s);
    // One place is kept for the terminating zero: 20 characters with size 8 copy 7 and return 7. A
    // null module leaves s empty.
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return static_cast<int>(n);
}

bool AddModuleToChain(const std::string& name) {
    auto m = ResModule::Load(name);
    if (!m) return false;
    std::lock_guard<std::mutex> lk(g_lock);
    auto& c = Chain();
    if (std::find(c.begin(), c.end(), m) == c.end()) c.push_back(m);
    return true;
}

std::string LoadChainString(UINT id) {
    std::vector<std::shared_ptr<ResModule>> chain;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        // Searching a copy lets the lock go before any decoding, and the copied pointers keep the
        // modules alive. The other chain functions do the same.
        chain = Chain();
    }
    std::string s;
    for (const auto& m : chain)
        if (m->LoadString(id, s)) return s;
    return {};
}

std::optional<DialogTemplate> LoadChainDialog(WORD id) {
    std::vector<std::shared_ptr<ResModule>> chain;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        chain = Chain();
    }
    // A module whose template fails to decode is passed over like one that lacks it, so a later
    // module can still supply the dialog.
    for (const auto& m : chain)
        if (auto t = m->LoadDialog(id)) return t;
    return std::nullopt;
}

std::optional<MenuTemplate> LoadChainMenu(WORD id) {
    std::vector<std::shared_ptr<ResModule>> chain;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        chain = Chain();
    }
    for (const auto& m : chain)
        if (auto t = m->LoadMenu(id)) return t;
    return std::nullopt;
}

const std::vector<BYTE>* FindChainResource(WORD type, WORD id) {
    std::vector<std::shared_ptr<ResModule>> chain;
    {
        std::lock_guard<std::mutex> lk(g_lock);
        chain = Chain();
    }
    // The returned pointer outlives the copied chain because Loaded() holds each module too and
    // nothing removes entries from it.
    for (const auto& m : chain)
        if (const std::vector<BYTE>* d = m->Find(type, id)) return d;
    return nullptr;
}

}  // namespace plat
