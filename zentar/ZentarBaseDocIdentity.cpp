// ZentarBaseDoc: identity of the attached devices, read through the stream's
// transport, the project's own device codes, and the compatibility checks
// of download, upload and reconnect.
#include "corelib/IRegistry.h"
#include "drivelink/CTransportLayer.h"
#include "drivelink/DevInfo.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/msgbox.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"
#include "zentar/VariantValue.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarTransferTrace.h"
#include "zentar/cBaseStream.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Reads who the drives at the project's addresses are and decides whether the project may work
// with them. GetDeviceInfo asks the transport for one identity; the revision, drive type, option
// id and compatibility methods call it per address and fold the answers into one value or a
// refusal. In their loops a target address of 0 matches whichever device answered. The expected
// side comes from the registry through _SetBaseDocDriveType, which has to run before m_driveType
// is compared with a device. _CheckDeviceRevision settles the application revision, and
// _ReconnectActionAdditionalTests compares the sequence ids last.
RegistryIdType kDriveType[] = {0x5006, 0x20F0, 0};
RegistryIdType kDriveEnableStatus[] = {0x5006, 0x20A8, 0};
RegistryIdType kIdentityModuleInterfaceRev[] = {0x5022, 0x2145, 0};
RegistryIdType kIdentityRegistryDatabaseRev[] = {0x5022, 0x2208, 0};
RegistryIdType kRegistryRevision[] = {0x5022, 0x21C3, 0};
RegistryIdType kSequenceId[] = {0x5022, 0x22E2, 0};

// The value a revision read gives when it failed: "not read".
constexpr WORD kNotRead = 0x7FFF;
// The highest application interface revision this program supports.
constexpr WORD kHighestRevision = 36;

// Packs an identity into the layout m_driveType uses: the subgroup from bit 16 up, the low byte of
// the product id in bits 8 to 15, the low byte of the option 1 id in bits 0 to 7. Subgroup 5,
// product 0x12 and option 0x03 give 0x00051203. ReconnectAction masks such codes with 0x00FF00FF,
// so it depends on these positions.
DWORD CodeOf(const DevInfo& d) {
    return static_cast<DWORD>(d.GetProductSubGroup()) << 16 | static_cast<DWORD>(d.GetProductID() & 0xFF) << 8 |
           (d.m_nOption1Id & 0xFF);
}

// A format may use fewer than three numbers, because printf ignores surplus arguments. Text beyond
// 511 characters is cut to leave room for the terminator.
std::string Format(const char* fmt, int a, int b = 0, int c = 0) {
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Replaces %1 and %2 of a message-table text.
std::string Fill(std::string text, const std::string& one, const std::string& two = {}) {
    // Each marker is replaced once, at its first occurrence, and a text without it stays as it is:
    // "Device %1 is a %2" with "7" and "X" becomes "Device 7 is a X".
    for (auto [key, value] : {std::pair<const char*, const std::string*>{"%1", &one}, {"%2", &two}}) {
        const size_t at = text.find(key);
        if (at != std::string::npos) text.replace(at, 2, *value);
    }
    return text;
}

}  // namespace

// FALSE covers a missing stream or transport, an empty answer and a disconnect exception; info
// then keeps what the caller had in it. Exceptions of other types pass through to the caller.
BOOL ZentarBaseDoc::GetDeviceInfo(DWORD address, DevInfo& info) {
    if (!m_pStream || !m_pStream->m_pTransport) return FALSE;
    try {
        // The object the transport hands out is owned here, so it is freed on each way out of the
        // block.
        std::unique_ptr<DevInfo> read(m_pStream->m_pTransport->GetDeviceInfo(address));
        if (!read) return FALSE;
        info = *read;
        info.m_nAddress = read->m_nAddress;
        info.m_nOption1Id = read->m_nOption1Id;
        return TRUE;
    } catch (const CDisconnectExceptionBase& e) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::GetDeviceInfo] %s", e.what());
        // A device that answered the read, but not with its identity, is
        // not told as lost by the transfer that asked.
        if (m_pStream && m_pStream->m_pTransport) {
            // Refused and WrongAnswer are kept on the stream for the transfer to report; other
            // faults are only traced.
            const CTransportLayer::StreamFailure failure =
                CTransportLayer::FailureOfCode(m_pStream->m_pTransport->LastIdentityResult());
            if (failure.fault == CTransportLayer::StreamFault::Refused ||
                failure.fault == CTransportLayer::StreamFault::WrongAnswer)
                m_pStream->KeepLinkFailure(failure);
        }
        return FALSE;
    }
}

