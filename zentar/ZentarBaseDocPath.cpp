// ZentarBaseDoc: the communication path (serial port or TCP address and the
// device id) that download, upload and reconnect use, and the project's
// Modbus address.
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/VariantValue.h"
#include "netbus/MbDeviceIds.h"
#include "zentar/MbScannerDlg.h"
#include "zentar/PathSettingsKept.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/cBaseStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Keeps the communication path as one shared state: m_pathState is 0 for none, 1 for serial and 2
// for TCP, with the port in m_comPort and the "path=id" text in m_ipPath. SetPathState carries
// that state into the stream and turns to the scanner when no usable path is set. The project's
// Modbus address is read from and written to the registry, and a chosen device must agree with it
// before its path is taken. A choice the user drops or that cannot be used ends SetPathState with
// UserAbort.
RegistryIdType kModbusId[] = {0x500D, 0x20DF, 0};
RegistryIdType kPathIpAddress[] = {0x506F, 0x5164, 0x2250, 0};


// OnPathChange reads the project's IP address only for these registry types; for others the
// scanner is given "none".
bool IsEthernetType(RegTypeEnum t) {
    const int v = static_cast<int>(t);
    return v == 8 || v == 9 || v == 16 || v == 17 || v == 20;
}

// The test is case-sensitive, which is why scanner results go through Upper first.
bool IsSerialPath(const std::string& path) { return path.rfind("COM", 0) == 0; }

// The port of a "COMn" or "COM n" text, as a signed 16-bit number.
int PortOf(const std::string& path) {
    // atoi skips a leading blank and stops at the first character that is no digit, so "COM12" and
    // "COM 12" both give 12. A text of three characters or fewer gives 0.
    return static_cast<int16_t>(path.size() > 3 ? std::atoi(path.c_str() + 3) : 0);
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The serial communications server holds another port with an active Modbus
// protocol: the device cannot be reached there.
void CheckCommsServer(DWORD deviceType, int port) {
    // Device types with this bit set are not held to the server's port.
    if (deviceType & 0x1000) return;
    // A missing entry reads as -1, and the cast turns a stored 65535 into -1 too; both mean that
    // no port is active. With 3 active, port 3 passes, while port 4 shows the message and aborts.
    const int active = static_cast<int16_t>(GetPrivateProfileLong("Commhub", "ActivePort", -1, GetINIFileName().c_str()) & 0xFFFF);
    if (active == -1 || active == port) return;
    char text[128];
    std::snprintf(text, sizeof text, "The communications package for this device is active for COM%d", active);
    plat::MessageBox(text, {}, MB_OK);
    throw ZentarBaseDoc::UserAbort{};
}

}  // namespace

BOOL ZentarBaseDoc::_GetAddresses(CDWordArray& addresses) { return _ReadAddress(kModbusId, addresses); }

// The list is emptied first, so a failure never leaves an old address in it. On success it holds
// exactly one.
BOOL ZentarBaseDoc::_ReadAddress(RegistryIdType* item, CDWordArray& addresses) {
    addresses.clear();
    if (!m_pRegistry) return FALSE;
    TqlVariant v;
    if (m_pRegistry->GetAttribute(item, ATTR_cvxValue, v) != S_OK) return FALSE;
    int64_t id = 0;
    if (!VariantToInt64(v, id)) return FALSE;
    addresses.push_back(static_cast<DWORD>(id));
    return TRUE;
}

BOOL ZentarBaseDoc::_WriteAddress(RegistryIdType* item, DWORD id) {
    if (!m_pRegistry) return FALSE;
    TqlVariant v(static_cast<int>(id));
    return m_pRegistry->SetAttribute(item, ATTR_cvxValue, v) == S_OK ? TRUE : FALSE;
}

// Has two uses: with 0 it explains what to do and is shown with OK alone, with an address it asks
// whether to take it and needs a Yes or No.
std::string ZentarBaseDoc::_NoAddressText(DWORD found) {
    std::string text = "This project has no Modbus address for its drive yet (its Modbus Id is 0).";
    if (found == 0)
        return text + "\n\nSet the drive's Modbus address in the Modbus Id field of the project's Setup page, "
                      "or choose the drive in the scanner, then try again.";
    return text + "\n\nUse " + std::to_string(found) +
           ", the address of the drive found? The project keeps it in the Modbus Id field of its Setup page.";
}

