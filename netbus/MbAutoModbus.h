// Modbus master whose transport is an outside automation server that owns
// the serial port and performs each exchange; this class only hands over the
// request and reply bytes and maps the server's errors to result codes.
//
// The server is reached through the interfaces below and created by a
// factory that the program registers (there is no system object registry
// here); without one, creation reports the class as not registered.
#pragma once
#include "netbus/MbModbus.h"
#include "platform/comobj.h"

#include <functional>
#include <string>
#include <vector>

// {93676E26-7FF7-41D0-80DE-C4E5F7E7986B}
constexpr IID IID_IMbAutomationServer = {0x93676E26, 0x7FF7, 0x41D0, {0x80, 0xDE, 0xC4, 0xE5, 0xF7, 0xE7, 0x98, 0x6B}};
// {94D2E4F3-7FF8-463E-A27E-22A2D476E95E}
constexpr IID IID_IMbAutomationSettings = {0x94D2E4F3, 0x7FF8, 0x463E, {0xA2, 0x7E, 0x22, 0xA2, 0xD4, 0x76, 0xE9, 0x5E}};
// {7080CF72-557F-45C4-BB53-D7371B592172}
constexpr CLSID CLSID_MbAutomationServer = {0x7080CF72, 0x557F, 0x45C4, {0xBB, 0x53, 0xD7, 0x37, 0x1B, 0x59, 0x21, 0x72}};

// The server's Modbus interface. Errors of an exchange come back in `error`
// as interface-specific status codes from 0x80040200 up.
struct IMbAutomationServer : IUnknown {
    virtual HRESULT get_ComPort(BYTE* port) = 0;
    virtual HRESULT put_ComPort(BYTE port) = 0;
    virtual HRESULT get_BaudRate(DWORD* baud) = 0;
    virtual HRESULT put_BaudRate(DWORD baud) = 0;
    virtual HRESULT get_Parity(BYTE* parity) = 0;
    virtual HRESULT put_Parity(BYTE parity) = 0;
    virtual HRESULT get_FlowControl(BYTE* flow) = 0;
    virtual HRESULT put_FlowControl(BYTE flow) = 0;
    virtual HRESULT Connect(VARIANT_BOOL* connected) = 0;
    virtual HRESULT OpenPort(const std::string& portName, long mode, long* unused) = 0;
    virtual HRESULT IsActive(VARIANT_BOOL* active) = 0;
    virtual HRESULT TxRxMessage(const std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response,
                                WORD responseLength, int16_t* count, int32_t* error) = 0;
    virtual HRESULT GetSettingsObject(IUnknown** object) = 0;
    virtual HRESULT get_SilentInterval(DWORD* ms) = 0;
    virtual HRESULT put_SilentInterval(DWORD ms) = 0;
    virtual HRESULT get_Timeout(DWORD* ms) = 0;
    virtual HRESULT put_Timeout(DWORD ms) = 0;
    virtual HRESULT get_StopBits(BYTE* bits) = 0;
    virtual HRESULT put_StopBits(BYTE bits) = 0;
    virtual HRESULT get_TransmissionMode(WORD* mode) = 0;
    virtual HRESULT put_TransmissionMode(WORD mode) = 0;
    virtual HRESULT get_DataBits(WORD* bits) = 0;
    virtual HRESULT put_DataBits(WORD bits) = 0;
};

// The server's second interface: one text, one number, one flag, one action.
struct IMbAutomationSettings : IUnknown {
    virtual HRESULT get_Text(std::string* text) = 0;
    virtual HRESULT put_Text(const std::string& text) = 0;
    virtual HRESULT get_Number(int32_t* number) = 0;
    virtual HRESULT put_Number(int32_t number) = 0;
    virtual HRESULT Action(int32_t* unused) = 0;
    virtual HRESULT get_Flag(VARIANT_BOOL* flag) = 0;
};

class MbAutoModbus : public MbModbus {
    CALDX_DECLARE_DYNAMIC(MbAutoModbus)
public:
    enum : WORD { MB_RESULT_AUTOMATION = 2000, MB_RESULT_BUILD_ARRAY = 2001 };

    // Creates the server object on the machine (empty: this computer) and
    // returns the interface asked for with one reference, or a failure code.
    using ServerFactory = std::function<HRESULT(const std::string& machine, REFCLSID clsid, REFIID iid, void** object)>;
    static void SetServerFactory(ServerFactory factory);

    MbAutoModbus();
    ~MbAutoModbus() override;

    HRESULT CreateInstance(const char* machine, const char* portName);
    void Release();
    BOOL Connect();
    BOOL IsActive() override;
    WORD TxRxMessage(std::vector<BYTE>& query, WORD queryLength, std::vector<BYTE>& response, WORD responseLength,
                     WORD* actualLength) override;
    std::string ErrorMessage(WORD result) override;
    void Serialize(CArchive& ar) override;

    BYTE ComPort();
    void ComPort(BYTE port);
    DWORD BaudRate();
    void BaudRate(DWORD baud);
    BYTE Parity();
    void Parity(BYTE parity);
    BYTE FlowControl();
    void FlowControl(BYTE flow);
    DWORD SilentInterval();
    void SilentInterval(DWORD ms);
    DWORD Timeout();
    void Timeout(DWORD ms);
    BYTE StopBits();
    void StopBits(BYTE bits);
    WORD TransmissionMode();
    void TransmissionMode(WORD mode);
    WORD ByteSize();
    void ByteSize(WORD bits);
    const std::string& Machine() const { return m_machine; }
    const std::string& PortName() const { return m_portName; }

    // Result code of a server status: 0 stays 0, interface-specific codes
    // from 0x200 up map onto the master's result codes, anything else 2000.
    static WORD MapServerError(int32_t code);

private:
    IMbAutomationServer* m_server = nullptr;
    IMbAutomationSettings* m_settings = nullptr;
    std::string m_machine;
    std::string m_portName;
};
