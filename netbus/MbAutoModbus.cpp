/*
 * Passes Modbus exchanges and port settings to a COM-style automation server. CreateInstance asks
 * the registered factory for the server, opens the port and fetches the settings object; the other
 * calls then go through the two interface pointers. The object owns one reference to each, and
 * Release gives both back. Without a server, property reads give 0 and property writes do nothing.
 * Serialize stores the server's state and, on loading, creates a new server and replays that state
 * into it.
 */
#include "netbus/MbAutoModbus.h"

#include <mutex>

CALDX_IMPLEMENT_DYNAMIC(MbAutoModbus, MbModbus)

namespace {
std::mutex g_factoryLock;
MbAutoModbus::ServerFactory& Factory() {
    // Built on first use, so a static initializer elsewhere can register a factory before this
    // code's own statics are set up.
    static MbAutoModbus::ServerFactory factory;
    return factory;
}
constexpr size_t kMaxMachineName = 259;  // 260 wide characters with the terminator
}  // namespace

void MbAutoModbus::SetServerFactory(ServerFactory factory) {
    std::lock_guard<std::mutex> g(g_factoryLock);
    Factory() = std::move(factory);
}

MbAutoModbus::MbAutoModbus() = default;

MbAutoModbus::~MbAutoModbus() { Release(); }

void MbAutoModbus::Release() {
    if (m_settings) m_settings->Release();
    m_settings = nullptr;
    if (m_server) m_server->Release();
    m_server = nullptr;
}

HRESULT MbAutoModbus::CreateInstance(const char* machine, const char* portName) {
    std::string machineName = machine ? machine : "";
    if (machineName.size() > kMaxMachineName) machineName.resize(kMaxMachineName);
    const std::string port = portName ? portName : "";
    // Both arguments were copied above because they may point into m_machine or m_portName, which
    // are cleared next.
    Release();
    m_machine.clear();
    m_portName.clear();

    ServerFactory factory;
    {
        // Copied out under the lock and called without it, so a factory may itself call
        // SetServerFactory without a deadlock.
        std::lock_guard<std::mutex> g(g_factoryLock);
        factory = Factory();
    }
    if (!factory) return REGDB_E_CLASSNOTREG;
    void* object = nullptr;
    HRESULT hr = factory(machineName, CLSID_MbAutomationServer, IID_IMbAutomationServer, &object);
    if (FAILED(hr)) return hr;
    if (!object) return E_NOINTERFACE;
    m_server = static_cast<IMbAutomationServer*>(object);
    long unused = 0;
    m_server->OpenPort(port, 1, &unused);
    m_machine = machineName;
    m_portName = port;

    IUnknown* carrier = nullptr;
    // From here a failure leaves the server in place: the call reports an error, yet exchanges can
    // still run without the settings object.
    hr = m_server->GetSettingsObject(&carrier);
    if (FAILED(hr)) return hr;
    if (!carrier) return E_POINTER;
    void* settings = nullptr;
    hr = carrier->QueryInterface(IID_IMbAutomationSettings, &settings);
    // QueryInterface hands out its own reference, so the carrier is released whether or not it
    // succeeded.
    carrier->Release();
    if (FAILED(hr)) return hr;
    m_settings = static_cast<IMbAutomationSettings*>(settings);
    return S_OK;
}

BOOL MbAutoModbus::Connect() {
    if (!m_server) return FALSE;
    VARIANT_BOOL connected = VARIANT_FALSE;
    m_server->Connect(&connected);
    return connected == VARIANT_TRUE ? TRUE : FALSE;
}

BOOL MbAutoModbus::IsActive() {
    if (!m_server) return FALSE;
    VARIANT_BOOL active = VARIANT_FALSE;
    m_server->IsActive(&active);
    return active == VARIANT_TRUE ? TRUE : FALSE;
}

WORD MbAutoModbus::MapServerError(int32_t code) {
    if (code == 0) return 0;
    const uint32_t u = static_cast<uint32_t>(code);
    // The mask drops the top three bits and the code part, leaving facility 4, interface-specific.
    // So 0x80040205 gives 5, while 0x80004005 has facility 0 and gives 2000.
    if ((u & 0x1FFF0000u) == 0x00040000u) return static_cast<WORD>(u - 0x200u);
    return MB_RESULT_AUTOMATION;
}

