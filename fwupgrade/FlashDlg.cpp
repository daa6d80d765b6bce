/*
 * Lists the drives found on the Modbus addresses 1 to m_nMaxNode and shows which of them the
 * loaded firmware image can upgrade. The scanner posts messages to the window; OnFlashMessage
 * answers them with UpdateList, which takes the current records, has _IsDeviceSupportedByFwimage
 * judge each device and _PlaceDevice put the verdict into the tree. Opening an image rebuilds the
 * script and application lists and judges the devices again. m_items, m_states and m_chapters are
 * indexed by address and have the same size. Functions in m_seams, where set, replace the scanner,
 * the register reads and the file dialog.
 */
#include "fwupgrade/FlashDlg.h"

#include "fwupgrade/CTreeListCtrl.h"
#include "fwupgrade/FlashInfoDlg.h"
#include "fwupgrade/FlashInfoPages.h"
#include "fwupgrade/FlashMessages.h"
#include "fwupgrade/FlashDialogKit.h"
#include "fwupgrade/UpdateDlg.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "trace/MessageBoxes.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

using State = FlashDlg::enumFlashState;

// The images of the tree: 1 flashable, 2 prevented, 3 not supported, 4 information.
std::vector<QIcon> TreeImages() {
    // Entry 0 is an empty icon, so the image numbers run from 1; they are not the state values, as
    // FLASH_OK is 3 but uses image 1.
    return {QIcon(), FlashStateIcon(FlashDlg::FLASH_OK), FlashStateIcon(FlashDlg::FLASH_PREVENTED),
            FlashStateIcon(FlashDlg::FLASH_ISNT_SUPPORTED), FlashStateIcon(FlashDlg::FLASH_INFO)};
}

// Lowers a verdict and keeps it lowered: NO gives FLASH_PREVENTED whatever came before, and INFO
// cannot lift that. From FLASH_OK the actions INFO, NO, INFO lead to information, prevented,
// prevented, so the order of the tests does not change the end result.
State Apply(State state, BYTE action) {
    if (action == CAction::NO) return FlashDlg::FLASH_PREVENTED;
    if (action == CAction::INFO && state != FlashDlg::FLASH_PREVENTED) return FlashDlg::FLASH_INFO;
    return state;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A serial number from registers whose two bytes are exchanged.
std::string SwappedText(const std::vector<WORD>& words) {
    std::string text;
    for (WORD w : words) {
        // Low byte first: the register 0x4241 gives "AB".
        text += static_cast<char>(w & 0xFF);
        text += static_cast<char>(w >> 8);
    }
    return text;
}

}  // namespace

FlashDlg::FlashDlg(QWidget* parent) : FlashDlg(parent, Seams{}) {}

FlashDlg::FlashDlg(QWidget* parent, Seams seams) : ComDlg(IDD, parent), m_seams(std::move(seams)) {
    std::string ini;
    GetINIFileName(ini);
    // The cap keeps each address a valid index into the arrays of kAddresses entries held per
    // script and application. With the default of 4 the vectors below get five entries, and entry
    // 0 stays unused.
    m_nMaxNode = std::min<UINT>(GetPrivateProfileInt("MODBUS", "MaxNode", 4, ini.c_str()), kAddresses - 1);
    m_items.assign(m_nMaxNode + 1, nullptr);
    m_states.assign(m_nMaxNode + 1, FLASH_ISNT_SUPPORTED);
    m_chapters.assign(m_nMaxNode + 1, {});
    if (!m_seams.records) m_scanner = std::make_unique<CDriveScan>();
    HookButton(IDC_SELECT_FILE, [this] { OnInputFile(); });
    HookButton(IDC_UPGRADE, [this] { OnUpgrade(); });
    HookButton(IDC_UPGRADE_ALL, [this] { OnUpgradeAll(); });
    HookButton(IDC_FLASH_INFO, [this] { OnFlashInfo(); });
    HookButton(IDC_EXIT, [this] { OnFlashExit(); });
}

FlashDlg::~FlashDlg() {
    _StopScanner();
    if (m_pProgress) {
        delete m_pProgress;
        m_pProgress = nullptr;
    }
    m_frame.Detach();
}

