#include "platform/settings.h"
#include "platform/atomicfile.h"
#include "platform/folders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct SettingsKey {
    std::string path;  // components joined by "\", as first created
    bool writable;
};

namespace {

SettingsKey g_currentUser{"", true};

struct Value {
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};
struct Key {
    std::string path;
    std::map<std::string, Value> values;  // by lower-case name
};
using Tree = std::map<std::string, Key>;  // by lower-case path

std::mutex g_lock;  // one process at a time inside; the file lock covers other processes

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string Join(const std::string& parent, const char* sub) {
    std::string path = parent;
    for (const std::string& part : Split(sub ? sub : "")) {
        if (!path.empty()) path += '\\';
        path += part;
    }
    return path;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        if (c == '\n' || c == '\r') {
            out += c == '\n' ? "\\n" : "\\r";
            continue;
        }
        out.push_back(c);
    }
    return out;
}

// Parses a quoted text at s[i]; i ends after the closing quote.
bool Unquote(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

std::string FilePath() {
    std::string folder = plat::ConfigFolder();
    if (folder.empty()) return {};
    return folder + "/caldris/HKEY_CURRENT_USER.reg";
}

// The store may hold secrets: its folder is the user's alone.
bool MakeStoreFolder(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    return plat::CreateFolders(folder.substr(0, folder.rfind('/'))) && plat::CreatePrivateFolder(folder);
}

// Holds the store's file lock for the lifetime of the object.
class FileLock {
public:
    explicit FileLock(bool exclusive) {
        std::string path = FilePath();
        if (path.empty()) return;
        MakeStoreFolder(path);
        m_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock() {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Parses the store's text; lines that make no sense are passed over.
Tree Parse(const std::string& text) {
    Tree tree;
    Key* key = nullptr;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t end = line.rfind(']');
            if (end == std::string::npos || end == 0) {
                key = nullptr;
                continue;
            }
            std::string p = line.substr(1, end - 1);
            Key& k = tree[Lower(p)];
            if (k.path.empty()) k.path = p;
            key = &k;
            continue;
        }
        if (!key) continue;
        size_t i = 0;
        std::string name;
        if (!Unquote(line, i, name) || i >= line.size() || line[i] != '=') continue;
        ++i;
        Value v{name, REG_NONE, {}};
        if (i < line.size() && line[i] == '"') {
            std::string value;
            if (!Unquote(line, i, value)) continue;
            v.type = REG_SZ;
            v.data.assign(value.begin(), value.end());
            v.data.push_back(0);
        } else if (line.compare(i, 6, "dword:") == 0) {
            DWORD d = static_cast<DWORD>(std::strtoul(line.c_str() + i + 6, nullptr, 16));
            v.type = REG_DWORD;
            v.data.resize(4);
            std::memcpy(v.data.data(), &d, 4);
        } else if (line.compare(i, 4, "hex:") == 0) {
            v.type = REG_BINARY;
            std::stringstream ss(line.substr(i + 4));
            std::string byte;
            while (std::getline(ss, byte, ','))
                if (!byte.empty()) v.data.push_back(static_cast<BYTE>(std::strtoul(byte.c_str(), nullptr, 16)));
        } else {
            continue;
        }
        key->values[Lower(name)] = std::move(v);
    }
    return tree;
}

// The store as last read or written by this process, so that a read parses
// the file only when it changed. A file is taken as unchanged while it is the
// same file (device, inode) with the same size and change times; a time
// within kRacy of the moment the text was read may be shared by a later
// change (file times advance in coarse steps), so such a file is read again
// and its bytes compared. Guarded by g_lock.
struct Cache {
    bool valid = false;    // text and tree hold what the file at path held
    bool known = false;    // the stat fields below describe that file
    bool trusted = false;  // its times were old enough when it was read
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};
    std::string text;
    Tree tree;
};
Cache g_cache;
const Tree g_emptyTree;
constexpr long long kRacyNs = 2'000'000'000;

long long Ns(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const struct stat& st) {
    return g_cache.known && st.st_dev == g_cache.dev && st.st_ino == g_cache.ino && st.st_size == g_cache.size &&
           SameTime(st.st_mtim, g_cache.mtime) && SameTime(st.st_ctim, g_cache.ctime);
}

void Remember(const struct stat& st, long long readAt) {
    g_cache.known = true;
    g_cache.dev = st.st_dev;
    g_cache.ino = st.st_ino;
    g_cache.size = st.st_size;
    g_cache.mtime = st.st_mtim;
    g_cache.ctime = st.st_ctim;
    g_cache.trusted = readAt - std::max(Ns(st.st_mtim), Ns(st.st_ctim)) > kRacyNs;
}

long long Now() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return Ns(t);
}