// The caller gets one pair of revisions for the whole list, so the matching devices must agree.
// Options 30 and 30 give 30; 30 and 28 give FALSE, with base and option still holding the first
// device's values. One unreadable device fails the whole call. An empty list gives TRUE with both
// at 0.
BOOL ZentarBaseDoc::GetDeviceRevision(WORD& base, WORD& option, const CDWordArray& addresses) {
    base = 0;
    option = 0;
    bool first = true;
    const CDWordArray devices = addresses;
    for (DWORD a : addresses) {
        for (DWORD d : devices) {
            DevInfo info;
            if (!GetDeviceInfo(d, info)) {
                tqlTraceDlg::PostMsg("[ZentarBaseDoc::GetDeviceRevision] Communications Error getting GetDeviceInfo.");
                return FALSE;
            }
            // The comparison is with the address the device reports, not with the one it was asked
            // at.
            if (a != 0 && a != info.m_nAddress) continue;
            if (first) {
                base = info.GetInterfaceRevBase();
                option = info.GetInterfaceRevOption();
                first = false;
            } else if (base != info.GetInterfaceRevBase() || option != info.GetInterfaceRevOption()) {
                tqlTraceDlg::PostMsg("[ZentarBaseDoc::GetDeviceRevision]Interface rev mis-match Base[%u, %u], Option[%u, %u]",
                                     info.GetInterfaceRevBase(), base, info.GetInterfaceRevOption(), option);
                return FALSE;
            }
        }
    }
    return TRUE;
}

// Unlike GetDeviceRevision, this passes over a device that cannot be identified. When none was
// identified the result is TRUE with code 0, so a caller has to judge the code as well as the
// result. Codes 0x00051203 and 0x00051204 differ in the option 1 byte alone and still count as a
// mismatch.
BOOL ZentarBaseDoc::GetDriveTypeA(DWORD& code, const CDWordArray& addresses) {
    code = 0;
    bool first = true;
    const CDWordArray devices = addresses;
    for (DWORD a : addresses) {
        for (DWORD d : devices) {
            DevInfo info;
            if (!GetDeviceInfo(d, info)) continue;
            if (a != 0 && a != info.m_nAddress) continue;
            const DWORD c = CodeOf(info);
            if (first) {
                code = c;
                first = false;
            } else if (c != code) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                               "[ZentarBaseDoc::GetDriveTypeA] Drive type mis-match 0x%08X, 0x%08X", c, code);
                return FALSE;
            }
        }
    }
    return TRUE;
}

// Stops at the first device that matches. On false, info may hold the identity of a device that
// answered under another address, so it must not be used.
bool ZentarBaseDoc::_IdentityOf(const CDWordArray& addresses, DevInfo& info) {
    for (DWORD a : addresses)
        for (DWORD d : addresses)
            if (GetDeviceInfo(d, info) && (a == 0 || a == info.m_nAddress)) return true;
    return false;
}

// A 0 can mean that no device was identified or that its id is 0; GetDeviceOption2ID keeps the two
// apart.
DWORD ZentarBaseDoc::GetOption2ID(const CDWordArray& addresses) {
    DevInfo info;
    return _IdentityOf(addresses, info) ? info.GetOption2ID() : 0;
}

DWORD ZentarBaseDoc::GetOption3ID(const CDWordArray& addresses) {
    DevInfo info;
    return _IdentityOf(addresses, info) ? info.GetOption3ID() : 0;
}

// option2 is written on success alone, so a value the caller set beforehand survives a failed
// read.
BOOL ZentarBaseDoc::GetDeviceOption2ID(DWORD address, WORD& option2) {
    DevInfo info;
    if (!GetDeviceInfo(address, info)) return FALSE;
    option2 = info.GetOption2ID();
    return TRUE;
}

// Describes whatever m_driveType holds at the moment, so the drive type must have been set from
// the registry first.
std::string ZentarBaseDoc::GetDriveTypeString() {
    std::string text;
    GetDeviceTypeString(m_driveType, text, 0, 0);
    return text;
}