std::vector<CDriveScan::tagDeviceInfo> FlashDlg::_Records() {
    if (m_seams.records) return m_seams.records();
    return m_scanner ? m_scanner->GetDevices() : std::vector<CDriveScan::tagDeviceInfo>{};
}

void FlashDlg::_StartScanner() {
    if (m_seams.startScanner)
        m_seams.startScanner();
    else if (m_scanner)
        m_scanner->Start();
}

void FlashDlg::_StopScanner() {
    if (m_seams.stopScanner)
        m_seams.stopScanner();
    else if (m_scanner)
        m_scanner->Stop();
}

void FlashDlg::OnInitDialog() {
    ComDlg::OnInitDialog();
    for (int id : {IDC_UPGRADE, IDC_UPGRADE_ALL})
        if (QWidget* w = plat::FindControl(Window(), id)) w->setEnabled(false);
}

// Needs the dialog window to exist, since the tree is attached to one of its controls. Records
// already known are listed before scanning starts. FALSE means the tree or the scanner could not
// be used, and m_bInitialized is then not set.
BOOL FlashDlg::Initialize() {
    if (!m_frame.AttachToDlgItem(IDC_TREE, Window())) return FALSE;
    CTreeListCtrl& tree = m_frame.GetTree();
    tree.SetImages(TreeImages());
    tree.InsertColumn(0, "", CTreeListCtrl::kLeft, 105);
    tree.InsertColumn(1, "ID", CTreeListCtrl::kLeft, 40);
    tree.InsertColumn(2, "Description", CTreeListCtrl::kLeft, 150);
    tree.InsertColumn(3, "Base Rev", CTreeListCtrl::kLeft, 60);
    tree.InsertColumn(4, "Module Rev", CTreeListCtrl::kLeft, 75);
    tree.InsertColumn(5, "Info", CTreeListCtrl::kLeft, 80);
    m_pOther = tree.InsertGroupItem("Other");
    tree.SetItemBold(m_pOther, TRUE);
    tree.SetItemEnabled(m_pOther, FALSE);
    m_pOther->setExpanded(true);
    UpdateList();
    if (QWidget* w = plat::FindControl(Window(), IDC_SELECT_FILE)) w->setFocus();
    int started = 0;
    if (m_seams.startScanner) {
        started = m_seams.startScanner();
    } else if (m_scanner) {
        // Both message targets are set before Start, so that the first results already have a
        // window to go to.
        m_scanner->SetFeedbackAsMsg(GetSafeHwnd(), FlashMsg::FLASH_CHANGE());
        m_scanner->SetFeedbackStatusAsMsg(GetSafeHwnd(), FlashMsg::FLASH_STATUS());
        started = m_scanner->Start();
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "FlashDlg::Initialize: Start scanning");
    // Three start results are refusals, each with its own warning. Any other value, including the
    // 0 kept when there is neither seam nor scanner, counts as started.
    if (started == CDriveScan::eNoSettings) {
        WarningBox("You need to configure your communications before you continue.", 0,
                   "Open Options|Settings to set the communications configuration.");
        return FALSE;
    }
    if (started == 2) {
        WarningBox("You are currently online with one of your applications", 0,
                   "Disconnect all the applications from their drives.");
        return FALSE;
    }
    if (started == CDriveScan::ePortError) {
        WarningBox(LoadMessageString(14174).c_str(), 14174, 14175);
        return FALSE;
    }
    m_bInitialized = TRUE;
    return TRUE;
}

