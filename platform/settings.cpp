#include "platform/settings.h"
#include "platform/atomicfile.h"
#include <sstream>

#include "platform/folders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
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

bool Load(Tree& tree) {
    tree.clear();
    std::string path = FilePath();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return plat::FolderExists(path.substr(0, path.rfind('/')));  // no file yet: empty store
    std::string line;
    Key* key = nullptr;
    while (std::getline(in, line)) {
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
            std::string text;
            if (!Unquote(line, i, text)) continue;
            v.type = REG_SZ;
            v.data.assign(text.begin(), text.end());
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
    return true;
}

bool Save(const Tree& tree) {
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
    return plat::ReplaceFileContents(path, out.str(), plat::FileAccess::Private);
}

bool ValidHandle(HKEY key) { return key != nullptr; }

LONG OpenOrCreate(HKEY parent, const char* subKey, bool create, bool writable, HKEY* out) {
    if (!out) return ERROR_INVALID_PARAMETER;
    *out = nullptr;
    if (!ValidHandle(parent)) return ERROR_INVALID_HANDLE;
    std::string path = Join(parent->path, subKey);
    std::lock_guard<std::mutex> guard(g_lock);
    if (path.empty()) {  // the root itself
        *out = new SettingsKey{path, writable};
        return ERROR_SUCCESS;
    }
    FileLock lock(create);
    if (!lock.Held()) return create ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    Tree tree;
    if (!Load(tree)) return create ? ERROR_WRITE_FAULT : ERROR_READ_FAULT;
    if (tree.count(Lower(path)) == 0) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        // Every missing component is created, as the original's create does.
        std::string prefix;
        for (const std::string& part : Split(path)) {
            prefix += (prefix.empty() ? "" : "\\") + part;
            Key& k = tree[Lower(prefix)];
            if (k.path.empty()) k.path = prefix;
        }
        if (!Save(tree)) return ERROR_WRITE_FAULT;
    }
    *out = new SettingsKey{tree[Lower(path)].path, writable};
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
    std::lock_guard<std::mutex> guard(g_lock);
    FileLock lock(true);
    if (!lock.Held()) return ERROR_WRITE_FAULT;
    Tree tree;
    if (!Load(tree)) return ERROR_WRITE_FAULT;
    std::string prefix;
    for (const std::string& part : Split(key->path)) {  // a key removed meanwhile comes back
        prefix += (prefix.empty() ? "" : "\\") + part;
        Key& k = tree[Lower(prefix)];
        if (k.path.empty()) k.path = prefix;
    }
    tree[Lower(key->path)].values[Lower(v.name)] = std::move(v);
    return Save(tree) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    if (!ValidHandle(key)) return ERROR_INVALID_HANDLE;
    if (data && !size) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_lock);
    FileLock lock(false);
    if (!lock.Held()) return ERROR_READ_FAULT;
    Tree tree;
    if (!Load(tree)) return ERROR_READ_FAULT;
    auto k = tree.find(Lower(key->path));
    if (k == tree.end()) return ERROR_FILE_NOT_FOUND;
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
    std::lock_guard<std::mutex> guard(g_lock);
    FileLock lock(true);
    if (!lock.Held()) return ERROR_WRITE_FAULT;
    Tree tree;
    if (!Load(tree)) return ERROR_WRITE_FAULT;
    auto k = tree.find(Lower(key->path));
    if (k == tree.end() || k->second.values.erase(Lower(name ? name : "")) == 0) return ERROR_FILE_NOT_FOUND;
    return Save(tree) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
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

}  // namespace plat