// The result matters: SetPathState aborts when the registry does not take the address.
BOOL ZentarBaseDoc::_SetAddress(DWORD id) {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::_SetAddress] - Set Modbus ID in registry,  Modbus.Id = %d",
                                   static_cast<int>(id));
    return _WriteAddress(kModbusId, id);
}

// Throws rather than returning 0, since 0 could be mistaken for a stored address.
DWORD ZentarBaseDoc::GetAddress() {
    CDWordArray addresses;
    _GetAddresses(addresses);
    if (addresses.empty()) throw std::invalid_argument("no device address");
    return addresses.front();
}

// deviceId and deviceType go in as the starting choice and may come back changed. The list of
// supported devices is owned here and lives until the scanner returns.
std::string ZentarBaseDoc::_ChooseDevicePath(const char* title, const std::string& ip, DWORD& deviceId,
                                             DWORD& deviceType) {
    std::vector<std::unique_ptr<DevInfo>> supported;
    _GetSupportedDevs(&supported);
    return MbScannerDlg::GetSingleDevice(title, ip, deviceId, FALSE, _IsEthernetChangeAddressEnabled(), supported,
                                         deviceType);
}

void ZentarBaseDoc::OnScanner() { MbScannerDlg::DisplayDlg("Device Scanner"); }

