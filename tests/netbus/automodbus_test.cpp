// The automation-server master against a fake server object.
#include "netbus/MbAutoModbus.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// QueryInterface of a fake object that has one interface besides IUnknown.
template <class I>
HRESULT Answer(I* self, REFIID iid, REFIID own, void** out) {
    // The object answers for its own interface and for IUnknown with the same pointer, and counts
    // a reference that the caller must release. Any other id nulls the out pointer, so a failed
    // query leaves nothing stale behind.
    if (iid == own || iid == IID_IUnknown) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Release only counts and never deletes, because the object lives inside FakeServer. The count
// starts at 1 for the test's own hold, so a master that has let go brings it back to 1, not 0.
struct FakeSettings : IMbAutomationSettings {
    ULONG refs = 1;
    std::string text = "tag";
    int32_t number = 42;
    VARIANT_BOOL flag = VARIANT_TRUE;
    int actions = 0;
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer<IMbAutomationSettings>(this, iid, IID_IMbAutomationSettings, out); }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT get_Text(std::string* t) override { *t = text; return S_OK; }
    HRESULT put_Text(const std::string& t) override { text = t; return S_OK; }
    HRESULT get_Number(int32_t* n) override { *n = number; return S_OK; }
    HRESULT put_Number(int32_t n) override { number = n; return S_OK; }
    // Only the call is counted; the out argument stays as the caller left it.
    HRESULT Action(int32_t*) override { ++actions; return S_OK; }
    HRESULT get_Flag(VARIANT_BOOL* f) override { *f = flag; return S_OK; }
};

// Stands on the test's stack, so the count starts at 0 and Release never deletes: a final 0 means
// that the master gave back every reference it took. Properties share one map under short keys,
// which lets a test preload them or look at what the master wrote.
struct FakeServer : IMbAutomationServer {
    ULONG refs = 0;
    FakeSettings settings;
    std::string openedPort;
    std::map<std::string, DWORD> values;
    std::vector<BYTE> lastQuery;
    // A register read reply without checksum: unit 1, function 3, two data bytes, then the
    // register 0x1234 with its high byte first.
    std::vector<BYTE> reply = {1, 3, 2, 0x12, 0x34};
    int32_t error = 0;
    HRESULT callResult = S_OK;
    HRESULT QueryInterface(REFIID iid, void** out) override { return Answer<IMbAutomationServer>(this, iid, IID_IMbAutomationServer, out); }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Reading a key that was never put inserts it as 0, so an unset property reads as zero. The
    // stored DWORD is narrowed to the property's own type.
    template <class T> HRESULT Get(const char* k, T* v) { *v = static_cast<T>(values[k]); return S_OK; }
    template <class T> HRESULT Put(const char* k, T v) { values[k] = v; return S_OK; }
    HRESULT get_ComPort(BYTE* v) override { return Get("port", v); }
    HRESULT put_ComPort(BYTE v) override { return Put("port", v); }
    HRESULT get_BaudRate(DWORD* v) override { return Get("baud", v); }
    HRESULT put_BaudRate(DWORD v) override { return Put("baud", v); }
    HRESULT get_Parity(BYTE* v) override { return Get("parity", v); }
    HRESULT put_Parity(BYTE v) override { return Put("parity", v); }
    HRESULT get_FlowControl(BYTE* v) override { return Get("flow", v); }
    HRESULT put_FlowControl(BYTE v) override { return Put("flow", v); }
    // Counts in the same map as the properties; the first call takes the missing key from 0 to 1.
    HRESULT Connect(VARIANT_BOOL* c) override { values["connects"]++; *c = VARIANT_TRUE; return S_OK; }
    HRESULT OpenPort(const std::string& name, long, long*) override { openedPort = name; return S_OK; }
    HRESULT IsActive(VARIANT_BOOL* a) override { *a = VARIANT_TRUE; return S_OK; }
    // The reply is the same whatever was asked, and it is filled in even when an error is set. The
    // error code and the call's own result are separate, so a test can fail an exchange at either
    // level. The count may be null, but the error pointer must not be.
    HRESULT TxRxMessage(const std::vector<BYTE>& q, WORD, std::vector<BYTE>& r, WORD, int16_t* count,
                        int32_t* err) override {
        lastQuery = q;
        r = reply;
        if (count) *count = static_cast<int16_t>(reply.size());
        *err = error;
        return callResult;
    }
    HRESULT GetSettingsObject(IUnknown** o) override {
        // The reference is counted for the caller before the pointer is handed out, which takes
        // the settings from 1 to 2 while a master holds them.
        settings.AddRef();
        *o = static_cast<IMbAutomationSettings*>(&settings);
        return S_OK;
    }
    HRESULT get_SilentInterval(DWORD* v) override { return Get("silent", v); }
    HRESULT put_SilentInterval(DWORD v) override { return Put("silent", v); }
    HRESULT get_Timeout(DWORD* v) override { return Get("timeout", v); }
    HRESULT put_Timeout(DWORD v) override { return Put("timeout", v); }
    HRESULT get_StopBits(BYTE* v) override { return Get("stop", v); }
    HRESULT put_StopBits(BYTE v) override { return Put("stop", v); }
    HRESULT get_TransmissionMode(WORD* v) override { return Get("mode", v); }
    HRESULT put_TransmissionMode(WORD v) override { return Put("mode", v); }
    HRESULT get_DataBits(WORD* v) override { return Get("bits", v); }
    HRESULT put_DataBits(WORD v) override { return Put("bits", v); }
};