bool ReadAll(int fd, std::string& text) {
    text.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buf, static_cast<size_t>(n));
    }
}

// The store as the file now holds it; false when it cannot be read. The tree
// is valid while g_lock is held.
bool Load(const Tree*& tree) {
    tree = &g_emptyTree;
    std::string path = FilePath();
    if (path.empty()) return false;
    if (g_cache.valid && g_cache.path != path) g_cache = Cache{};
    if (g_cache.valid && g_cache.trusted) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && SameFile(st)) {
            tree = &g_cache.tree;
            return true;
        }
    }
    const long long readAt = Now();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    std::string text;
    bool read = fd >= 0 && ::fstat(fd, &st) == 0 && ReadAll(fd, text);
    if (fd >= 0) ::close(fd);
    if (!read) {  // no file yet, or none that can be read: an empty store
        g_cache = Cache{};
        return plat::FolderExists(path.substr(0, path.rfind('/')));
    }
    if (!g_cache.valid || text != g_cache.text) {
        g_cache.valid = false;
        g_cache.tree = Parse(text);
        g_cache.text = std::move(text);
        g_cache.path = path;
        g_cache.valid = true;
    }
    Remember(st, readAt);
    tree = &g_cache.tree;
    return true;
}

// True when the file at path is the one last read, already holds text and
// is as a replacement would leave it (a file of the user's own, mode 0600).
bool AlreadyHolds(const std::string& path, const std::string& text) {
    if (!g_cache.valid || !g_cache.known || g_cache.path != path || g_cache.text != text) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0600 &&
           st.st_uid == ::geteuid() && SameFile(st);
}

// Writes the tree to the file, unless the file holds it already. The kept
// store then holds what the file holds, or is dropped when the write failed.
bool SaveTree(const Tree& tree) {
    std::string path = FilePath();
    if (path.empty()) return false;
    if (!MakeStoreFolder(path)) return false;
    std::ostringstream out;
    {
        out << "; per-user settings\n";
        for (const auto& [lp, key] : tree) {
            out << '\n' << '[' << key.path << "]\n";
            for (const auto& [ln, v] : key.values) {
                out << '"' << Escape(v.name) << "\"=";
                if (v.type == REG_SZ) {
                    std::string text(v.data.begin(), v.data.end());
                    text = text.substr(0, text.find('\0'));
                    out << '"' << Escape(text) << "\"\n";
                } else if (v.type == REG_DWORD) {
                    DWORD d = 0;
                    std::memcpy(&d, v.data.data(), std::min<size_t>(4, v.data.size()));
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "dword:%08x", d);
                    out << buf << '\n';
                } else {
                    out << "hex:";
                    for (size_t i = 0; i < v.data.size(); ++i) {
                        char buf[4];
                        std::snprintf(buf, sizeof buf, "%s%02x", i ? "," : "", v.data[i]);
                        out << buf;
                    }
                    out << '\n';
                }
            }
        }
    }
    std::string text = out.str();
    if (AlreadyHolds(path, text)) return true;
    g_cache = Cache{};
    if (!plat::ReplaceFileContents(path, text, plat::FileAccess::Private)) return false;
    // What the file holds is known, but not yet which file it is: the next
    // read compares its bytes with these. The tree is read back from the
    // text, so that a read gives what the file says, as a fresh read would.
    g_cache.path = path;
    g_cache.tree = Parse(text);
    g_cache.text = std::move(text);
    g_cache.valid = true;
    return true;
}

// The key at path in the tree, made with every key above it that is missing,
// as RegCreateKey makes them.
Key& MakeKey(Tree& tree, const std::string& path) {
    std::string prefix;
    for (const std::string& part : Split(path)) {
        prefix += (prefix.empty() ? "" : "\\") + part;
        Key& k = tree[Lower(prefix)];
        if (k.path.empty()) k.path = prefix;
    }
    return tree[Lower(path)];
}

// A batch begun on a thread: the store's locks, held until its end, and the
// store as its end writes it.
struct Batch {
    std::unique_lock<std::mutex> guard{g_lock};
    FileLock lock{true};
    Tree tree;
    bool changed = false;
};
thread_local Batch* t_batch = nullptr;

