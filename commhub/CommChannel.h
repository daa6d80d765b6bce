// A client channel of the communications server: a client names the
// protocol ("Modbus"), connects the channel to device addresses and hands it
// request items (MsgItem). Every answer comes back to the client window as a
// posted Qd_CC_EVENT (lParam: the item, which the receiver then owns); when
// the channel loses its devices it posts Qd_CC_DISCONNECT unless it is quiet.
//
// A channel is a window: create it with new and end it with DestroyWindow,
// which detaches it from the server and deletes the object. All calls are
// made on the GUI thread.
#pragma once
#include "commhub/ProtocolItem.h"
#include "drivelink/DevInfo.h"
#include "platform/winmsg.h"

#include <list>
#include <string>
#include <vector>

class Modbus;
class MsgItem;
class QWidget;

enum CONNECT_STATE { CS_CONNECTED = 0, CS_ADDRESS_CONFLICT = 1, CS_FAILURE = 2 };

class CommChannel : public plat::Window {
public:
    CommChannel();
    explicit CommChannel(const char* protocol);
    CommChannel(const CommChannel&) = delete;
    CommChannel& operator=(const CommChannel&) = delete;

    // Detaches from the server and the engine, then deletes this object.
    void DestroyWindow();

    // 1 OK, 2 cancelled, 0 no such protocol.
    int Configure(QWidget* parent);
    void SetType(const std::string& name) { m_strType = name; }
    std::string GetType() const { return m_strType; }
    BOOL IsConfigured() const { return !m_strType.empty(); }
    void SetProtocol(Modbus* engine) { m_pProtocol = engine; }
    Modbus* GetProtocol() const { return m_pProtocol; }
    void SetClientWnd(HWND client) { m_hClientWnd = client; }
    HWND GetClientWnd() const { return m_hClientWnd; }
    void SetQuiet(BOOL quiet) { m_bQuiet = quiet; }
    BOOL IsExclusive() const { return m_bExclusive; }
    AddressArray& GetTargets() { return m_targets; }
    // The connected flag alone, without checking the devices.
    BOOL IsConnected2() const { return m_bConnected; }

    // Connects to the addresses (0: all devices); exclusive refuses to share
    // them with another channel.
    CONNECT_STATE Connect(const AddressArray& addresses, QWidget* parent, BOOL exclusive);
    void Disconnect();
    // Checks that the devices are still attached; disconnects when not.
    BOOL IsConnected();
    BOOL IsConflict(DWORD address, BOOL exclusive) const;
    BOOL IsBroadcasting() const;
    void DetachFromProtocol();
    void DeleteProtocolReference();
    void MarkUnconnected() { m_bConnected = FALSE; }
    void SetReasonForDisconnect(const std::string& reason) { m_strReason = reason; }
    std::string GetReasonForDisconnect() const { return m_strReason; }
    void InformClientOfDisconnect();

    // Queues an item for the channel's targets, or for one address. FALSE
    // (and the caller keeps the item) when the channel is not connected.
    BOOL OnRequest(MsgItem* item);
    BOOL OnRequest(MsgItem* item, DWORD address);
    // Delivers an answer to the client (or deletes it when no client takes it).
    void OnResponse(MsgItem* item);

    void QueryForAttachedDevs(AddressArray& out) const;
    BOOL GetDeviceInfo(unsigned address, DevInfo& out) const;
    BOOL GetDeviceOption1ID(unsigned address, WORD& out) const;
    unsigned GetNumAttachedDevs() const;
    // Not 0 and not above [Modbus] MaxNode.
    BOOL IsValidAddress(DWORD address) const;
    DWORD GetMaxAddress() const;
    // The open serial port's descriptor; -1 without an engine.
    int GetDeviceHandle() const;
    BOOL GetBroadcastDevices(std::list<CObject*>& devices);

    void SetFshProgrammingRev(WORD revision, WORD deviceType);
    void SetFshSectorSize(WORD count);

    int GetRequestCount() const { return m_nRequests; }
    int GetResponseCount() const { return m_nResponses; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    ~CommChannel() override;

private:
    void CommonConstruct();
    void OnDestroy();
    BOOL QueueToEngine(MsgItem* item, const AddressArray& addresses);

    HWND m_hClientWnd = nullptr;
    std::string m_strType;
    Modbus* m_pProtocol = nullptr;  // shared engine, counted by the kernel
    AddressArray m_targets;
    BOOL m_bConnected = FALSE;
    std::string m_strReason;
    int m_nRequests = 0;
    int m_nResponses = 0;
    BOOL m_bQuiet = FALSE;
    BOOL m_bTracing = FALSE;
    BOOL m_bExclusive = FALSE;
    bool m_destroyed = false;
};

// The window base of a client's proxy, the usual receiver of the channel's
// messages. Create with new; DestroyWindow deletes it.
class CommChannelClient : public plat::Window {
public:
    explicit CommChannelClient(std::string title = {}) : plat::Window(std::move(title), false) {}
    CommChannelClient(const CommChannelClient&) = delete;
    CommChannelClient& operator=(const CommChannelClient&) = delete;

    // The object to which a derived proxy forwards the channel messages.
    virtual void SetOwner(void* owner) = 0;
    void DestroyWindow() { delete this; }

protected:
    ~CommChannelClient() override = default;
};
