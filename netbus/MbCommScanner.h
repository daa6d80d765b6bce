// Background scanner of one serial port. The port is open only while a
// cycle runs, so other parts of the program can use it between cycles.
#pragma once
#include "netbus/MbScannerBase.h"

#include <memory>

class MbLocalModbus;

class MbCommScanner : public MbScannerBase {
public:
    MbCommScanner(int port, int baud);
    ~MbCommScanner() override;

    void SetBaudRate(int baud) { m_baud = baud; }
    int GetBaudRate() const { return m_baud.load(); }
    int GetPort() const { return m_port; }
    DWORD GetOpenTimeout() const { return m_openTimeout; }
    MbLocalModbus* GetMaster() { return m_serial.get(); }

protected:
    void StartWork() override;
    void EndWork() override;
    BOOL _OpenConnection() override;
    BOOL _CloseConnection() override;
    void _PreDoWorkMsg(int id) override;
    std::string _GetPath() override { return m_portPath; }

private:
    int m_port;
    std::atomic<int> m_baud;
    std::string m_portPath;
    DWORD m_openTimeout = 500;
    std::unique_ptr<MbLocalModbus> m_serial;
};