// Puts a factory in place for the life of the scope. The lambda keeps the bare server pointer, so
// the server must be declared before the scope and outlive it. With a null server each creation
// fails as an unregistered class.
struct FactoryScope {
    explicit FactoryScope(FakeServer* server) {
        MbAutoModbus::SetServerFactory([server](const std::string&, REFCLSID clsid, REFIID iid, void** out) -> HRESULT {
            if (!server || clsid != CLSID_MbAutomationServer) return REGDB_E_CLASSNOTREG;
            // The query itself counts the reference that the master ends up owning.
            return server->QueryInterface(iid, out);
        });
    }
    // The factory is set on the class, not on one master, so leaving it would let a later test
    // reach a server that no longer exists.
    ~FactoryScope() { MbAutoModbus::SetServerFactory(nullptr); }
};

}  // namespace

TEST(MbAutoModbus, WithoutServer) {
    MbAutoModbus m;
    std::vector<BYTE> q = {1, 3, 0, 0, 0, 1}, r = {9, 9};
    // With no server the exchange gives the general automation error 2000, and the reply buffer
    // keeps its old contents, as the next check shows.
    EXPECT_EQ(m.TxRxMessage(q, 6, r, 7, nullptr), 2000);
    EXPECT_EQ(r, (std::vector<BYTE>{9, 9}));
    EXPECT_FALSE(m.IsActive());
    EXPECT_EQ(m.BaudRate(), 0u);
    EXPECT_EQ(m.CreateInstance("", "com1"), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(m.ErrorMessage(2000), "Automation Error");
    EXPECT_EQ(m.ErrorMessage(2001), "Build Array Error");
}

// In the first codes that map, the result is what lies above 0x80040200: 0x80040203 gives 3, and
// 0x80048202 gives 0x8002, the form used for a device's exception 2. Zero stays success, and
// 0x80004005, a plain E_FAIL, becomes 2000.
TEST(MbAutoModbus, ServerErrorCodesMapToResultCodes) {
    EXPECT_EQ(MbAutoModbus::MapServerError(0), 0);
    EXPECT_EQ(MbAutoModbus::MapServerError(static_cast<int32_t>(0x80040201u)), 1);
    EXPECT_EQ(MbAutoModbus::MapServerError(static_cast<int32_t>(0x80040203u)), 3);
    EXPECT_EQ(MbAutoModbus::MapServerError(static_cast<int32_t>(0x80048202u)), 0x8002);
    EXPECT_EQ(MbAutoModbus::MapServerError(static_cast<int32_t>(0x80004005u)), 2000);
}

TEST(MbAutoModbus, ExchangesThroughTheServerAndReadsRegisters) {
    FakeServer server;
    FactoryScope scope(&server);
    {
        // The inner block destroys the master before the reference counts are checked below.
        MbAutoModbus m;
        ASSERT_EQ(m.CreateInstance("", "com3"), S_OK);
        EXPECT_EQ(server.openedPort, "com3");
        EXPECT_EQ(server.refs, 1u);
        EXPECT_EQ(server.settings.refs, 2u);  // the test's own plus the master's
        std::vector<WORD> values(1);
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, values), 0);
        EXPECT_EQ(values[0], 0x1234);
        // The query reaches the server without a checksum: unit, function, then address and count,
        // each high byte first.
        EXPECT_EQ(server.lastQuery, (std::vector<BYTE>{1, 3, 0, 0, 0, 1}));
        server.error = static_cast<int32_t>(0x80040201u);
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, values), 1);
        // The server error from the step before is still set, so this also shows that a failed
        // call outranks it: the result is 2000, not 1.
        server.callResult = E_FAIL;
        EXPECT_EQ(m.ReadOutputRegisters(1, 0, 1, values), 2000);
    }
    EXPECT_EQ(server.refs, 0u);  // every reference given back
    EXPECT_EQ(server.settings.refs, 1u);
}

TEST(MbAutoModbus, SettingsRoundTripAndFailedLoadStaysAligned) {
    FakeServer server;
    // The values differ from the zeros of a fresh fake, so a baud rate of 57600 in the target can
    // only have come through the archive.
    server.values = {{"port", 4}, {"bits", 8}, {"mode", 1}, {"stop", 2}, {"flow", 0},
                     {"silent", 50}, {"timeout", 900}, {"parity", 2}, {"baud", 57600}};
    CArchive store;
    {
        FactoryScope scope(&server);
        MbAutoModbus m;
        ASSERT_EQ(m.CreateInstance("", "com4"), S_OK);
        m.Serialize(store);
    }
    // A marker right behind the settings: a load that reads too few or too many bytes would not
    // find it next.
    store << static_cast<DWORD>(0xCAFEF00D);  // what follows in the archive

    FakeServer target;
    {
        FactoryScope scope(&target);
        MbAutoModbus m;
        // This master never had CreateInstance called on it; loading alone must create the server,
        // open the saved port, put the properties and connect once.
        CArchive load(store.Buffer());
        m.Serialize(load);
        DWORD tail = 0;
        load >> tail;
        EXPECT_EQ(tail, 0xCAFEF00Du);
        EXPECT_EQ(target.openedPort, "com4");
        EXPECT_EQ(target.values["baud"], 57600u);
        EXPECT_EQ(target.values["timeout"], 900u);
        EXPECT_EQ(target.values["port"], 4u);
        EXPECT_EQ(target.values["connects"], 1u);
        EXPECT_EQ(target.settings.text, "tag");
        EXPECT_EQ(target.settings.actions, 1);
    }
    {
        // Even when the settings have nowhere to go, the load must still consume all their bytes,
        // or whatever follows in the archive would be misread.
        FactoryScope scope(nullptr);  // no server can be created
        MbAutoModbus m;
        CArchive load(store.Buffer());
        m.Serialize(load);
        DWORD tail = 0;
        load >> tail;
        EXPECT_EQ(tail, 0xCAFEF00Du);
    }
}