// Gives the project's side in the terms GetOption3ID uses for a device, and ReconnectAction words
// its mismatch message with it. Registry type 6 gives 2 and type 9 gives 4; a missing registry and
// an unlisted type such as 1 give 0.
DWORD ZentarBaseDoc::GetRegistryOption3ID() {
    RegTypeEnum type = REG_INVALID;
    if (!m_pRegistry || m_pRegistry->GetCurrentRegistryType(type) != S_OK) return 0;
    switch (static_cast<int>(type)) {
        case 2: case 4: case 12: case 15: case 17: return 1;
        case 5: case 6: case 20: return 2;
        case 8: case 9: return 4;
        default: return 0;
    }
}

// Goes by m_regType, whereas GetRegistryOption3ID asks the registry for its current type. The
// result becomes the part of the drive codes from bit 16 up.
WORD ZentarBaseDoc::GetProductSubGroupFromRegistry() {
    int driveType = 0;
    if (m_pRegistry) {
        TqlVariant v;
        if (m_pRegistry->GetAttribute(kDriveType, ATTR_cvxValue, v) == S_OK) driveType = static_cast<int>(IntOr(v, 0));
    }
    switch (static_cast<int>(m_regType)) {
        case 7: case 21: case 22: return 4;
        case 10: case 11: case 12: return 2;
        case 13: case 14: case 15: case 16: case 17: case 20: return 5;
        case 18: case 19: return 3;
        case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9:
            // For these registry types the drive type decides as well: type 8 with drive type 12
            // gives 3, with drive type 10 it gives 1. An attribute that could not be read leaves
            // driveType at 0 and so gives 1.
            return driveType >= 11 && driveType <= 15 ? 3 : 1;
        default: return 0;
    }
}

// Builds the two codes ReconnectAction accepts from a device. With drive type 0x12 and subgroup 5
// both hold 0x00051200 when IsTemplateDn is called; the alternative option 1 id then goes into
// m_altDriveType. A registry without a drive type ends in an exception, before either code is
// changed.
void ZentarBaseDoc::_SetBaseDocDriveType() {
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::SetBaseDocDriveType] - Set m_driveType");
    unsigned short dt = 0;
    if (!m_pRegistry || FAILED(m_pRegistry->GetDriveType(dt))) {
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::SetBaseDocDriveType]Exception Thrown- Drive type not found in registry.");
        throw CDisconnectException(14056, 14057);
    }
    // A plain assignment drops the bits of an earlier call; the |= steps that follow would
    // otherwise mix two projects' codes.
    m_driveType = m_altDriveType = static_cast<DWORD>(dt) << 8;
    m_driveType |= static_cast<DWORD>(GetProductSubGroupFromRegistry()) << 16;
    m_altDriveType |= static_cast<DWORD>(GetProductSubGroupFromRegistry()) << 16;
    IsTemplateDn();
    m_altDriveType |= GetOption1IDAlternative();
}

namespace {
// Unread is kept apart from Disabled because the two callers answer a failed read in opposite
// ways.
enum class EnableState { Disabled, Enabled, Unread };

// The registries whose drive gives its enable status.
bool HasEnableStatus(IRegistry* registry) {
    RegTypeEnum type = REG_INVALID;
    if (!registry || registry->GetCurrentRegistryType(type) != S_OK) return false;
    const int t = static_cast<int>(type);
    return t == 1 || t == 3 || t == 8 || t == 9;
}

// taken: the read that travelled with the download's revision reads, when
// there was one.
EnableState DriveEnableState(IRegistry* registry, std::optional<CoRegistry::DirectRead>& taken) {
    // The carried result is taken out before any test, so it serves once. The next call reads the
    // drive itself, and a result that came with a registry without this status is discarded
    // instead of waiting for a later call.
    std::optional<CoRegistry::DirectRead> read = std::exchange(taken, std::nullopt);
    if (!HasEnableStatus(registry)) return EnableState::Disabled;
    TqlVariant v;
    if (read) {
        // A carried read that failed is not repeated; it counts as unread at once.
        if (read->result != S_OK) return EnableState::Unread;
        v = read->value;
    } else if (registry->ReadDirect(kDriveEnableStatus, v, static_cast<OnlineValueStorageEnum>(0), 0) != S_OK) {
        return EnableState::Unread;
    }
    return IntOr(v, 0) != 0 ? EnableState::Enabled : EnableState::Disabled;
}
}  // namespace