LRESULT FlashDlg::OnFlashMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == FlashMsg::FLASH_CHANGE()) {
        // wParam carries the address whose record changed. 0 asks for the whole list, which is
        // free for this because address 0 is not used for a device.
        if (wParam == 0)
            UpdateList();
        else
            UpdateList(static_cast<UINT>(wParam));
    } else if (msg == FlashMsg::FLASH_UPDATE()) {
        UpdateList();
    } else if (msg == FlashMsg::FLASH_STATUS()) {
        if (auto* e = qobject_cast<QLineEdit*>(plat::FindControl(Window(), IDC_STATUS)))
            e->setText(QString::asprintf("Scanning ID %d of %d", static_cast<int>(wParam), static_cast<int>(lParam)));
    } else if (msg == FlashMsg::FLASH_CLOSE()) {
        _StopScanner();
        // The dialog ends only when no list update, channel or request is in progress. Otherwise
        // the channel is dropped and the same message is posted again, so the close is retried
        // until those have finished; ending at once would pull the window from under code that
        // still uses it.
        if (!m_bListUpdateRunning && !m_pLink && !m_bBusy) {
            KillTimer();
            m_frame.Detach();
            PostFlashExit();
            EndDialog(IDCANCEL);
        } else {
            m_bIdle = FALSE;
            KillTimer();
            DisconnectFromDevice();
            PostMessage(GetSafeHwnd(), FlashMsg::FLASH_CLOSE(), 0, 0);
        }
    }
    return 0;
}

void FlashDlg::OnFlashExit() { PostMessage(GetSafeHwnd(), FlashMsg::FLASH_CLOSE(), 0, 0); }

void FlashDlg::OnTimer() {
    if (!m_bIdle) return;
    // m_bUpgradeAllWanted is the wish recorded by the list updates; the button catches up at a
    // later tick, once the dialog is idle.
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE_ALL)) w->setEnabled(m_bUpgradeAllWanted);
}

void FlashDlg::Feedback(int stage) {
    if (!m_pProgress) return;
    m_pProgress->SetStatusText(stage == 0 ? "Updating firmware..." : stage == 1 ? "Waiting for response..." : "No response...");
}

// ----------------------------------------------------------------- file

std::string FlashDlg::_ChooseFile() {
    if (m_seams.chooseFile) return m_seams.chooseFile();
    return ChooseFlashImageFile(Window());
}

void FlashDlg::OnInputFile() {
    m_bFileLoaded = FALSE;
    for (int id : {IDC_UPGRADE, IDC_UPGRADE_ALL, IDC_SELECT_FILE})
        if (QWidget* w = plat::FindControl(Window(), id)) w->setEnabled(false);
    // The file dialog runs its own event loop, so messages from the scanner still arrive. The flag
    // makes UpdateList for a single address return at once and puts off a FLASH_CLOSE until the
    // choice is made.
    m_bBusy = TRUE;
    const std::string path = _ChooseFile();
    m_bBusy = FALSE;
    if (QWidget* w = plat::FindControl(Window(), IDC_SELECT_FILE)) w->setEnabled(true);
    if (path.empty()) return;
    RememberFlashImageFile(path);
    OpenFwimage(path);
}

BOOL FlashDlg::OpenFwimage(const std::string& path) {
    const bool loaded = LoadFlashImage(m_image, path, "[FlashDlg::_Open]");
    // The entries point into m_image, so those of the previous image are dropped and rebuilt after
    // each load. On failure the lists stay empty and the devices are judged as not supported.
    m_apps.clear();
    m_scripts.clear();
    m_bFileLoaded = FALSE;
    if (!loaded) {
        ErrorBox(14100, 14061);
        UpdateList();
        return FALSE;
    }
    for (UINT i = 0; i < m_image.GetApplicationCount(); ++i) {
        m_apps.emplace_back();
        m_apps.back().pApp = &m_image.GetApplication(i);
    }
    for (UINT i = 0; i < m_image.GetScriptCount(); ++i) {
        m_scripts.emplace_back();
        m_scripts.back().pScript = &m_image.GetScript(i);
    }
    m_bHasScripts = !m_scripts.empty();
    if (m_frame.IsAttached()) {
        CTreeListCtrl& tree = m_frame.GetTree();
        // A new group is appended below "Other", so the first image's heading is taken out and put
        // back at the top. Later images rename the same heading, which keeps the device rows under
        // it.
        if (!m_pFileGroup) {
            m_pFileGroup = tree.InsertGroupItem(m_image.GetFlashName());
            tree.takeTopLevelItem(tree.indexOfTopLevelItem(m_pFileGroup));
            tree.insertTopLevelItem(0, m_pFileGroup);
            tree.SetItemBold(m_pFileGroup, TRUE);
            tree.SetItemEnabled(m_pFileGroup, FALSE);
        } else {
            tree.UpdateItem(m_pFileGroup, m_image.GetFlashName(), -1, -1);
        }
        m_pFileGroup->setExpanded(true);
        tree.SetItemText(m_pFileGroup, 3, "N/A");
        tree.SetItemText(m_pFileGroup, 4, "N/A");
        for (auto& a : m_apps) tree.SetItemText(m_pFileGroup, a.pApp->IsModuleApp() ? 4 : 3, a.pApp->GetRevision());
    }
    // Must be set before UpdateList, since a device test with the flag off answers not supported.
    m_bFileLoaded = TRUE;
    UpdateList();
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE_ALL)) w->setEnabled(m_bUpgradeAllWanted);
    return TRUE;
}