WORD MbAutoModbus::TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                               WORD responseLength, WORD* actualLength) {
    if (queryLength > query.size()) return MB_RESULT_BUILD_ARRAY;
    if (!m_server) return MB_RESULT_AUTOMATION;
    const std::vector<BYTE> request(query.begin(), query.begin() + queryLength);
    std::vector<BYTE> reply;
    int16_t count = 0;
    int32_t error = 0;
    const HRESULT hr =
        m_server->TxRxMessage(request, queryLength, reply, responseLength, actualLength ? &count : nullptr, &error);
    if (FAILED(hr)) return MB_RESULT_AUTOMATION;
    // A server error code still delivers the reply and the count; a failed call leaves both
    // untouched.
    response = reply;
    if (actualLength) *actualLength = static_cast<WORD>(count);
    return MapServerError(error);
}

std::string MbAutoModbus::ErrorMessage(WORD result) {
    if (result == MB_RESULT_AUTOMATION) return "Automation Error";
    if (result == MB_RESULT_BUILD_ARRAY) return "Build Array Error";
    return MbModbus::ErrorMessage(result);
}

#define MB_AUTO_PROPERTY(Name, Type, Get, Put)      \
    Type MbAutoModbus::Name() {                     \
        Type v = 0;                                 \
        if (m_server) m_server->Get(&v);            \
        return v;                                   \
    }                                               \
    void MbAutoModbus::Name(Type v) {               \
        if (m_server) m_server->Put(v);             \
    }

MB_AUTO_PROPERTY(ComPort, BYTE, get_ComPort, put_ComPort)
MB_AUTO_PROPERTY(BaudRate, DWORD, get_BaudRate, put_BaudRate)
MB_AUTO_PROPERTY(Parity, BYTE, get_Parity, put_Parity)
MB_AUTO_PROPERTY(FlowControl, BYTE, get_FlowControl, put_FlowControl)
MB_AUTO_PROPERTY(SilentInterval, DWORD, get_SilentInterval, put_SilentInterval)
MB_AUTO_PROPERTY(Timeout, DWORD, get_Timeout, put_Timeout)
MB_AUTO_PROPERTY(StopBits, BYTE, get_StopBits, put_StopBits)
MB_AUTO_PROPERTY(TransmissionMode, WORD, get_TransmissionMode, put_TransmissionMode)
MB_AUTO_PROPERTY(ByteSize, WORD, get_DataBits, put_DataBits)
#undef MB_AUTO_PROPERTY

void MbAutoModbus::Serialize(CArchive& ar) {
    MbModbus::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_machine << m_portName;
        // The order here is the archive format: loading reads the COM port first, then fills v[0]
        // to v[7] in the same order, ending with the baud rate.
        ar << static_cast<DWORD>(ComPort()) << static_cast<DWORD>(ByteSize()) << static_cast<DWORD>(TransmissionMode())
           << static_cast<DWORD>(StopBits()) << static_cast<DWORD>(FlowControl()) << SilentInterval() << Timeout()
           << static_cast<DWORD>(Parity()) << BaudRate();
        WORD flag = 0;
        std::string text;
        int32_t number = 0;
        if (m_settings) {
            VARIANT_BOOL f = VARIANT_FALSE;
            m_settings->get_Flag(&f);
            // VARIANT_TRUE is -1, so it is stored as 0xFFFF, the value that loading tests for.
            flag = static_cast<WORD>(f);
            m_settings->get_Text(&text);
            m_settings->get_Number(&number);
        }
        // Written even without a settings object, as 0, empty text and 0, so that the archive
        // layout stays fixed.
        ar << flag << text << static_cast<DWORD>(number);
        return;
    }
    std::string machine, portName;
    DWORD comPort = 0;
    ar >> machine >> portName >> comPort;
    // The port name is rebuilt from the saved number, 3 giving "com3"; the saved portName is read
    // just to move past it.
    const std::string name = "com" + std::to_string(comPort);
    DWORD v[8] = {};
    for (DWORD& x : v) ar >> x;  // read in every case, so what follows stays aligned
    if (SUCCEEDED(CreateInstance(machine.c_str(), name.c_str()))) {
        ByteSize(static_cast<WORD>(v[0]));
        TransmissionMode(static_cast<WORD>(v[1]));
        StopBits(static_cast<BYTE>(v[2]));
        FlowControl(static_cast<BYTE>(v[3]));
        SilentInterval(v[4]);
        Timeout(v[5]);
        Parity(static_cast<BYTE>(v[6]));
        BaudRate(v[7]);
        ComPort(static_cast<BYTE>(comPort));
        Connect();
    }
    WORD flag = 0;
    std::string text;
    DWORD number = 0;
    ar >> flag >> text >> number;
    // CreateInstance released any old settings object, so null here means that this load got none,
    // and the values read are dropped.
    if (m_settings) {
        m_settings->put_Number(static_cast<int32_t>(number));
        m_settings->put_Text(text);
        if (flag == 0xFFFF) {
            int32_t unused = 0;
            m_settings->Action(&unused);
        }
    }
}
