// The in-process server support a library with creatable classes needs: one
// class factory per class (found by class id), the library's application
// locks and live-object count that decide whether it may be unloaded, and
// the registration of its classes. Registration is kept in the per-user
// settings store, where per-user class registrations live:
//   Software\Classes\CLSID\{id}\InprocServer32  (default value: the library)
//   Software\Classes\CLSID\{id}\ProgID          (default value: the program id)
//   Software\Classes\<program id>\CLSID         (default value: {id})
#pragma once
#include "platform/comobj.h"

#include <atomic>
#include <functional>
#include <string>

inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr GUID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The live objects and locks of one library.
class OleServerState {
public:
    void LockApp() { ++m_locks; }
    void UnlockApp() { --m_locks; }
    void ObjectCreated() { ++m_objects; }
    void ObjectDestroyed() { --m_objects; }
    long Locks() const { return m_locks; }
    long Objects() const { return m_objects; }
    // S_OK only when no object lives and no lock is held, else S_FALSE.
    HRESULT CanUnloadNow() const { return m_locks == 0 && m_objects == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> m_locks{0};
    std::atomic<long> m_objects{0};
};

class COleObjectFactory : public IClassFactory {
public:
    // Makes a new object with one reference for the caller, asked for iid.
    using Creator = std::function<HRESULT(REFIID iid, void** out)>;

    // Joins the library's list of factories (the state's) until destroyed.
    COleObjectFactory(OleServerState& server, const CLSID& clsid, Creator creator, BOOL multiInstance,
                      const char* progId);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ULONG AddRef() override { return 1; }  // static objects
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    HRESULT LockServer(BOOL lock) override;

    const CLSID& GetClassID() const { return m_clsid; }
    const std::string& GetProgID() const { return m_progId; }
    BOOL IsRegistered() const { return m_registered; }
    BOOL IsMultiInstance() const { return m_multiInstance; }
    // Writes or removes this class's registration; the real outcome.
    HRESULT UpdateRegistry(BOOL registering, const std::string& libraryPath);

    // Over every factory of one server state.
    static BOOL RegisterAll(OleServerState& server);
    static HRESULT UpdateRegistryAll(OleServerState& server, BOOL registering, const std::string& libraryPath);
    static HRESULT GetClassObject(OleServerState& server, REFCLSID clsid, REFIID iid, void** out);

    static std::string GuidString(const GUID& guid);  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

private:
    OleServerState& m_server;
    CLSID m_clsid;
    Creator m_creator;
    BOOL m_multiInstance;
    std::string m_progId;
    BOOL m_registered = FALSE;
};