// ---------------------------------------------------------------- tests

std::string FlashDlg::_GetDriveSerialNumber(UINT address, const DevInfo& device) {
    const WORD sub = device.GetProductSubGroup();
    // "Invalid", "N/A" and "Not Found" are the words _DetailedTests treats as an unknown number,
    // so a new one returned here must be added there too.
    if (sub < 1 || sub > 5) return "Invalid";
    if (sub == 4) return "N/A";
    std::vector<WORD> words;
    const HRESULT r = m_seams.read ? m_seams.read(static_cast<BYTE>(address), 49903, 8, words)
                      : m_scanner ? m_scanner->ModbusRead(static_cast<BYTE>(address), 49903, 8, words)
                                  : E_FAIL;
    return r == S_OK && words.size() >= 8 ? SwappedText(words) : "Not Found";
}

std::string FlashDlg::_GetModuleSerialNumber(UINT address, const DevInfo& device) {
    std::string option;
    device.GetFirmwareRevOption(&option);
    // The revision is trimmed at its end and put in upper case first, so "1.2b " is also taken as
    // ending in B and no number is read for it.
    if (!device.IsKor3_Kor4Module() || (!Trimmed(option).empty() && Trimmed(option).back() == 'B')) return "Not Found";
    const WORD sub = device.GetProductSubGroup(), o1 = device.GetOption1ID();
    // Combinations outside this list answer "Not Found" without a register read. Sub-group 1 with
    // option 5 is read, as is 5 with 11, but 5 with 5 is not.
    const bool reads = ((sub == 1 || sub == 3) && ((o1 >= 2 && o1 <= 6) || o1 == 10 || o1 == 11)) || (sub == 5 && o1 == 11);
    if (!reads) return "Not Found";
    std::vector<WORD> words;
    const HRESULT r = m_seams.read ? m_seams.read(static_cast<BYTE>(address), 49957, 6, words)
                      : m_scanner ? m_scanner->ModbusRead(static_cast<BYTE>(address), 49957, 6, words)
                                  : E_FAIL;
    return r == S_OK && words.size() >= 6 ? SwappedText(words) : "Not Found";
}