// Needs at least one address, and leaves the chosen one in the list when the scanner was used. The
// loop makes at most two passes: a TCP path that no longer fits falls back to state 0, and that
// branch returns or throws.
void ZentarBaseDoc::SetPathState(const char* title, const std::string& ip, CDWordArray& addresses, DWORD deviceType) {
    if (addresses.empty()) throw std::invalid_argument("no device address");
    // The scanner works on this copy, so its choice can still be compared with the project's
    // address afterwards.
    DWORD working = addresses.front();
    // A project without its drive's Modbus address (0 is no drive's) has the
    // scanner find the drive, whatever path it used before.
    const bool noAddress = addresses.size() == 1 && !MbIsValidUnitId(static_cast<int>(working));
    // While connected the path in use is kept, even without a valid address.
    if (noAddress && !IsConnected()) m_pathState = 0;
    for (;;) {
        if (m_pathState == 2) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetPathState] FYI Enter EIP_PATH_USE_TCP");
            char candidate[128];
            std::snprintf(candidate, sizeof candidate, "%s=%d", ip.c_str(), static_cast<int>(addresses.front()));
            // The stored path holds if it names the same IP and id: "none" with address 3 is
            // compared as "none=3". An open connection keeps it even when they differ.
            if (m_ipPath == candidate || IsConnected()) {
                if (m_pStream) {
                    m_pStream->SetTcpPath(m_ipPath.c_str());
                    // Only the low byte, which holds the method, is replaced; the higher bits of
                    // the field stay as they were.
                    m_pStream->m_open.method = (m_pStream->m_open.method & ~0xFFu) | StreamOpenRecord::METHOD_TCP;
                }
                return;
            }
            if (m_pStream) m_pStream->m_open.method &= ~0xFFu;
            m_pathState = 0;
            continue;
        }
        if (m_pathState == 1) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetPathState] FYI Enter EIP_PATH_USE_SERIAL");
            // The server check is repeated on a kept serial path, because its active port is read
            // anew from the INI file.
            CheckCommsServer(static_cast<DWORD>(m_scanDeviceType), static_cast<int16_t>(m_comPort & 0xFFFF));
            WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
            if (m_pStream) {
                m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
                m_pStream->m_open.comPort = static_cast<WORD>(m_comPort);
            }
            return;
        }
        if (m_pathState != 0) return;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetPathState] FYI Enter EIP_PATH_UNKNOWN");
        const BOOL single = _IsEthernetChangeAddressEnabled();
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetPathState] - Start Scanner");
        DWORD chosenType = deviceType;
        const std::string path = Upper(_ChooseDevicePath(title, ip, working, chosenType));
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetPathState] End Scanner, Path: (%s), ModbusId=%d ",
                                       path.c_str(), static_cast<int>(working));
        // A serial path names no IP address: the project's address stays.
        if (!single && !IsSerialPath(path)) _SetEthernetAddress(path);
        if (path.empty()) throw UserAbort{};
        // "COM1", at four characters, is the shortest serial path, so anything shorter cannot name
        // a port.
        if (path.size() < 4) {
            plat::MessageBox("You need to select a communications path", {}, MB_OK);
            throw UserAbort{};
        }
        if (noAddress) {
            if (!MbIsValidUnitId(static_cast<int>(working))) {
                plat::MessageBox(_NoAddressText(0), {}, MB_OK | MB_ICONWARNING);
                throw UserAbort{};
            }
            // The address is written only after a Yes, as the second condition is not evaluated
            // otherwise. A No and a failed write both abort.
            if (plat::MessageBox(_NoAddressText(working), {}, MB_YESNO | MB_ICONQUESTION) != IDYES || !_SetAddress(working))
                throw UserAbort{};
            // The project keeps the drive's address from now on: it is to be
            // saved, whatever the download that follows does.
            SetModifiedFlag(TRUE);
            m_downloadFromSaved = FALSE;
            // The list now holds the new address, so the mismatch test below passes.
            addresses.assign(1, working);
        }
        // The project's address is not changed silently: with 1 in the project and 2 chosen, the
        // user gets both numbers and the path state stays 0, so the next call opens the scanner
        // again.
        if (working != addresses.front()) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                           "[ZentarBaseDoc::SetPathState] FYI User selected a different ModbusId, Device=%d, Registry=%d ",
                                           static_cast<int>(working), static_cast<int>(addresses.front()));
            char text[700];
            std::snprintf(text, sizeof text,
                          "In order to download, the Modbus Node Address in the Caldris Pro configuration file (Current Value: %d) must "
                          "match the Modbus Node Address of the drive (Current Value: %d).\n\nEither change the Node Address in the "
                          "configuration (found on the Setup view) to match the drive, or change the drive Node Address to match the "
                          "configuration by first going online with the drive and using the Device | Change Address feature from the "
                          "Caldx Menu bar.",
                          static_cast<int>(addresses.front()), static_cast<int>(working));
            plat::MessageBox(text, {}, MB_OK);
            throw UserAbort{};
        }
        addresses.assign(1, working);
        if (IsSerialPath(path)) {
            m_pathState = 1;
            m_comPort = PortOf(path);
            CheckCommsServer(chosenType, m_comPort);
            WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
            if (m_pStream) {
                m_pStream->m_open.comPort = static_cast<WORD>(m_comPort);
                m_pStream->m_open.deviceId = static_cast<WORD>(addresses.front());
                m_pStream->m_open.method &= ~0xFFu;
            }
        } else {
            m_pathState = 2;
            char text[128];
            // The stream and m_ipPath get the path with the id appended, while the INI file gets
            // the path alone.
            std::snprintf(text, sizeof text, "%s=%d", path.c_str(), static_cast<int>(addresses.front()));
            m_ipPath = text;
            if (m_pStream) m_pStream->SetTcpPath(m_ipPath.c_str());
            WritePrivateProfileString("TCP", "IP", path.c_str(), GetINIFileName().c_str());
        }
        return;
    }
}

void ZentarBaseDoc::OnPathChange() {
    // A path that is set is only cleared by this call; the scanner opens on the next one, when the
    // state is 0.
    if (m_pathState != 0) {
        m_pathState = 0;
        return;
    }
    CDWordArray addresses;
    if (!_GetAddresses(addresses) || addresses.empty()) {
        WarningBox(14142, 14143);
        return;
    }
    std::string ip = "none";
    if (IsEthernetType(m_regType) && m_pRegistry) {
        ip = _AddressOf(kPathIpAddress);
    }
    const BOOL single = _IsEthernetChangeAddressEnabled();
    DWORD working = addresses.front();
    DWORD type = static_cast<DWORD>(m_scanDeviceType);
    const std::string path = Upper(_ChooseDevicePath("Change Path", ip, working, type));
    m_scanDeviceType = static_cast<int>(type);
    if (!single && !IsSerialPath(path)) _SetEthernetAddress(path);
    if (path.empty()) return;
    if (path.size() < 4) {
        m_pathState = 1;
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, "%s=%d", path.c_str(), static_cast<int>(working));
    m_ipPath = text;
    if (IsSerialPath(path)) {
        m_pathState = 1;
        m_comPort = PortOf(path);
        WritePrivateProfileInt("Serial", "Port", m_comPort, GetINIFileName().c_str());
    } else {
        m_pathState = 2;
        if (m_pStream) m_pStream->m_open.ipAddress = path;
    }
}

