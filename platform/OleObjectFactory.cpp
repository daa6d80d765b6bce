/*
 * Keeps a process-wide map from each server state to its class factories and uses it to hand out
 * class objects and to write or remove their registration. Constructors and destructors keep the
 * map current under one mutex, while the static methods work on a snapshot taken under it.
 * GetClassObject finds a factory only after RegisterAll has marked it; UpdateRegistry touches the
 * settings store alone and does not set that mark.
 */
#include "platform/OleObjectFactory.h"

#include "platform/settings.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

namespace {
// Built on first use, so a factory that is itself a static object can join the list whatever the
// initialisation order of the source files.
std::mutex& ListLock() {
    static std::mutex m;
    return m;
}
std::map<OleServerState*, std::vector<COleObjectFactory*>>& Lists() {
    static std::map<OleServerState*, std::vector<COleObjectFactory*>> lists;
    return lists;
}
// Returns a copy so that callers run factory code without holding the lock. The copied pointers
// are not owned: a factory must outlive any call that is still walking them.
std::vector<COleObjectFactory*> FactoriesOf(OleServerState& server) {
    std::lock_guard<std::mutex> guard(ListLock());
    auto it = Lists().find(&server);
    return it == Lists().end() ? std::vector<COleObjectFactory*>() : it->second;
}

LONG SetDefault(const std::string& key, const std::string& value) {
    HKEY k = nullptr;
    LONG r = RegCreateKey(HKEY_CURRENT_USER, key.c_str(), &k);
    if (r != ERROR_SUCCESS) return r;
    // The size passed counts the terminating null, hence the + 1.
    r = RegSetValueEx(k, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
    // The key is closed on both paths, and a failed write is reported ahead of a failed close.
    const LONG closed = RegCloseKey(k);
    return r != ERROR_SUCCESS ? r : closed;
}

// A missing key or value counts as success, so removing a registration twice is harmless. Only the
// value goes; the key stays.
LONG RemoveDefault(const std::string& key) {
    HKEY k = nullptr;
    LONG r = RegOpenKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &k);
    if (r == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    r = RegDeleteValue(k, "");
    RegCloseKey(k);
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
}

// Packs a Win32 code into the low 16 bits of a failure HRESULT: 5 becomes 0x80070005.
HRESULT FromWin32(LONG r) {
    return r == ERROR_SUCCESS ? S_OK : static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(r) & 0xFFFFu));
}
}  // namespace

COleObjectFactory::COleObjectFactory(OleServerState& server, const CLSID& clsid, Creator creator,
                                     BOOL multiInstance, const char* progId)
    : m_server(server), m_clsid(clsid), m_creator(std::move(creator)), m_multiInstance(multiInstance),
      m_progId(progId ? progId : "") {
    std::lock_guard<std::mutex> guard(ListLock());
    Lists()[&m_server].push_back(this);
}

COleObjectFactory::~COleObjectFactory() {
    std::lock_guard<std::mutex> guard(ListLock());
    auto& list = Lists()[&m_server];
    std::erase(list, this);
    // Drops the empty entry, so the map keeps no address of a state without factories.
    if (list.empty()) Lists().erase(&m_server);
}

// Takes no reference, since AddRef and Release of a factory do not count.
HRESULT COleObjectFactory::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An outer object would mean aggregation, which no factory here supports.
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!m_creator) return E_FAIL;
    return m_creator(iid, out);
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    if (lock) m_server.LockApp();
    else m_server.UnlockApp();
    return S_OK;
}

std::string COleObjectFactory::GuidString(const GUID& g) {
    // The text is 38 characters (32 digits, 4 hyphens, 2 braces), which with the null fits in 40.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// Each step runs only if the one before succeeded, and the first error is returned; steps already
// done are not undone.
HRESULT COleObjectFactory::UpdateRegistry(BOOL registering, const std::string& libraryPath) {
    const std::string clsidKey = "Software\\Classes\\CLSID\\" + GuidString(m_clsid);
    LONG r = ERROR_SUCCESS;
    if (registering) {
        if (libraryPath.empty()) return E_FAIL;
        r = SetDefault(clsidKey + "\\InprocServer32", libraryPath);
        if (r == ERROR_SUCCESS && !m_progId.empty()) r = SetDefault(clsidKey + "\\ProgID", m_progId);
        if (r == ERROR_SUCCESS && !m_progId.empty())
            r = SetDefault("Software\\Classes\\" + m_progId + "\\CLSID", GuidString(m_clsid));
    } else {
        r = RemoveDefault(clsidKey + "\\InprocServer32");
        if (r == ERROR_SUCCESS) r = RemoveDefault(clsidKey + "\\ProgID");
        if (r == ERROR_SUCCESS && !m_progId.empty()) r = RemoveDefault("Software\\Classes\\" + m_progId + "\\CLSID");
    }
    return FromWin32(r);
}

BOOL COleObjectFactory::RegisterAll(OleServerState& server) {
    for (COleObjectFactory* f : FactoriesOf(server)) f->m_registered = TRUE;
    return TRUE;
}

HRESULT COleObjectFactory::UpdateRegistryAll(OleServerState& server, BOOL registering,
                                             const std::string& libraryPath) {
    HRESULT result = S_OK;
    for (COleObjectFactory* f : FactoriesOf(server)) {
        const HRESULT hr = f->UpdateRegistry(registering, libraryPath);
        // Keeps the first failure but goes on, so one bad class does not stop the others.
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

HRESULT COleObjectFactory::GetClassObject(OleServerState& server, REFCLSID clsid, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (COleObjectFactory* f : FactoriesOf(server))
        if (f->m_clsid == clsid && f->m_registered) return f->QueryInterface(iid, out);
    return CLASS_E_CLASSNOTAVAILABLE;
}