// Starts from state and lets each matching revision, serial number and register test lower it. It
// does not stop at the first FLASH_PREVENTED, so the marks in m_chapters cover all the tests. The
// serial number is read once ahead of its loop, while each register test makes its own read.
FlashDlg::enumFlashState FlashDlg::_DetailedTests(CSignature& signature, bool moduleApp, UINT address,
                                                 const DevInfo& device, enumFlashState state) {
    auto mark = [&](WORD answer) {
        // An answer packs the action in the high byte and the chapter in the low one: 0x0205 is
        // action 2 for chapter 5. A chapter keeps the highest action recorded for it, and chapter
        // 0 is not recorded here.
        const BYTE action = static_cast<BYTE>(answer >> 8), chapter = static_cast<BYTE>(answer & 0xFF);
        if (address < m_chapters.size() && chapter != 0 && action >= 1 && action <= 3)
            m_chapters[address][chapter] = std::max<BYTE>(m_chapters[address][chapter], action);
        state = Apply(state, action);
    };
    std::string revision;
    if (moduleApp)
        device.GetFirmwareRevOption(&revision);
    else
        device.GetFirmwareRevBase(&revision);
    for (CRevision& r : signature.GetRevisionArray())
        if (WORD a = r.TestRevision(revision); a != CAction::NO_MATCH) mark(a);
    const std::string serial = moduleApp ? _GetModuleSerialNumber(address, device) : _GetDriveSerialNumber(address, device);
    const bool serialKnown = serial != "Not Found" && serial != "Invalid" && serial != "N/A";
    for (CSerial& s : signature.GetSerialArray()) {
        if (!serialKnown) {
            // A serial number that cannot be read counts as if the test matched.
            mark(s.GetActionWord());
        } else if (WORD a = s.TestSerial(serial); a != CAction::NO_MATCH) {
            mark(a);
        }
    }
    for (CModbus& m : signature.GetModbusArray()) {
        std::vector<WORD> value;
        const HRESULT r = m_seams.read ? m_seams.read(static_cast<BYTE>(address), m.GetAddress(), 1, value)
                          : m_scanner ? m_scanner->ModbusRead(static_cast<BYTE>(address), m.GetAddress(), 1, value)
                                      : E_FAIL;
        if (r != S_OK || value.empty()) {
            mark(m.GetActionWord());  // unreadable: as if it matched
        } else if (WORD a = m.TestValue(value[0]); a != CAction::NO_MATCH) {
            mark(a);
        }
    }
    return state;
}

FlashDlg::enumFlashState FlashDlg::_TestOne(CSignature* signature, WORD actionWord, bool moduleApp, UINT address,
                                           const DevInfo& device) {
    if (!signature) return FLASH_ISNT_SUPPORTED;
    const BYTE action = static_cast<BYTE>(actionWord >> 8), chapter = static_cast<BYTE>(actionWord & 0xFF);
    if (address < m_chapters.size() && action >= 1 && action <= 3)
        m_chapters[address][chapter] = std::max<BYTE>(m_chapters[address][chapter], action);
    // The device is already ruled out, so the detailed tests and their register reads are skipped.
    if (action == CAction::NO) return FLASH_PREVENTED;
    const enumFlashState detailed = _DetailedTests(*signature, moduleApp, address, device, FLASH_OK);
    // INFO on the signature caps the verdict: details that come out as FLASH_OK still give
    // FLASH_INFO, and a prevented result stays prevented.
    if (action == CAction::INFO) return detailed == FLASH_PREVENTED ? FLASH_PREVENTED : FLASH_INFO;
    return detailed;
}

FlashDlg::enumFlashState FlashDlg::_IsDeviceSupportedByFwimage(UINT address, const DevInfo& device) {
    // The tests can raise a mark but not lower it, so those of an earlier run must be cleared
    // first.
    if (address < m_chapters.size()) m_chapters[address].fill(0);
    if (!m_bFileLoaded || !m_image.IsLoaded()) return FLASH_ISNT_SUPPORTED;
    // An image with nothing to load supports no device.
    if (m_scripts.empty() && m_apps.empty()) return FLASH_ISNT_SUPPORTED;
    const WORD any = static_cast<WORD>(CSignature::GetDoNotCare());
    const WORD g = device.GetProductGroup(), s = device.GetProductSubGroup(), o1 = device.GetOption1ID(),
               o2 = device.GetOption2ID();
    enumFlashState result = FLASH_OK;
    // Each script (or, without scripts, each application) is judged; the
    // device takes the worst verdict.
    const auto judge = [&](auto& owner, std::array<DWORD, kAddresses>& supported) {
        const enumFlashState t = _TestOne(owner.GetMatchingSignature(g, s, o1, o2, any),
                                          owner.TestSignature(g, s, o1, o2, any), owner.IsModuleApp() == 1, address, device);
        // Kept per script or application, so each knows the addresses it fits even when another
        // one decides the device's verdict.
        if (address < kAddresses) supported[address] = t == FLASH_OK || t == FLASH_INFO;
        // Not supported outranks prevented, which outranks information: verdicts of information,
        // prevented and flashable in a row end as FLASH_PREVENTED.
        if (t == FLASH_ISNT_SUPPORTED) result = FLASH_ISNT_SUPPORTED;
        else if (t == FLASH_PREVENTED && result != FLASH_ISNT_SUPPORTED) result = FLASH_PREVENTED;
        else if (t == FLASH_INFO && result != FLASH_PREVENTED && result != FLASH_ISNT_SUPPORTED) result = FLASH_INFO;
    };
    // Applications count only in an image without scripts.
    if (m_bHasScripts)
        for (auto& e : m_scripts) judge(*e.pScript, e.supported);
    else
        for (auto& e : m_apps) judge(*e.pApp, e.supported);
    return result;
}