// True needs a status that was read and is not 0: an unread one counts as not enabled. The call
// uses up m_enableStatusRead, so a following DriveMayBeEnabled goes to the drive again.
bool ZentarBaseDoc::IsDriveEnabled() {
    if (m_batchTestRunning) return false;
    return DriveEnableState(m_pRegistry, m_enableStatusRead) == EnableState::Enabled;
}

// The cautious counterpart of IsDriveEnabled: a failed read gives true here. False means a batch
// test, a registry type without the status, or a status without a nonzero value.
bool ZentarBaseDoc::DriveMayBeEnabled() {
    if (m_batchTestRunning) return false;
    const EnableState state = DriveEnableState(m_pRegistry, m_enableStatusRead);
    if (state == EnableState::Unread)
        TransferTrace("[ZentarBaseDoc::DriveMayBeEnabled] the drive's enable status could not be read: taken as enabled");
    return state != EnableState::Disabled;
}

// Uses the same test as DriveEnableState, so the decision to send the read along and the later use
// of its result cannot drift apart.
bool ZentarBaseDoc::_EnableStatusTravelsWithChecks() { return HasEnableStatus(m_pRegistry); }

void ZentarBaseDoc::_ReadTogether(std::vector<CoRegistry::DirectRead>& reads) {
    // The reads can share a message only through m_registry, so that way is taken when m_pRegistry
    // is that very registry. Another registry gets them one after the other, and without a
    // registry each entry is marked E_FAIL. Callers look at the result of each entry, as one may
    // fail while the others succeed.
    if (m_pRegistry && m_pRegistry == m_registry.GetRegistryInterface()) {
        m_registry._ReadDirectTogether(reads);
        return;
    }
    for (CoRegistry::DirectRead& r : reads)
        r.result = m_pRegistry ? m_pRegistry->ReadDirect(r.address.data(), r.value, r.storage, 0) : E_FAIL;
}

// TRUE means the refusal has already been shown and the caller has only to stop. Revision 25
// brings up the box, 26 passes silently.
BOOL ZentarBaseDoc::_IsLessThanIRev26(WORD revision) {
    if (revision >= 26) return FALSE;
    plat::MessageBox(Format("Caldris Pro cannot be used because the firmware revision\nof the Drive/module(Quadrel IREV %d) is too "
                            "old to be supported by this revision of Caldris Pro.\n\nIn order to connect to this "
                            "Drive/module, it is necessary to either:\n\ta) Switch to Caldris Kor software, or\n\tb) "
                            "Flash Upgrade the firmware to the latest revision",
                            revision),
                     {}, MB_OK | MB_ICONSTOP);
    return TRUE;
}

// Checks each identified device in a fixed order: the maker, then whether the project supports it,
// then whether its product id equals that of the first one. The first failure shows its box and
// ends the check. A target that cannot be identified never enters the attached list, so it is not
// judged here, and with none identified the result is TRUE.
BOOL ZentarBaseDoc::IsCompatibleDevice() {
    CDWordArray targets;
    if (!_GetAddresses(targets)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[ZentarBaseDoc::IsCompatibleDevice] - Error, failed to get target addresses from registry.");
        return FALSE;
    }
    // The attached devices are those the stream's transport can identify at
    // the target addresses.
    std::vector<DevInfo> attached;
    for (DWORD a : targets) {
        DevInfo info;
        if (GetDeviceInfo(a, info)) attached.push_back(info);
    }
    bool haveProduct = false;
    WORD product = 0;
    for (DWORD a : targets) {
        for (size_t j = 0; j < attached.size(); ++j) {
            const DevInfo& info = attached[j];
            if (a != 0 && a != info.m_nAddress) continue;
            char text[32];
            // The cast makes the argument fit %lu whatever width DWORD has on the platform.
            std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(info.m_nAddress));
            if (!info.IsBrissen()) {
                WarningBox(Fill(LoadMessageString(14145), text).c_str(), 14145, 14146);
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::IsCompatibleDevice] - Error, Brissen ID Invalid.");
                return FALSE;
            }
            if (!IsSupportedDev(info)) {
                std::string module;
                info.GetOption1ID(&module);
                WarningBox(Fill(LoadMessageString(14096), text, GetDriveTypeString() + "/" + module).c_str(), 14096, 14097);
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::IsCompatibleDevice] - Error, Incompatible device.");
                return FALSE;
            }
            // A separate flag marks the first device, so a product id of 0 is compared like any
            // other.
            if (!haveProduct) {
                haveProduct = true;
                product = info.GetProductID();
            } else if (info.GetProductID() != product) {
                std::string message = Fill(LoadMessageString(14094), text) + "\n";
                size_t from = 0;
                // The list ends with the offending device and shows at most six before it. With j
                // at 8 it runs from 2 to 8, and the dots stand for devices 0 and 1.
                if (j >= 6) {
                    message += "\n...";
                    from = j - 6;
                }
                for (size_t k = from; k <= j; ++k) {
                    std::string group, id;
                    attached[k].GetProductSubGroup(&group);
                    attached[k].GetProductID(&id);
                    char line[160];
                    std::snprintf(line, sizeof line, "\nAddress %lu - Drive type %s %s",
                                  static_cast<unsigned long>(attached[k].m_nAddress), group.c_str(), id.c_str());
                    message += line;
                    if (k == j) message += " << MISMATCH";
                }
                WarningBox(message.c_str(), 14094, 14095);
                tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "[ZentarBaseDoc::IsCompatibleDevice] - Error, Drive miss-match.");
                return FALSE;
            }
        }
    }
    return TRUE;
}

