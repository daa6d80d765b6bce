// Reads one drive parameter by menu and parameter number through the vendor
// parameter channel carried in Modbus function 0x40, over any Modbus master:
// the 11-byte CMP parameter read of the drive link, addressed to the drive's
// own unit (never unit 0, the broadcast), with a sequence number in byte 6.
// A base for a polling worker: derived classes supply DoWork.
#pragma once
#include "netbus/MbModbus.h"
#include "netbus/MbThinThread.h"
#include "platform/winmsg.h"

#include <vector>

class KwCmp : public MbThinThread {
public:
    enum enumOpCode : BYTE { eReadParameter = 0x10 };
    enum enumStatus : int { eSuccess = 1, eNotFound = -2, eShortReply = -10 };

    KwCmp();
    ~KwCmp() override;

    BOOL Connect(MbModbus* master);
    void SetAddress(UINT) {}
    // 0 on any failure (also a valid value). A parameter the drive does not
    // know is reported to the notify window, never by a box on this thread.
    DWORD ReadMenuParam(int menu, int parameter);

    // Window that receives the registered message "KwCmpParamNotFound"
    // (wParam = menu, lParam = parameter) and shows "#%d.%d is not found."
    // on its own thread. Without one the text goes to the trace window.
    void SetNotifyWindow(HWND window) { m_notify = window; }
    static UINT NotFoundMessage();
    static std::string NotFoundText(int menu, int parameter);

    const std::vector<BYTE>& Command() const { return m_command; }
    const std::vector<BYTE>& Reply() const { return m_reply; }
    BYTE SequenceNumber() const { return m_sequence; }

protected:
    void _SetSize(BYTE) {}
    void _PrepareCmpHeader();
    void _SetOpCode(enumOpCode op);
    enumStatus _GetStatus() const;

private:
    BYTE m_address = 1;
    std::vector<BYTE> m_command;
    std::vector<BYTE> m_reply;
    MbModbus* m_pMaster = nullptr;
    BYTE m_sequence = 0;
    HWND m_notify = nullptr;
};