int FlashDlg::GetChapterMark(UINT address, int chapter) const {
    return address < m_chapters.size() && chapter >= 0 && chapter < kAddresses ? m_chapters[address][chapter] : 0;
}

// ----------------------------------------------------------------- tree

QTreeWidgetItem* FlashDlg::GetDeviceItem(UINT address) const { return address < m_items.size() ? m_items[address] : nullptr; }

FlashDlg::enumFlashState FlashDlg::GetDeviceState(UINT address) const {
    return address < m_states.size() ? m_states[address] : FLASH_ISNT_SUPPORTED;
}

// Returns the address to the state of an empty slot, including its marks and its place in the
// scripts and applications. A device found there later starts with a new row.
void FlashDlg::_ClearDevice(UINT address) {
    if (address >= m_items.size()) return;
    for (auto& a : m_apps) a.supported[address] = a.selected[address] = 0;
    for (auto& sc : m_scripts) sc.supported[address] = sc.selected[address] = 0;
    m_states[address] = FLASH_ISNT_SUPPORTED;
    m_chapters[address].fill(0);
    if (m_items[address] && m_frame.IsAttached()) m_frame.GetTree().DeleteItem(m_items[address]);
    m_items[address] = nullptr;
}

std::vector<std::string> FlashDlg::DeviceTexts(UINT address, const DevInfo& d, int vireoSlot) {
    std::vector<std::string> t(5);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%d", address);
    t[0] = buf;
    if (d.GetProductSubGroup() == 4) {
        std::string product;
        d.GetProductID(&product);
        t[1] = "Ostrel Rk" + product;
        if (d.GetOption1ID() == 9 && vireoSlot >= 1 && vireoSlot <= 3) t[1] += " +" + std::to_string(vireoSlot) + ":Vireo";
        std::snprintf(buf, sizeof buf, "v%2.2f", d.GetFirmwareRevBase() / 100.0);
        t[2] = buf;
        const DWORD r = d.GetFirmwareRevOption();
        // Up to 2699 the hundreds give a letter counted from A and the rest a number: 205 becomes
        // "B5". From 2700 on the thousands are used with another base: 14023 becomes "a23".
        if (r / 100 < 27)
            std::snprintf(buf, sizeof buf, "%c%d", static_cast<char>(64 + r / 100), static_cast<int>(r % 100));
        else
            std::snprintf(buf, sizeof buf, "%c%d", static_cast<char>(83 + r / 1000), static_cast<int>(r % 1000));
        t[3] = buf;
        t[4] = "N/A";
        return t;
    }
    std::string group, sub, product, option, base, optionRev;
    d.GetProductGroup(&group);
    d.GetProductSubGroup(&sub);
    d.GetProductID(&product);
    d.GetOption1ID(&option);
    d.GetFirmwareRevBase(&base);
    d.GetFirmwareRevOption(&optionRev);
    const WORD s = d.GetProductSubGroup();
    t[1] = group + " " + sub + (s == 2 || s == 5 ? option : std::string()) + " " + product;
    if (d.IsKorModule()) t[1] += " / " + option;
    t[2] = base;
    t[3] = d.IsKorModule() ? optionRev : "N/A";
    if (d.IsOptionId2Valid()) {
        // Bit 0 of option 2 picks the frequency. The additions below need a bit in option 2 and
        // its partner in option 3: with the values 3 and 1 the result is "90MHz,DN".
        t[4] = (d.GetOption2ID() & 1) ? "90MHz" : "64MHz";
        if ((d.GetOption2ID() & 2) && (d.GetOption3ID() & 1)) t[4] += ",DN";
        if ((d.GetOption2ID() & 4) && (d.GetOption3ID() & 2)) t[4] += ",PB";
        if ((d.GetOption2ID() & 16) && (d.GetOption3ID() & 4)) t[4] += "EIP";
    } else {
        t[4] = "N/A";
    }
    return t;
}