// M comes in as the option revision from GetDeviceRevision and goes out as the revision of the
// application in the device; appM and appB receive the project's own for the caller to compare. An
// empty text means no objection, any other text is for the caller to show. m_pRegistry must be
// set.
std::string ZentarBaseDoc::_CheckDeviceRevision(const char* P, WORD& M, RevEnum& appM, unsigned short& appB,
                                                std::vector<CoRegistry::DirectRead>* riders) {
    TransferTrace("%s - Checking registry revision", P);
    appM = REV_0;
    appB = 0;
    m_pRegistry->GetInterfaceRev(appM, appB);
    // The registry goes online for the reads that follow. ReconnectAction sets it back to 0
    // afterwards until the revisions have been compared.
    if (IsConnected()) m_pRegistry->SetOnlineStatus(1);
    M = _DeviceApplicationRevision(P, M, riders);
    RegTypeEnum current = REG_INVALID;
    m_pRegistry->GetCurrentRegistryType(current);
    const int ct = static_cast<int>(current);
    // Type 21 with revision 17 is refused, with 18 it passes.
    if ((ct == 7 || ct == 21 || ct == 22) && M < 18) {
        char text[160];
        std::snprintf(text, sizeof text, "ERROR, For Vireo the interface revision must be at least 18.  The Interface revision = %d", M);
        return text;
    }
    return {};
}