std::string ZentarBaseDoc::GetCurrentPath() {
    std::string text = "Path not set";
    if (m_pathState == 1) {
        if (m_comPort != -1) {
            char buf[64];
            // The serial text takes its id from the project through GetAddress, which throws if
            // there is none; the TCP text already carries its id.
            std::snprintf(buf, sizeof buf, "COM %d: #%d", m_comPort, static_cast<int>(GetAddress()));
            text = buf;
        }
    } else if (m_pathState == 2) {
        text = m_ipPath;
    }
    std::string out;
    // Turns the stored separator into the displayed one, so "HOST=3" reads "HOST #3".
    for (char c : text) out += c == '=' ? std::string(" #") : std::string(1, c);
    return out;
}

std::string ZentarBaseDoc::GetStringPathState() const {
    switch (m_pathState) {
        case 0: return "Path not set";
        case 1: return "Serial";
        case 2: return "TCP";
        default: return {};
    }
}

// Replaces what follows the first '=': "HOST=3" with id 7 becomes "HOST=7". A path without '=' or
// with nothing before it is left alone, and the stream is not told.
void ZentarBaseDoc::SetModbusInStrTcpPath(int id) {
    const size_t eq = m_ipPath.find('=');
    if (eq == std::string::npos || eq == 0) return;
    m_ipPath = m_ipPath.substr(0, eq + 1) + std::to_string(id);
}

void ZentarBaseDoc::_TakeChosenDevice(const std::string& chosen, const DevInfo& device, const char* source) {
    const std::string path = Upper(chosen);
    // Cuts off a '~' and what follows it; without one, find gives npos and the whole path is kept.
    const std::string upToTilde = path.substr(0, path.find('~'));
    // Packs the subgroup, product ID and option 1 into one code: 0x12, 0x05 and 0x34 give
    // 0x00120534. _ReconnectDriveMatches relies on the same layout.
    const DWORD code = static_cast<DWORD>(device.GetProductSubGroup()) << 16 |
                       static_cast<DWORD>(device.GetProductID()) << 8 | device.GetOption1ID();
    if (device.GetOption3ID() == 4) m_scanDeviceType = static_cast<int>(code);
    const int address = static_cast<int>(device.m_nAddress);
    m_ipPath = upToTilde;
    if (IsSerialPath(path)) {
        m_comPort = PortOf(path);
        m_pathState = 1;
        if (m_pStream) m_pStream->SetSerialPath(upToTilde.c_str());
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s - Upload device COM%d #%d", source, m_comPort, address);
    } else {
        m_pathState = 2;
        if (m_pStream) m_pStream->SetTcpPath(upToTilde.c_str());
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s - Upload device IP %s #%d", source,
                                       path.substr(0, path.find('=')).c_str(), address);
    }
    // The id is set for serial and TCP alike, after the path has been given to the stream.
    if (m_pStream) m_pStream->m_open.deviceId = static_cast<WORD>(address);
}

// Runs one full download per accepted device; entries without a device or refused by takes are
// skipped. An empty choice gives the warning, and the loop then has nothing to do.
void ZentarBaseDoc::_DownloadIntoChosen(const ChosenDevices& chosen, const std::function<bool(const DevInfo&)>& takes,
                                        const char* source) {
    if (chosen.empty()) WarningBox(14113, 14114);
    PathSettingsKept settings;
    for (const auto& [path, device] : chosen) {
        if (!device || !takes(*device)) continue;
        _TakeChosenDevice(path, *device, source);
        // The project must carry this device's address before the download, since SetPathState
        // measures a scanner choice against it. After the loop the registry holds the last address
        // written.
        _SetAddress(device->m_nAddress);
        OnDownload();
        // Closed before the next device, because SetPathState keeps the current path for as long
        // as a connection is open.
        DisconnectFromDevice(FALSE);
    }
}