// One operation's hold on the store: this process's lock, the file's lock
// (shared to read, exclusive to write) and the store as the file holds it.
// Inside a batch begun on this thread the batch's locks and store serve, and
// a change is written at the batch's end.
class Access {
public:
    explicit Access(bool write) : m_batch(t_batch) {
        if (m_batch) {
            m_stored = &m_batch->tree;
            m_ok = true;
            return;
        }
        m_guard = std::unique_lock<std::mutex>(g_lock);
        m_lock.emplace(write);
        m_ok = m_lock->Held() && Load(m_stored);
    }
    bool Ok() const { return m_ok; }
    const Tree& Stored() const { return *m_stored; }
    // The store to change: the batch's, or a copy of what the file holds.
    Tree& Edit() {
        if (m_batch) return m_batch->tree;
        if (!m_edit) m_edit = *m_stored;
        return *m_edit;
    }
    // Writes what Edit changed (in a batch: at the batch's end).
    bool Save() {
        if (m_batch) {
            m_batch->changed = true;
            return true;
        }
        return !m_edit || SaveTree(*m_edit);
    }

private:
    Batch* m_batch;
    std::unique_lock<std::mutex> m_guard;
    std::optional<FileLock> m_lock;
    const Tree* m_stored = &g_emptyTree;
    std::optional<Tree> m_edit;
    bool m_ok = false;
};

bool ValidHandle(HKEY key) { return key != nullptr; }