// First finds the highest revision the device can take: h when above 11, otherwise g, otherwise
// the m passed in. Then it reads the stored application's revision r, which must not exceed that.
// With h 34, g 20 and r 30 the result is 30; with h 10 and g 9 it is 9, and r is not looked at.
WORD ZentarBaseDoc::_DeviceApplicationRevision(const char* p, WORD m, std::vector<CoRegistry::DirectRead>* riders) {
    // The three revisions travel in one message: each read only gathers a
    // value, and the stored application's revision is taken below only
    // where the module's revisions call for it.
    std::vector<CoRegistry::DirectRead> reads(3);
    for (size_t i = 0; i < reads.size(); ++i) {
        const RegistryIdType* at = i == 0 ? kIdentityModuleInterfaceRev : i == 1 ? kIdentityRegistryDatabaseRev : kRegistryRevision;
        reads[i].address = {at[0], at[1], 0, 0, 0};
    }
    // The riders go behind the three fixed reads and are copied back from index 3 in the same
    // order, so a change to the number of fixed reads must change that offset too.
    if (riders) reads.insert(reads.end(), riders->begin(), riders->end());
    _ReadTogether(reads);
    if (riders) std::copy(reads.begin() + 3, reads.end(), riders->begin());
    // Finds a result by its address, not its position. A failed read or a value that is no integer
    // gives false and leaves out unchanged.
    const auto read = [&](RegistryIdType* at, WORD& out) {
        for (const CoRegistry::DirectRead& r : reads) {
            if (r.address[0] != at[0] || r.address[1] != at[1]) continue;
            int64_t n = 0;
            if (r.result != S_OK || !VariantToInt64(r.value, n)) return false;
            out = static_cast<WORD>(n);
            return true;
        }
        return false;
    };
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#1  Modbus 39993: Interface Revision Option = %d", p, m);
    WORD g = kNotRead, h = kNotRead;
    if (read(kIdentityModuleInterfaceRev, g)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#2  ProductRevInfo.ModuleInterfaceRevision(>Rev8) = %d", p, g);
    } else {
        g = kNotRead;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#2  Can not read ProductRevInfo.ModuleInterfaceRevision(<Rev9)", p);
    }
    if (read(kIdentityRegistryDatabaseRev, h)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#3  ProductRevInfo.RegistryDatabaseRevision(>Rev11) = %d", p, h);
    } else {
        h = kNotRead;
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#3  Can not read ProductRevInfo.RegistryDatabaseRevision(<Rev12)", p);
    }
    // A read that failed is "not read": it never passes for the newest revision.
    if (h != kNotRead && h > 11)
        m = h;
    else if (g != kNotRead)
        m = g;
    // An h of 40 becomes 36 here, so the later comparison refuses an application of revision 37
    // even on a device that could hold it.
    if (m > kHighestRevision) m = kHighestRevision;
    // Without the module's own revision the stored application is not consulted; m may still come
    // from h or from the caller.
    if (g == kNotRead) return m;
    if (m < 10) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "%s#4 ProductRevInfo.RegistryRevision(The user application IRev) is not available(<Rev_10)", p);
        return m;
    }
    WORD r = 0;
    if (!read(kRegistryRevision, r)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "%s#4  Can not read ProductRevInfo.RegistryRevision(The user application IRev)", p);
        return m;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD, "%s#4  ProductRevInfo.RegistryRevision(The user application IRev) = %d", p, r);
    // The 0 is returned as 8 because the caller compares the result with the project's revision.
    if (r == 0) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "%s  ProductRevInfo.RegistryRevision is 0 indicating an older Caldr change to Rev8", p);
        return 8;
    }
    // Equal revisions pass. A newer application is told to the user here and leaves by exception,
    // so the caller gets no revision to go on with.
    if (r > m) {
        const bool upload = std::string(p).find("Upload") != std::string::npos;
        char text[300];
        std::snprintf(text, sizeof text,
                      upload ? "Caldris-%s cannot upload the current application(IRev %d) because it is newer than what Caldris(IRev %d) can support."
                             : "Caldris-%s cannot upload the current application(IRev %d) because it is newer than what Caldris (IRev %d) can support.",
                      GetModuleName().c_str(), r, m);
        plat::MessageBox(text, {}, MB_OK | MB_ICONWARNING);
        throw CDisconnectException2();
    }
    return r;
}

// Catches the case where types and revisions agree but project and drive hold different
// applications. The project's id comes from the registry's stored value, the drive's from a direct
// read. Projects below revision 24 pass without the comparison.
BOOL ZentarBaseDoc::_ReconnectActionAdditionalTests() {
    RevEnum appM = REV_0;
    unsigned short appB = 0;
    m_pRegistry->GetInterfaceRev(appM, appB);
    if (static_cast<int>(appM) < 24) return TRUE;
    TqlVariant app, dev;
    m_pRegistry->GetAttribute(kSequenceId, ATTR_cvxValue, app);
    if (m_pRegistry->ReadDirect(kSequenceId, dev, static_cast<OnlineValueStorageEnum>(1), 0) != S_OK) {
        plat::MessageBox("Internal Error: failed ReadDirect of ProductRevInfo.SequenceID.\n", {}, MB_OK);
        tqlTraceDlg::PostMsg("[ZentarBaseDoc::_ReconnectActionAdditionalTests ] - ERROR- failed ReadDirect of ProductRevInfo.SequenceID.");
        return FALSE;
    }
    // The differing fallbacks, 0 and -1, keep two values without a number from matching. Comparing
    // as 32-bit unsigned makes -1 and 4294967295 the same id.
    const auto a = static_cast<uint32_t>(IntOr(app, 0)), d = static_cast<uint32_t>(IntOr(dev, -1));
    if (a != d) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_DOWNLOAD_UPLOAD,
                                       "[ZentarBaseDoc::_ReconnectActionAdditionalTests] - Error Application sequenceId(%d) does not match drive (%d)",
                                       static_cast<int>(a), static_cast<int>(d));
        return FALSE;
    }
    return TRUE;
}
