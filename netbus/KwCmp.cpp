/*
 * Builds an 11-byte parameter request, exchanges it through the connected master and decodes the
 * reply. A read runs in a fixed order: header, op code, arguments, exchange, status, value.
 * Command and reply live in members that each read overwrites, so reads on one object must not
 * overlap.
 */
#include "netbus/KwCmp.h"

#include "trace/tqlTraceDlg.h"

#include <cstdio>

KwCmp::KwCmp() : MbThinThread(0), m_reply(256, 0) {}

KwCmp::~KwCmp() {
    // The worker has to end before the master pointer goes, since a read uses it.
    Stop();
    JoinThread();
    m_pMaster = nullptr;
}

BOOL KwCmp::Connect(MbModbus* master) {
    m_pMaster = master;
    return TRUE;
}

UINT KwCmp::NotFoundMessage() {
    static const UINT id = RegisterWindowMessage("KwCmpParamNotFound");
    return id;
}

std::string KwCmp::NotFoundText(int menu, int parameter) {
    char text[64];
    std::snprintf(text, sizeof text, "#%d.%d is not found.", menu, parameter);
    return text;
}

// The drive's CMP frame (as the drive link sends it): unit, function 0x40,
// slot 0 (the drive itself), 0, op code (the CMP class), 0, sequence number,
// then the command; the reply carries its status in byte 5.
void KwCmp::_PrepareCmpHeader() {
    m_command.assign(8, 0);
    m_command[0] = m_address;
    m_command[1] = 0x40;
    m_command[6] = m_sequence++;
}

void KwCmp::_SetOpCode(enumOpCode op) {
    if (m_command.size() >= 8) m_command[4] = op;
}

KwCmp::enumStatus KwCmp::_GetStatus() const {
    if (m_reply.size() < 8) return eShortReply;
    // The byte is signed: 0xFE becomes -2, eNotFound; without the int8_t step it would be 254.
    return static_cast<enumStatus>(static_cast<int8_t>(m_reply[5]));
}

DWORD KwCmp::ReadMenuParam(int menu, int parameter) {
    if (!m_pMaster) return 0;
    _PrepareCmpHeader();
    _SetOpCode(eReadParameter);
    m_command[7] = 1;  // read one parameter
    // Parameter goes before menu: #8.22 ends the frame with 22, 8, 0.
    m_command.push_back(static_cast<BYTE>(parameter));
    m_command.push_back(static_cast<BYTE>(menu));
    m_command.push_back(0);
    m_reply.assign(256, 0);
    WORD count = 0;
    if (m_pMaster->TxRxMessage(m_command, static_cast<WORD>(m_command.size()), m_reply, 256, &count) != 0) return 0;
    // Cutting the buffer to the received count makes the length checks below see real bytes, not
    // the zero padding.
    if (count > 0 && count < m_reply.size()) m_reply.resize(count);
    const enumStatus status = _GetStatus();
    if (status == eNotFound) {
        if (IsWindow(m_notify))
            PostMessage(m_notify, NotFoundMessage(), static_cast<WPARAM>(menu), static_cast<LPARAM>(parameter));
        else
            tqlTraceDlg::PostMsgWithFilter(TRACE_CMP, "[KwCmp::ReadMenuParam] %s", NotFoundText(menu, parameter).c_str());
        return 0;
    }
    if (status != eSuccess || m_reply.size() < 16) return 0;
    // Low byte first: 10 27 00 00 hex is 10000.
    return static_cast<DWORD>(m_reply[12]) | static_cast<DWORD>(m_reply[13]) << 8 |
           static_cast<DWORD>(m_reply[14]) << 16 | static_cast<DWORD>(m_reply[15]) << 24;
}