void FlashDlg::_PlaceDevice(UINT address, const CDriveScan::tagDeviceInfo& record, enumFlashState state) {
    if (!m_frame.IsAttached() || address >= m_items.size()) return;
    CTreeListCtrl& tree = m_frame.GetTree();
    int image = 3;
    QTreeWidgetItem* group = m_pOther;
    switch (state) {
    case FLASH_OK: image = 1, group = m_pFileGroup; break;
    case FLASH_INFO: image = 4, group = m_pFileGroup; break;
    case FLASH_PREVENTED: image = 2; break;
    default: break;
    }
    if (!group) group = m_pOther;
    const enumFlashState before = m_states[address];
    QTreeWidgetItem*& item = m_items[address];
    // A row is deleted and made again to change groups, which happens when a device that was not
    // FLASH_OK becomes flashable or informative. The previous verdict is needed for this, so
    // m_states is read above and overwritten only after the row is placed.
    const bool moved = item && before != FLASH_OK && (state == FLASH_OK || state == FLASH_INFO) && item->parent() != group;
    if (!item || moved) {
        if (item) tree.DeleteItem(item);
        item = tree.InsertItem("", image, image, group);
        group->setExpanded(true);
    } else {
        tree.UpdateItem(item, "", image, image);
    }
    const std::vector<std::string> texts = DeviceTexts(address, record.identity, record.vireoSlot);
    for (int c = 0; c < 5; ++c) tree.SetItemText(item, c + 1, texts[c]);
    tree.SetItemData(item, address);
    tree.SetItemEnabled(item, state == FLASH_OK || state == FLASH_INFO);
    m_states[address] = state;
    static const char* kTrace[] = {"[FlashDlg::UpdateList] device %d is not supported", "[FlashDlg::UpdateList] device %d is prevented",
                                   "[FlashDlg::UpdateList] device %d has info", "[FlashDlg::UpdateList] device %d is flashable"};
    // The state is the index, so the strings above must stay in the order of enumFlashState.
    tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, kTrace[state], address);
}

void FlashDlg::UpdateList() {
    // The former value is put back at the end instead of TRUE, so an update made while the dialog
    // is not idle leaves it so.
    const BOOL idle = m_bIdle;
    m_bIdle = FALSE;
    // Makes a FLASH_CLOSE handled in the meantime wait; the work below uses the rows and the tree
    // that closing would detach.
    m_bListUpdateRunning = TRUE;
    const auto records = _Records();
    m_bUpgradeAllWanted = FALSE;
    bool any = false, upgradable = false;
    for (UINT a = 1; a <= m_nMaxNode; ++a) {
        // Addresses beyond the returned records count as absent, and an absent device loses its
        // row.
        const bool present = a < records.size() && records[a].present;
        if (!present) {
            _ClearDevice(a);
            continue;
        }
        any = true;
        const enumFlashState s = _IsDeviceSupportedByFwimage(a, records[a].identity);
        _PlaceDevice(a, records[a], s);
        upgradable |= s == FLASH_OK || s == FLASH_INFO;
    }
    if (!any) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_FLASH, "[FlashDlg::UpdateList] no devices found");
    } else if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE)) {
        w->setEnabled(upgradable);
    }
    m_bListUpdateRunning = FALSE;
    m_bIdle = idle;
}