LONG OpenOrCreate(HKEY parent, const char* subKey, bool create, bool writable, HKEY* out) {
    if (!out) return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    if (!ValidHandle(parent)) return ERROR_INVALID_HANDLE;
    std::string path = Join(parent->path, subKey);
    // A key's path is its line's header in the file: a line break in it
    // would split the header, and the key would be lost on the next read.
    if (create && path.find_first_of("\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
    if (path.empty()) {  // the root itself
        *out = new SettingsKey{path, writable};
        return ERROR_SUCCESS;
    }
    Access store(create);
    if (!store.Ok()) return create ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    auto found = store.Stored().find(Lower(path));
    if (found != store.Stored().end()) {
        *out = new SettingsKey{found->second.path, writable};
        return ERROR_SUCCESS;
    }
    if (!create) return ERROR_FILE_NOT_FOUND;
    // Every missing component is created, as the original's create does.
    std::string keyPath = MakeKey(store.Edit(), path).path;
    if (!store.Save()) return ERROR_WRITE_FAULT;
    *out = new SettingsKey{keyPath, writable};
    return ERROR_SUCCESS;
}

std::string g_appName;
std::string g_registryKey;
std::mutex g_appLock;

}  // namespace

const HKEY HKEY_CURRENT_USER = &g_currentUser;

LONG RegOpenKeyEx(HKEY parent, const char* subKey, DWORD, DWORD access, HKEY* out) {
    bool writable = (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
    return OpenOrCreate(parent, subKey, false, writable, out);
}

LONG RegCreateKey(HKEY parent, const char* subKey, HKEY* out) { return OpenOrCreate(parent, subKey, true, true, out); }

LONG RegCloseKey(HKEY key) {
    if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
    if (key != HKEY_CURRENT_USER) delete key;
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
    if (!key->writable) return ERROR_ACCESS_DENIED;
    if (key->path.empty()) return ERROR_ACCESS_DENIED;  // no values at the root
    if (size && !data) return ERROR_INVALID_PARAMETER;
    Value v{name ? name : "", type, {}};
    if (type == REG_SZ) {
        std::string text(reinterpret_cast<const char*>(data), size);
        text = text.substr(0, text.find('\0'));
        v.data.assign(text.begin(), text.end());
        v.data.push_back(0);
    } else if (type == REG_DWORD) {
        if (size < 4) return ERROR_INVALID_PARAMETER;
        v.data.assign(data, data + 4);
    } else if (type == REG_BINARY) {
        v.data.assign(data, data + size);
    } else {
        return ERROR_INVALID_PARAMETER;
    }
    Access store(true);
    if (!store.Ok()) return ERROR_WRITE_FAULT;
    // A key removed meanwhile comes back.
    MakeKey(store.Edit(), key->path).values[Lower(v.name)] = std::move(v);
    return store.Save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    Access store(false);
    if (!store.Ok()) return ERROR_READ_FAULT;
    auto k = store.Stored().find(Lower(key->path));
    if (k == store.Stored().end()) return ERROR_FILE_NOT_FOUND;
    auto v = k->second.values.find(Lower(name ? name : ""));
    if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->second.type;
    DWORD needed = static_cast<DWORD>(v->second.data.size());
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty value has no bytes (and may have no storage) to copy.
    if (needed) std::memcpy(data, v->second.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegDeleteValue(HKEY key, const char* name) {
    if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
    if (!key->writable) return ERROR_ACCESS_DENIED;
    Access store(true);
    if (!store.Ok()) return ERROR_WRITE_FAULT;
    auto found = store.Stored().find(Lower(key->path));
    const std::string lowerName = Lower(name ? name : "");
    if (found == store.Stored().end() || found->second.values.count(lowerName) == 0) return ERROR_FILE_NOT_FOUND;
    store.Edit()[Lower(key->path)].values.erase(lowerName);
    return store.Save() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

namespace plat {

std::string SettingsFilePath() { return FilePath(); }

std::string ApplicationName() {
    std::lock_guard<std::mutex> guard(g_appLock);
    if (!g_appName.empty()) return g_appName;
    std::string exe = ModuleFileName();
    std::string base = exe.substr(exe.rfind('/') + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base;
}

void SetApplicationName(const std::string& name) {
    std::lock_guard<std::mutex> guard(g_appLock);
    g_appName = name;
}

void SetRegistryKey(const std::string& company) {
    std::lock_guard<std::mutex> guard(g_appLock);
    g_registryKey = company;
}

std::string RegistryKey() {
    std::lock_guard<std::mutex> guard(g_appLock);
    return g_registryKey;
}

namespace {
std::string SectionPath(const char* section) {
    std::string company = RegistryKey();
    if (company.empty() || !section) return {};
    return "Software\\" + company + "\\" + ApplicationName() + "\\" + section;
}
}  // namespace

UINT GetProfileInt(const char* section, const char* entry, int defaultValue) {
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return static_cast<UINT>(defaultValue);
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return static_cast<UINT>(defaultValue);
    return value;
}

std::string GetProfileString(const char* section, const char* entry, const char* defaultValue) {
    std::string def = defaultValue ? defaultValue : "";
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return def;
    DWORD type = 0, size = 0;
    LONG rc = RegQueryValueEx(key, entry, nullptr, &type, nullptr, &size);
    std::vector<BYTE> buf(size + 1, 0);
    if (rc == ERROR_SUCCESS && type == REG_SZ) rc = RegQueryValueEx(key, entry, nullptr, &type, buf.data(), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return def;
    return std::string(reinterpret_cast<const char*>(buf.data()));
}

BOOL WriteProfileInt(const char* section, const char* entry, int value) {
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || !entry || RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) return FALSE;
    DWORD v = static_cast<DWORD>(value);
    LONG rc = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL WriteProfileString(const char* section, const char* entry, const char* value) {
    std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || !entry || RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) return FALSE;
    LONG rc;
    if (!value) {
        rc = RegDeleteValue(key, entry);
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    } else {
        rc = RegSetValueEx(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value) + 1));
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

BOOL WriteProfileStrings(const char* section,
                         const std::vector<std::pair<std::string, std::optional<std::string>>>& entries) {
    SettingsBatch batch;
    // The section's key is made even for no entries, as each write makes it.
    const std::string path = SectionPath(section);
    HKEY key = nullptr;
    if (path.empty() || RegCreateKey(HKEY_CURRENT_USER, path.c_str(), &key) != ERROR_SUCCESS) return FALSE;
    RegCloseKey(key);
    bool ok = true;
    for (const auto& [entry, value] : entries)
        ok = WriteProfileString(section, entry.c_str(), value ? value->c_str() : nullptr) && ok;
    return batch.Commit() && ok ? TRUE : FALSE;
}

SettingsBatch::SettingsBatch() {
    if (t_batch) return;  // joins the batch begun before it
    auto batch = std::make_unique<Batch>();
    const Tree* stored = nullptr;
    // Without the file each change goes to it on its own, and fails there.
    if (!batch->lock.Held() || !Load(stored)) return;
    batch->tree = *stored;
    t_batch = batch.release();
    m_began = true;
}

SettingsBatch::~SettingsBatch() { Commit(); }

bool SettingsBatch::Commit() {
    if (!m_began) return true;
    m_began = false;
    std::unique_ptr<Batch> batch(t_batch);
    t_batch = nullptr;
    return !batch->changed || SaveTree(batch->tree);
}

}  // namespace plat