void FlashDlg::UpdateList(UINT address) {
    // Address 0 is no device, and a change reported during a request or a file choice is dropped
    // rather than queued.
    if (m_bBusy || address == 0 || address > m_nMaxNode) return;
    const BOOL idle = m_bIdle;
    m_bIdle = FALSE;
    m_bListUpdateRunning = TRUE;
    const auto records = _Records();
    if (address >= records.size() || !records[address].present) {
        _ClearDevice(address);
    } else {
        _PlaceDevice(address, records[address], _IsDeviceSupportedByFwimage(address, records[address].identity));
    }
    // Here the selection in the tree decides about both buttons, not the verdict; the second one
    // follows through m_bUpgradeAllWanted at a timer tick.
    bool picked = false;
    if (m_frame.IsAttached()) {
        std::vector<QTreeWidgetItem*> selected;
        m_frame.GetTree().GetSelectedItems(selected);
        picked = !selected.empty();
    }
    if (QWidget* w = plat::FindControl(Window(), IDC_UPGRADE)) w->setEnabled(picked);
    m_bUpgradeAllWanted = picked;
    m_bListUpdateRunning = FALSE;
    m_bIdle = idle;
}

// ------------------------------------------------------- information

std::vector<std::pair<std::string, std::string>> FlashDlg::InfoPages() {
    std::vector<std::pair<std::string, std::string>> pages;
    if (m_bFileLoaded) {
        const std::string main = m_image.GetChapterCount() > 0 ? m_image.GetChapter(0) : std::string();
        pages.emplace_back("Main", main.empty() ? "<H2>!!!The flash file has no information!!!</h2>" : main);
    }
    const auto records = _Records();
    for (UINT a = 1; a <= m_nMaxNode && a < records.size(); ++a) {
        if (!records[a].present) continue;
        FlashInfoPages::Device d;
        d.address = std::to_string(a);
        d.modbusId = static_cast<WORD>(a);
        d.identity = records[a].identity;
        // Judging the device again also refreshes its marks in m_chapters, which the verdict and
        // the chapter list below rely on.
        const enumFlashState state = _IsDeviceSupportedByFwimage(a, d.identity);
        d.driveSerial = _GetDriveSerialNumber(a, d.identity);
        if (d.identity.IsKorModule()) d.moduleSerial = _GetModuleSerialNumber(a, d.identity);
        d.state = FlashUpgradeDlg::FLASH_ISNT_SUPPORTED;
        std::string page = FlashInfoPages::DevicePage(d);
        if (state == FLASH_ISNT_SUPPORTED) {
            page += "<img src=\"res://Fwimage.DLL//STOP.GIF\" width=\"64\" height=\"64\" align=\"middle\"><b><font "
                    "size=\"6\">&nbsp;&nbsp;NOT FLASHABLE</font></b><br>This device is not compatible with the flash "
                    "file you have selected.";
        } else {
            // With no mark above 1 the page says "CAN BE FLASHED". Chapter 0 takes part in the
            // verdict but its text is left out below, as it is the "Main" page.
            int highest = 1;
            for (int c = 0; c < kAddresses; ++c) highest = std::max<int>(highest, m_chapters[a][c]);
            static const char* kVerdicts[] = {"", "GO.GIF\" width=\"64\" height=\"64\" align=\"middle\"><b><font size=\"6\">&nbsp;&nbsp;CAN BE FLASHED",
                                              "STOP.GIF\" width=\"64\" height=\"64\" align=\"middle\"><b><font size=\"6\">&nbsp;&nbsp;NOT FLASHABLE",
                                              "INFO.GIF\" width=\"64\" height=\"64\" align=\"middle\"><b><font size=\"6\">&nbsp;&nbsp;INFORMATION"};
            page += std::string("<img src=\"res://Fwimage.DLL//") + kVerdicts[highest] + "</font></b>";
            for (int c = 1; c < kAddresses; ++c)
                if (m_chapters[a][c] && static_cast<UINT>(c) < m_image.GetChapterCount())
                    page += "<hr>" + m_image.GetChapter(c);
        }
        char title[32];
        std::snprintf(title, sizeof title, "Address %u", a);
        pages.emplace_back(title, page);
    }
    return pages;
}

void FlashDlg::OnFlashInfo() {
    if (m_bBusy) return;
    m_bIdle = FALSE;
    // InfoPages reads serial numbers and test registers from the devices, which can take a while.
    // The cursor is restored before the modal dialog opens, or the user would work in it under a
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FlashInfoDlg dlg(Window());
    for (const auto& [title, page] : InfoPages()) dlg.AddPage(title, page);
    QApplication::restoreOverrideCursor();
    dlg.DoModal();
    m_bIdle = TRUE;
}
