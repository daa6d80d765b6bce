/*
 * Runs the page on which one cam table is edited, plotted, imported, exported and uploaded.
 * Controls read and write through GetAttribute and SetAttribute, which translate a control id into
 * a registry parameter of the table chosen in DisplayDialog. Type 4 tables go to a chart that
 * recalculates from the registry; the other types go to an editor that is handed the table's
 * bytes. After a change, Refresh reloads the matching view and UpdateControlStates decides what is
 * shown and enabled. Whatever alters the stored bytes must also call TablesChanged, or the
 * collection's configuration block keeps the old type.
 */
#include "projmodel/motion/CamPage.h"
#include "platform/trim.h"

#include "platform/eventloop.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlVariantNumber.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUApp.h"
#include "projmodel/fieldbus/FieldbusRegistryTable.h"
#include "projmodel/motion/CamNodes.h"
#include "projmodel/motion/MotionDevice.h"
#include "projmodel/motion/MotionKit.h"
#include "projmodel/motion/MotionLayout.h"
#include "projmodel/motion/MotionObjectIds.h"
#include "projmodel/programs/ProgramPageBase.h"
#include "projmodel/setup/SetupPageKit.h"
#include "projmodel/wiring/WireNode.h"
#include "projmodel/wiring/ZentarWireing.h"
#include "viewkit/IControlData.h"
#include "viewkit/ILed.h"
#include "viewkit/ISplitter.h"
#include "viewkit/ITab.h"
#include "viewkit/IViewkit.h"
#include "viewkit/ViewkitIds.h"
#include "viewkit/editors/CamIni.h"
#include "viewkit/editors/ICam.h"
#include "viewkit/editors/IGraph.h"

#include <QFileDialog>
#include <QWidget>

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace cam_page {

namespace mid = motion::ids;

// Shared by all pages of this class. When it is set, ChooseFile asks it instead of opening the Qt
// dialog.
vmCamming::FileChooser g_camFileChooser;

// Ties a control to the parameter it shows. Such a control needs no code of its own for plain
// reads and writes; a control added to the table is bound, read and written by the general paths.
struct Served {
    UINT control;
    RegistryIdType parameter;
};
constexpr Served kServed[] = {{44596, mid::kTimeBase},        {44597, mid::kName},          {44599, mid::kBackwardChain},
                              {44600, mid::kForwardChain},     {44680, mid::kDist},          {44681, mid::kVel},
                              {44682, mid::kInitialVelocity},  {44683, mid::kFinalVelocity}, {44684, mid::kAccel},
                              {44685, mid::kDecel},            {44686, mid::kIndexTime},     {44696, mid::kCamType},
                              {44699, mid::kInterpolation},    {44814, mid::kCvxMaxDist},    {44815, mid::kCvxMinDist}};

struct Button {
    UINT control;
    const char* tooltip;
};
constexpr Button kButtons[] = {
    {vmCamming::kImport, "Import a Comma Separated file(CSV) for the Cam Table"},
    {vmCamming::kExport, "Export a Comma Separated file(CSV) for the Cam Table"},
    {vmCamming::kCheck, "Report any Cam Table errors."},
    {vmCamming::kInitiate, "Initiate this Cam Table"},
    {vmCamming::kStop, "Stop any Cam Motion"},
    {vmCamming::kSuspend, "Suspend Cam and allow resume"},
    {vmCamming::kResume, "Resume the Cam from the Suspend position"},
    {vmCamming::kUpload, "Upload the Cam table from Ram Memory."},
};

// A plot setting belongs to the user's settings and not to the project: it is kept in the "Cam"
// section under key, and initial applies while nothing is stored there. Changing one therefore
// does not mark the project as modified.
struct PlotOption {
    UINT control;
    const char* key;
    int initial;
    const char* tooltip;
};
constexpr PlotOption kPlotOptions[] = {
    {44704, "PlotPosn", 1, "Plot the position curve "},
    {44705, "PlotVel", 1, "Plot the velocity curve"},
    {44706, "PlotAccel", 1, "Plot the acceleration curve"},
    {44707, "PlotJerk", 1, "Plot the jerk curve"},
    {44715, "Legend", 1, "Show the legend on the Plot"},
    {44716, "PlotHotSpots", 1, "Plot the hot spots on the Position curve"},
    {44717, "CrossHairs", 1, "Show the Plot Cross Hair cursor"},
    {44718, "ZoomEnable", 1, "Enable plot zooming (Shift-Z resets zoom)"},
    {44728, "PlotPolar", 0, "Show data in a polar plot form"},
};

// Controls bound again to another control-table entry at the page's table.
struct Phantom {
    // Names the control on the page and the control-table entry it is bound to. The two mostly
    // agree, but 44689 uses entry 40541 and 44595 uses entry 40580.
    UINT control, entry;
};
constexpr Phantom kPhantoms[] = {{44689, 40541}, {44595, 40580}, {40551, 40551}, {40591, 40591},
                                 {40559, 40559}, {40554, 40554}, {40530, 40530}, {40548, 40548},
                                 {40588, 40588}, {40572, 40572}, {40569, 40569},
                                 {40571, 40571}, {40568, 40568}};
// Labels and frames that only the control states touch.
constexpr UINT kUnbound[] = {44687, 44694, 44708, 44812, 40542, 40552, 40592, 40531, 40549,
                             40589, 40565, 40576, 40575, 40579, 40578};
// Bound anew to the page at every rebinding, so that each re-reads its value.
constexpr UINT kRereads[] = {44597, 44596, 44600, 44599, 44682, 44683, 44680, 44681, 44684, 44685, 44686, 44699, 44814, 44815};

const Button* ButtonOf(UINT id) {
    for (const Button& b : kButtons)
        if (b.control == id) return &b;
    return nullptr;
}
const PlotOption* PlotOf(UINT id) {
    for (const PlotOption& p : kPlotOptions)
        if (p.control == id) return &p;
    return nullptr;
}
template <size_t N>
bool In(const UINT (&ids)[N], UINT id) {
    for (UINT i : ids)
        if (i == id) return true;
    return false;
}
// Looks the key up by its text to find its default. A key missing from the table gives 0, as if
// the option were switched off.
int Plot(const char* key) {
    for (const PlotOption& p : kPlotOptions)
        if (std::string(p.key) == key) return camini::Flag("Cam", key, p.initial);
    return 0;
}

long CamAsLong(const TqlVariant& v, long fallback = 0) { return setup::ToLong(v, fallback); }


void PutBE32(std::vector<uint8_t>& out, int32_t v) {
    // The unsigned copy keeps the shifts well defined for negative numbers. The highest byte goes
    // first: 200000 is 0x00030D40 and is stored as 00 03 0D 40.
    const auto u = static_cast<uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
}

// Returns the chosen path in the local 8-bit encoding, or an empty string when the user cancels,
// which callers take as a request to do nothing.
std::string ChooseFile(bool save, const std::string& initial) {
    if (g_camFileChooser) return g_camFileChooser(save, initial);
    const QString filter = QStringLiteral("Comma Separated Values (*.csv);;All Files (*.*)");
    QFileDialog dialog(nullptr, save ? QStringLiteral("Save As") : QStringLiteral("Open"),
                       QString::fromLocal8Bit(initial.c_str()), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // The editor asks before it replaces a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The dialog runs its own event loop, so other events are handled before exec returns; this is
    // announced just before it starts.
    plat::EnteringEventLoop("a dialog");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toLocal8Bit().toStdString();
}

}  // namespace cam_page

using namespace cam_page;

void vmCamming::SetFileChooser(FileChooser chooser) { g_camFileChooser = std::move(chooser); }

vmCamming::vmCamming(UINT dialogId, UApp3Camming* node, CSoftView* view, HINSTANCE resources)
    : SetupPage(dialogId, node, view, resources), m_camNode(node) {
    m_indicator.SetRegistry(_GetRegistryInterface());
    // Polling stays off until ChangeOnlineStatus finds the dialog loaded and the device online.
    m_indicator.SetPollingEnable(FALSE);
}

vmCamming::~vmCamming() {
    // The indicator lets go of the light and stops polling before its registry is released, so no
    // poll can run against either of them during destruction.
    m_indicator.SetpIndicator(nullptr);
    m_indicator.SetPollingEnable(FALSE);
    m_indicator.ReleaseRegistry();
}

UApp3Cams* vmCamming::Cams() const { return m_camNode ? m_camNode->Cams() : nullptr; }

// A result of 0 means that the control serves no parameter, and callers use it directly as a
// yes-or-no test.
RegistryIdType vmCamming::ParameterOf(UINT id) {
    for (const Served& s : kServed)
        if (s.control == id) return s.parameter;
    return 0;
}

// Works for the table in m_camInstance, so DisplayDialog must have set it first. As on the node, a
// true result implies a registry that is not null.
bool vmCamming::Address(RegistryIdType parameter, RegistryIdType out[5]) const {
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {mid::kCam, mid::kCamInstance, parameter, 0, 0};
    return reg && reg->ConvertInstance(templ, out, m_camInstance) == S_OK;
}

// The fallback covers a missing table, a failed read and a value that does not convert, so a
// caller cannot tell these cases from a stored value equal to it.
long vmCamming::Number(RegistryIdType parameter, long fallback) const {
    RegistryIdType a[5] = {};
    TqlVariant v;
    if (!Address(parameter, a) || FAILED(_GetRegistryInterface()->GetAttribute(a, ATTR_cvxValue, v))) return fallback;
    return CamAsLong(v, fallback);
}

bool vmCamming::ReadBlob(std::vector<uint8_t>& blob) const {
    RegistryIdType a[5] = {};
    return Address(mid::kCamTableArray, a) && fieldbus::ReadTableBytes(_GetRegistryInterface(), a, blob);
}

// Stores the bytes and marks the project as modified, but leaves the configuration block alone; a
// caller that changes the type byte follows up with TablesChanged.
bool vmCamming::WriteBlob(const std::vector<uint8_t>& blob) {
    RegistryIdType a[5] = {};
    if (!Address(mid::kCamTableArray, a) || !fieldbus::WriteTableBytes(_GetRegistryInterface(), a, blob)) return false;
    if (m_pNode) m_pNode->SetModified();
    return true;
}

// The type is taken from the table's own bytes and not from the type parameter. A table that
// cannot be read or is shorter than two bytes counts as type 0.
int vmCamming::TableType() const {
    std::vector<uint8_t> blob;
    return ReadBlob(blob) && blob.size() >= 2 ? blob[1] : 0;
}

// Makes a type word of 0 followed by four points, each a master and a follower position scaled to
// whole numbers. With 5 and 6 decimals the second point is 2 * 100000 = 200000 and 1 * 1000000 =
// 1000000. The result is 2 + 4 * 8 = 34 bytes long.
std::vector<uint8_t> vmCamming::DefaultTable(int masterDecimals, int followerDecimals) {
    std::vector<uint8_t> blob{0, 0};
    // Limiting the decimals to 0 through 6 also bounds the largest master value to 6 * 1000000,
    // well inside 32 bits.
    const double m = std::pow(10.0, std::clamp(masterDecimals, 0, 6));
    const double f = std::pow(10.0, std::clamp(followerDecimals, 0, 6));
    for (int i = 0; i < 4; ++i) {
        PutBE32(blob, static_cast<int32_t>(std::lround(2 * i * m)));
        PutBE32(blob, static_cast<int32_t>(std::lround(i * f)));
    }
    return blob;
}

void vmCamming::DecimalsFor(IRegistry* reg, long timeBase, int& master, int& follower) {
    // With time base 2 the master is counted in seconds and has a fixed 6 decimals. Otherwise the
    // units object decides, with 5 as the value when it cannot be read; the follower falls back to
    // 6.
    master = timeBase == 2 ? 6 : static_cast<int>(setup::ValueAt(reg, {mid::kMasterDistUnits, mid::kDecimal}, 5));
    follower = static_cast<int>(setup::ValueAt(reg, {mid::kDistUnits, mid::kDecimal}, 6));
    master = std::clamp(master, 0, 6);
    follower = std::clamp(follower, 0, 6);
}

// Returns true only when it has written a default table. False covers a table that already has
// bytes as well as a failed read or write, so a caller can treat true as "the project has
// changed". It takes the instance as an argument because the collection calls it for a new table
// without going through that table's page.
bool vmCamming::FillEmptyTable(IRegistry* reg, unsigned short instance) {
    RegistryIdType blobAt[5] = {}, timeBase[5] = {};
    const RegistryIdType blobTempl[5] = {mid::kCam, mid::kCamInstance, mid::kCamTableArray, 0, 0};
    const RegistryIdType baseTempl[5] = {mid::kCam, mid::kCamInstance, mid::kTimeBase, 0, 0};
    CByteArray blob;
    if (!reg || reg->ConvertInstance(blobTempl, blobAt, instance) != S_OK ||
        reg->ConvertInstance(baseTempl, timeBase, instance) != S_OK || !fieldbus::ReadTableBytes(reg, blobAt, blob) ||
        !blob.empty())
        return false;
    TqlVariant base;
    // An unreadable time base counts as 0, which leads DecimalsFor to the master distance units.
    const long seconds = SUCCEEDED(reg->GetAttribute(timeBase, ATTR_cvxValue, base)) ? CamAsLong(base) : 0;
    int master = 5, follower = 6;
    DecimalsFor(reg, seconds, master, follower);
    return fieldbus::WriteTableBytes(reg, blobAt, DefaultTable(master, follower));
}

std::string vmCamming::JumpText(long target) {
    // Only the low 16 bits matter, and the top one of them means no jump: -1 becomes 0xFFFF and
    // reads "Stop". The stop test comes first, then the comparison with this table, so on table 3
    // a target of 3 reads "Repeat" and a target of 5 gives the name of table 5.
    const auto t = static_cast<uint16_t>(target);
    if (t & 0x8000) return "Stop";
    if (t == m_camInstance) return "Repeat";
    IRegistry* reg = _GetRegistryInterface();
    const RegistryIdType templ[5] = {mid::kCam, mid::kCamInstance, mid::kName, 0, 0};
    RegistryIdType a[5] = {};
    TqlVariant name;
    if (!reg || reg->ConvertInstance(templ, a, t) != S_OK || FAILED(reg->GetAttribute(a, ATTR_cvxValue, name)))
        return "Undefined";
    return plat::TrimRight(name.GetText(), plat::kPadding);
}

// ---- binding ----

int vmCamming::DisplayDialog(UINT instance) {
    // The number is stored before the base class shows the dialog, because the bindings made for
    // the editor, the chart and the parameters take it from this member. The node's own number
    // wins over the argument.
    m_camInstance = static_cast<unsigned short>(m_camNode ? m_camNode->GetInstance() : instance);
    return BaseViewManager::DisplayDialog(m_camInstance);
}

// Binds a control the first time it appears. It returns 1 for a control this page knows and 0 for
// a missing or unknown one, or for one without the interface it needs.
int vmCamming::_FirstChangeMapping(UINT id) {
    IViewkit* control = GetControl(id);
    if (!control) return 0;
    if (ParameterOf(id) || ButtonOf(id) || PlotOf(id) || id == kCamDirection || id == kDecelEnable ||
        id == kForwardName || id == kBackwardName || id == kCsvName) {
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    switch (id) {
    case kTab:
        if (auto* tab = QueryControl<ITab>(control, IID_ITab)) {
            if (CUApp* uapp = GetpUApp()) tab->SetContainer(uapp);
            tab->LoadDialog(kTableDialog, "Cam Table", 0);
            tab->LoadDialog(kGlobalsDialog, "Cam Globals", 1);
            // The logical number 2 given to the Online page here is the one ChangeOnlineStatus
            // later uses to show and hide it.
            tab->LoadDialog(kOnlineDialog, "Online", 2);
            tab->Release();
        }
        return 1;
    case kEditor:
        m_cam = QueryControl<ICam>(control, IID_ICam);
        if (!m_cam) return 0;
        m_cam->Release();  // the soft view keeps the control; the page only uses it while it is loaded
        SetPublisherToCUApp(control, static_cast<AttributeIdEnum>(0));
        m_cam->SetRegistry(_GetRegistryInterface());
        m_cam->SetCamNumber(m_camInstance);
        return 1;
    case kChart:
        m_chart = QueryControl<IGraphCamTimedIndex>(control, IID_IGraphCamTimedIndex);
        if (!m_chart) return 0;
        // As with the editor, the pointer is borrowed and no reference is held, so _CleanUpNode
        // has to clear it when the dialog goes.
        m_chart->Release();
        SetPublisherToCUApp(control, static_cast<AttributeIdEnum>(0));
        m_chart->SetRegistry(_GetRegistryInterface());
        m_chart->SetIndexNumber(m_camInstance);
        return 1;
    case kSplitter:
        if (auto* splitter = QueryControl<ISplitter>(control, IID_ISplitter)) {
            if (CUApp* uapp = GetpUApp()) splitter->SetContainer(uapp);
            splitter->CreateLeftPane(kChartPane);
            splitter->CreateRightPane(kIndexPane);
            splitter->MakePanesEven();  // a position kept under the name wins
            splitter->SetPersistence("Cam_TimedIndex_Splitter");
            splitter->Release();
        }
        return 1;
    case kLed:
        if (auto* led = QueryControl<ILed>(control, IID_ILed)) {
            m_indicator.SetpIndicator(led);
            led->Release();
        }
        return 1;
    case kTableList: {
        auto* data = QueryControl<IControlData>(control, IID_IControlData);
        if (!data) return 0;
        // Entries carry the instance plus 1, since 0 is kept for making a new table. Tables 0 and
        // 1 give "0" with 1, "1" with 2 and then "2" with 0. Starting at -1 makes the new entry
        // read "0" when there are no tables yet.
        int highest = -1;
        if (UApp3Cams* cams = Cams())
            for (UAppCommonInstance* i : cams->Instances()) {
                data->AddString(std::to_string(i->GetInstance()), static_cast<WORD>(i->GetInstance() + 1));
                highest = std::max(highest, i->GetInstance());
                m_lastEntry = i->GetInstance() + 1;
            }
        // The last entry makes a new table.
        data->AddString(std::to_string(highest + 1), 0);
        data->Release();
        SetPublisherToCUApp(control, ATTR_cvxValue);
        return 1;
    }
    default:
        // These controls are accepted here without being bound; Rebind ties them to their entries
        // once the dialog is loaded.
        for (const Phantom& p : kPhantoms)
            if (p.control == id) return 1;
        return In(kUnbound, id) ? 1 : 0;
    }
}

// Publishing the control again makes it fetch its value anew. It is also how a refused or
// cancelled change is taken back on the screen.
void vmCamming::BindAgain(UINT id) {
    if (IViewkit* control = GetControl(id)) SetPublisherToCUApp(control, ATTR_cvxValue);
}

void vmCamming::Rebind() {
    if (!m_bDialogLoaded) return;
    // The entries are bound with the table's instance, and those whose control does not exist are
    // passed over.
    for (const Phantom& p : kPhantoms)
        if (GetControl(p.control)) _SupportPhantomControl(p.control, p.entry, m_camInstance);
    for (UINT id : kRereads) BindAgain(id);
}

// ---- loading ----

void vmCamming::GiveUnits() {
    // Gives the editor its decimals, unit names, scales and boundary velocities. It has to run
    // before a table is handed over and again when the time base changes, since the same stored
    // numbers are then shown differently.
    if (!m_cam) return;
    IRegistry* reg = _GetRegistryInterface();
    const bool seconds = Number(mid::kTimeBase) == 2;
    DecimalsFor(reg, Number(mid::kTimeBase), m_masterDecimals, m_followerDecimals);
    m_cam->SetDecimals(static_cast<WORD>(m_masterDecimals), static_cast<WORD>(m_followerDecimals));

    auto text = [reg](RegistryIdType object) {
        TqlVariant v;
        const RegistryIdType a[5] = {object, mid::kName, 0, 0, 0};
        return reg && SUCCEEDED(reg->GetAttribute(a, ATTR_cvxValue, v)) ? plat::TrimRight(v.GetText(), plat::kPadding) : std::string();
    };
    auto number = [reg](RegistryIdType object, RegistryIdType parameter, double fallback) {
        TqlVariant v;
        const RegistryIdType a[5] = {object, parameter, 0, 0, 0};
        return reg && SUCCEEDED(reg->GetAttribute(a, ATTR_cvxValue, v)) ? tqlv::ToDouble(v, fallback) : fallback;
    };
    // The distance scale counts only while scaling is switched on; otherwise it is 1 and leaves
    // the velocities unchanged.
    const double s = number(mid::kVelocityUnits, mid::kScalingEnable, 0) != 0
                         ? number(mid::kVelocityUnits, mid::kDistVelScale, 1.0)
                         : 1.0;
    const double velTimeScale = number(mid::kVelocityUnits, mid::kTimeScale, 0);
    if (seconds) {
        m_cam->SetUnits("s", text(mid::kDistUnits), text(mid::kVelocityUnits), text(mid::kAccelUnits));
        // For example, a scale of 2 with a velocity time scale other than 2 gives 60 / 2 = 30, and
        // an acceleration time scale of 1 turns that into 0.03. The inner test keeps a stored
        // scale of 0 from dividing.
        const double velocity = (velTimeScale == 2 ? 1.0 : 60.0) / (s != 0 ? s : 1.0);
        const double accel = number(mid::kAccelUnits, mid::kTimeScale, 0) == 1 ? velocity / 1000 : velocity;
        m_cam->SetScales(velocity, accel);
    } else {
        const std::string m = text(mid::kMasterDistUnits), f = text(mid::kDistUnits);
        // Against a master distance there is no time in the units, so they are built as ratios:
        // with follower "in" and master "rev" the velocity reads "in/rev" and the acceleration
        // "in/rev/rev".
        m_cam->SetUnits(m, f, f + "/" + m, f + "/" + m + "/" + m);
        m_cam->SetScales(1.0, 1.0);
    }
    // The boundary velocities in the units the editor shows.
    RegistryIdType a[5] = {};
    double lsb = 0;
    TqlVariant digits;
    if (Address(mid::kInitialVelocity, a) && SUCCEEDED(reg->GetAttribute(a, ATTR_LSBDigits, digits)))
        lsb = tqlv::ToDouble(digits, 0);
    // Velocities are stored as whole numbers, and the digits attribute says where the decimal
    // point goes: with 3 digits a stored 1500 becomes 1.5. If the attribute cannot be read, the
    // exponent is 0 and the number is used as it is.
    const double scale = std::pow(10.0, lsb);
    double initial = Number(mid::kInitialVelocity) / scale, final = Number(mid::kFinalVelocity) / scale;
    if (seconds) {
        // Continues the conversion for a time-based table: 1.5 with a velocity time scale of 1 and
        // a distance scale of 2 becomes 1.5 * 1000 * 2 = 3000.
        const double k = velTimeScale == 1 ? 1000.0 : velTimeScale == 3 ? 1.0 / 60 : 1.0;
        initial *= k * s;
        final *= k * s;
    }
    m_cam->SetInitialFinalVelocity(initial, final);
}

void vmCamming::LoadTableIntoEditor() {
    if (!m_cam) return;
    // Units and decimals go in first, so that the editor has them when the table's bytes arrive.
    GiveUnits();
    // A table never filled gets the default table the first time it is shown.
    if (FillEmptyTable(_GetRegistryInterface(), m_camInstance)) {
        // Showing the page has written to the project in this case, so it is marked as modified
        // and the configuration block is brought up to date.
        if (m_pNode) m_pNode->SetModified();
        TablesChanged();
    }
    std::vector<uint8_t> blob;
    if (!ReadBlob(blob)) return;  // no table to show: the editor stays empty
    m_cam->SetCamTableArray(&blob);
}

// Call it after the new bytes are in the registry, as the collection reads them from there. It
// does nothing when the node has no collection as its parent.
void vmCamming::TablesChanged() {
    if (UApp3Cams* cams = Cams()) cams->RebuildConfigBlock();
}

// Brings the page in line with the registry. A type 4 table recalculates its chart and rebinds the
// settings, while other types load their bytes into the editor. In both cases the control states
// follow last, because they depend on the outcome: the chart's error flag or what the editor says
// about its boundary velocities.
void vmCamming::Refresh() {
    if (!m_bDialogLoaded) return;
    if (TableType() == 4) {
        m_chartError = false;
        m_chartErrorText.clear();
        if (m_chart && FAILED(m_chart->Recalculate())) {
            // The chart supplies the error as its window text. It is copied because
            // UpdateControlStates hides the chart on an error and shows this text in another
            // control.
            if (IViewkit* chart = GetControl(kChart)) chart->GetWindowText(m_chartErrorText);
            m_chartError = true;
        }
        UpdateControlStates();
        Rebind();
    } else {
        LoadTableIntoEditor();
        UpdateControlStates();
    }
}

// ---- control states ----

void vmCamming::UpdateControlStates() {
    if (!m_bDialogLoaded) return;
    // Everything below follows from the stored type, the settings read here and the editor's
    // answers, so the function can be called again at any time and gives the same state for the
    // same data.
    const int t = TableType();
    // The editor decides whether a boundary velocity can be set or follows from the points.
    // Without an editor both count as not settable.
    const bool iv = m_cam && m_cam->IsInitialVelocitySetable() == S_OK;
    const bool fv = m_cam && m_cam->IsFinalVelocitySetable() == S_OK;
    const bool d = setup::ValueAt(_GetRegistryInterface(), {mid::kCam, mid::kCamDirection}) == 1;
    const bool b = Number(mid::kTimeBase) == 1;
    const bool w = Number(mid::kCamTableWriteable, 1) != 0;
    const bool p = Plot("PlotPolar") != 0;
    const bool online = motion::IsOnline(*this);
    const bool ti = t == 4, mfx = t <= 2, mf0 = t == 0;
    const bool known = t <= 4;
    // Each boundary velocity has two forms in one place: a field to set it and a field with the
    // worked-out value. A type 3 table whose initial velocity can be set shows the first form, and
    // otherwise the second. Type 0 shows worked-out values for both ends.
    const bool initialEnabled = known && t != 0, finalEnabled = t == 4 || (t == 1 || t == 2 ? d : t == 3 ? fv : false);
    const bool initialShown = t == 4 || ((t >= 1 && t <= 3) && iv);
    const bool finalShown = t == 4 || (t == 3 && fv);
    const bool initialCalc = t == 0 || ((t >= 1 && t <= 3) && !iv);
    const bool finalCalc = t == 0 || t == 1 || t == 2 || (t == 3 && !fv);
    auto both = [this](std::initializer_list<UINT> ids, bool on) {
        EnableAll(ids, on);
        ShowAll(ids, on);
    };
    both({kEditor, kImport, kExport, kCheck}, !ti);
    both({kSplitter}, ti);
    both({44689, 40542}, mfx);
    // The upload button is visible for types 0 to 2, but it can be pressed only while online and
    // when the table is marked writeable.
    EnableControl(kUpload, !ti && mfx && online && w);
    ShowControl(kUpload, !ti && mfx);
    ShowControl(kCsvName, !ti);
    EnableControl(kInitialVelocity, initialEnabled);
    ShowControl(kInitialVelocity, initialShown);
    // Labels and units belong to both forms of the value, so they stay as long as either one is in
    // use.
    EnableAll({40560, 40559}, initialEnabled || initialCalc);
    ShowAll({40560, 40559}, initialShown || initialCalc);
    EnableControl(kFinalVelocity, finalEnabled);
    ShowControl(kFinalVelocity, finalShown);
    EnableAll({40555, 40554}, finalEnabled || finalCalc);
    ShowAll({40555, 40554}, finalShown || finalCalc);
    ShowControl(40571, initialCalc);
    ShowControl(40568, finalCalc);
    both({44694}, initialShown || finalCalc || initialCalc);
    both({44687, 44680, 40552, 40551, 44681, 40592, 40591, 44684, 40531, 40530, 44685, 40549, 40548, 44686, 40589,
          40588, 44699, 40565, 44814, 40576, 40575, 44815, 40579, 40578},
         ti);
    // The backward jump applies only with a direction setting of 1 and a time base of 1; otherwise
    // the fields stay visible but disabled.
    EnableAll({kBackward, kBackwardName}, d && b);
    // A polar plot leaves out these curves and the legend, but the polar option has no bearing on
    // a timed index, which keeps them.
    both({44704, 44705, 44715}, ti || !p);
    both({44706, 44707}, ti || (!mf0 && !p));
    both({44728, 44716, 44717}, !ti);
    ShowControl(44708, !ti);
    // The chart and its error text exclude each other; for other table types both are hidden.
    both({kChart}, ti && !m_chartError);
    ShowControl(kChartError, ti && m_chartError);
    if (ti && m_chartError)
        if (IViewkit* error = GetControl(kChartError)) error->SetValue(m_chartErrorText.c_str());
    EnableControl(40633, setup::ValueAt(_GetRegistryInterface(), {mid::kCam, mid::kDecelEnable}) != 0);
    EnableAll({kInitiate, kStop, kSuspend, kResume}, online);
    // The layout comes last, so that it runs with the visibility just decided.
    ArrangeTableTab();
}

int vmCamming::_UpdateControls() {
    UpdateControlStates();
    return 1;
}

int vmCamming::NodeChanged(UINT id, DWORD, UINT, std::string&) {
    if (id == kEditor) {
        // The editor wrote the table: its type word may be new to the configuration block.
        TablesChanged();
        if (m_pNode) m_pNode->SetModified();
        // The states are updated without a Refresh: the editor already shows what it wrote, and
        // loading the same table into it again is not needed.
        UpdateControlStates();
    }
    return 1;
}

// ---- the page's life ----

int vmCamming::DialogLoaded(UINT dialogId) {
    if (dialogId == m_uiDialog) {
        // The flag must be set first, since Rebind, Refresh and ChangeOnlineStatus do nothing
        // useful while it is 0. The tab's inner dialogs are loaded through here as well, and they
        // must not start this sequence.
        m_bDialogLoaded = 1;
        Rebind();
        Refresh();
        ChangeOnlineStatus(Online());
    }
    return 1;
}

// The table tab: its settings in a band of columns across the top, the
// editor (or the timed index's splitter) filling the rest. The settings keep
// their rows (a label, its value and units) as the template has them.
void vmCamming::ArrangeTableTab() {
    const int width = m_tableArea.right - m_tableArea.left, height = m_tableArea.bottom - m_tableArea.top;
    QWidget* editor = motion::ControlWidget(*this, kEditor);
    QWidget* splitter = motion::ControlWidget(*this, kSplitter);
    QWidget* tab = editor ? editor->parentWidget() : nullptr;
    // The area stays empty until SetSize has delivered it for the table tab. UpdateControlStates
    // may call this earlier, and then there is nothing to arrange yet.
    if (!tab || width <= 0 || height <= 0) return;
    // A velocity the editor works out shows where its set value would.
    motion::ShareRow(motion::ControlWidget(*this, 40571), motion::ControlWidget(*this, kInitialVelocity));
    motion::ShareRow(motion::ControlWidget(*this, 40568), motion::ControlWidget(*this, kFinalVelocity));
    const int band = motion::FlowRows(*this, tab, QRect(0, 0, width, height), 3, {editor, splitter});
    // The editor gets what the settings leave over, but at least 120: a height of 600 with a band
    // of 200 leaves 400, while a height of 250 would leave 50 and is raised to 120.
    const int rest = std::max(height - band, 120);
    editor->setGeometry(0, band, width, rest);
    if (splitter) splitter->setGeometry(0, band, width, rest);
    // The timed index's settings in their pane beside its chart.
    QWidget* distance = motion::ControlWidget(*this, 44680);
    // The index pane reports its size separately, so its settings wait until that area is known.
    // They flow in one column, against three on the table tab.
    if (distance && m_indexArea.right > m_indexArea.left)
        motion::FlowRows(*this, distance->parentWidget(),
                         QRect(0, 0, m_indexArea.right - m_indexArea.left, m_indexArea.bottom - m_indexArea.top), 1, {});
}

int vmCamming::SetSize(UINT dialogId, RECT& area) {
    // Sizes that arrive before the dialog is loaded, or that are empty, are refused with 0 and not
    // stored.
    if (area.right == area.left || area.bottom == area.top || !m_bDialogLoaded) return 0;
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (dialogId == m_uiDialog) return StretchControl(kTab, area);
    if (dialogId == kTableDialog) {
        m_tableArea = area;
        ArrangeTableTab();
    } else if (dialogId == kIndexPane) {
        m_indexArea = area;
        ArrangeTableTab();
    } else if (dialogId == kChartPane) {
        // 125 units of the pane's height are kept free of the chart; a pane 400 high gives a chart
        // of 275, and a low pane gives 0 rather than a negative height.
        if (IViewkit* chart = GetControl(kChart)) chart->SetSize(width, std::max(0, height - 125));
    }
    return 1;
}

// Only a status of exactly 1 counts as online. Before the dialog is loaded the call just makes
// sure that polling is off, and DialogLoaded repeats it with the current status.
int vmCamming::ChangeOnlineStatus(UINT online) {
    if (!m_bDialogLoaded) {
        m_polling = false;
        m_indicator.SetPollingEnable(FALSE);
        return 0;
    }
    m_polling = online == 1;
    m_indicator.SetPollingEnable(m_polling ? TRUE : FALSE);
    UpdateControlStates();
    if (auto* tab = QueryControl<ITab>(GetControl(kTab), IID_ITab)) {
        tab->ShowLogicalPage(2, m_polling ? TRUE : FALSE);
        tab->EnableLogicalPage(2, m_polling ? TRUE : FALSE);
        tab->Release();
    }
    return 1;
}

int vmCamming::_CleanUpNode() {
    // The settings are saved while the editor pointer is still valid. After that the borrowed
    // pointers are cleared, so later calls find no editor or chart instead of a destroyed one.
    if (m_cam) m_cam->SaveSettings();
    m_polling = false;
    m_indicator.SetPollingEnable(FALSE);
    m_indicator.SetpIndicator(nullptr);
    m_cam = nullptr;
    m_chart = nullptr;
    m_bDialogLoaded = 0;
    return 1;
}

// ---- attributes ----

int vmCamming::GetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    // Direction and deceleration enable belong to the cam object as a whole, so they go through
    // the base class and not through this table's address.
    if (id == kCamDirection || id == kDecelEnable) {
        value = _GetAttribute(id, attribute);
        return 1;
    }
    if (const RegistryIdType parameter = ParameterOf(id)) {
        RegistryIdType a[5] = {};
        const bool read = Address(parameter, a) && SUCCEEDED(reg->GetAttribute(a, attribute, value));
        // A time-based index runs forwards only: a negative boundary velocity is stored positive.
        if (read && (id == kInitialVelocity || id == kFinalVelocity) && attribute == ATTR_cvxValue &&
            TableType() == 4 && tqlv::ToDouble(value) < 0) {
            // The sign is corrected in the project as well, and the control gets the positive
            // number only when that write succeeded. A stored -250 is thus shown, and from then on
            // kept, as 250.
            TqlVariant positive(-tqlv::ToDouble(value));
            if (SUCCEEDED(reg->SetAttribute(a, ATTR_cvxValue, positive))) value = positive;
        }
        // Only the index time reports a failed read to its control; the other parameters count as
        // served even when nothing could be read.
        return id == kIndexTime ? (read ? 1 : 0) : 1;
    }
    if (id == kForwardName || id == kBackwardName) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(8L); break;
        case ATTR_HelpString:
            value = TqlVariant(id == kForwardName ? "Cam Table name corresponding to the forward jump"
                                                  : "Cam Table name corresponding to the backward jump");
            break;
        case ATTR_HelpId: value = TqlVariant(setup::ControlHelpId(id)); break;
        case ATTR_cvxValue:
            // The name is worked out on each read and stored nowhere, so its control must be bound
            // again whenever a jump number or a table name changes.
            value = TqlVariant(JumpText(Number(id == kForwardName ? mid::kForwardChain : mid::kBackwardChain)));
            break;
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    if (id == kTableList) {
        switch (attribute) {
        case ATTR_HelpString: value = TqlVariant("Select Cam Table"); break;
        // Instance plus 1, matching the entry values given to the list when it was filled.
        case ATTR_cvxValue: value = TqlVariant(static_cast<long>(m_camInstance) + 1); break;
        case ATTR_HelpId: {
            RegistryIdType a[5] = {};
            if (!Address(0, a) || FAILED(reg->GetAttribute(a, ATTR_HelpId, value))) value = TqlVariant(0L);
            break;
        }
        default: value = TqlVariant(0L); break;
        }
        return 1;
    }
    if (id == kCsvName) {
        RegistryIdType a[5] = {};
        if (attribute == ATTR_AtomicDataType) {
            value = TqlVariant(8L);
        } else if (attribute == ATTR_cvxValue) {
            TqlVariant text;
            // A name that cannot be read is shown as an empty text, and import and export then
            // open their dialog without a suggestion.
            value = TqlVariant(Address(mid::kCSVFileName, a) && SUCCEEDED(reg->GetAttribute(a, ATTR_cvxValue, text))
                                   ? plat::TrimRight(text.GetText(), plat::kPadding)
                                   : std::string());
        } else if (!Address(mid::kCSVFileName, a) || FAILED(reg->GetAttribute(a, attribute, value))) {
            value = TqlVariant(0L);
        }
        return 1;
    }
    if (const Button* b = ButtonOf(id)) {
        if (attribute == ATTR_cvxValue) value = TqlVariant(1L);
        else setup::ServeButton(id, attribute, b->tooltip, value);
        return 1;
    }
    if (const PlotOption* p = PlotOf(id)) {
        if (attribute == ATTR_cvxValue) value = TqlVariant(static_cast<long>(camini::Flag("Cam", p->key, p->initial)));
        else setup::ServeButton(id, attribute, p->tooltip, value);
        return 1;
    }
    if (id == kEditor) {
        switch (attribute) {
        case ATTR_AtomicDataType: value = TqlVariant(7L); break;
        case ATTR_HelpString: value = TqlVariant("Edit a Cam Table"); break;
        case ATTR_cvxValue: value = TqlVariant(1L); break;
        case ATTR_HelpId: value = TqlVariant(setup::ControlHelpId(kEditor)); break;
        default: return 0;
        }
        return 1;
    }
    return 0;
}

int vmCamming::SetAttribute(UINT id, AttributeIdEnum attribute, TqlVariant& value) {
    IRegistry* reg = _GetRegistryInterface();
    if (id == kCamDirection || id == kDecelEnable) {
        _SetAttribute(id, attribute, value);
        UpdateControlStates();
        return 1;
    }
    // The type leaves the general path early, because changing it discards points and needs the
    // user's consent first.
    if (id == kCamType) return ChangeType(value);
    if (const RegistryIdType parameter = ParameterOf(id)) {
        RegistryIdType a[5] = {};
        if (!Address(parameter, a)) return 0;
        if ((id == kInitialVelocity || id == kFinalVelocity) && attribute == ATTR_cvxValue && TableType() == 4 &&
            tqlv::ToDouble(value) < 0) {
            // The value is corrected before it is written, so the project receives the positive
            // number and the message merely tells the user about it.
            value = TqlVariant(-tqlv::ToDouble(value));
            plat::MessageBox("For Timed Index, all velocities must be positive.", {}, MB_OK);
        }
        if (FAILED(reg->SetAttribute(a, attribute, value))) {
            BindAgain(id);  // the control shows what the project still holds
            return 1;
        }
        if (m_pNode) m_pNode->SetModified();
        // A name or a jump number does not alter the curve, so these cases return without the
        // Refresh below. They bind just the controls whose text depends on them.
        switch (id) {
        case kName:
            BindAgain(kForwardName);
            BindAgain(kBackwardName);
            if (attribute == ATTR_cvxValue && m_camNode) {
                const std::string name = plat::TrimRight(value.GetText(), plat::kPadding);
                m_camNode->SetName(name);
                if (CUApp* uapp = GetpUApp()) uapp->UpdateNode(m_camNode);
                // The wiring trees keep their own copy of the name as text, so it is passed on to
                // them after the node itself is renamed.
                RenameWirePoints(name);
            }
            return 1;
        case kForward: BindAgain(kForwardName); return 1;
        case kBackward: BindAgain(kBackwardName); return 1;
        case kTimeBase:
            if (attribute == ATTR_cvxValue) {
                // A new time base changes units and decimals but not the stored points; the
                // settings are bound again and the Refresh below reloads the view.
                GiveUnits();
                Rebind();
            }
            break;
        default: break;
        }
        Refresh();
        return 1;
    }
    if (id == kTableList) {
        // Positive values choose an existing table, so 3 opens instance 2, and 0 asks for a new
        // one. A value that does not convert becomes -1 and only refreshes the page, as does
        // choosing the table already shown.
        const long chosen = CamAsLong(value, -1);
        if (chosen > 0) {
            if (UApp3Cams* cams = Cams())
                for (UAppCommonInstance* i : cams->Instances())
                    if (i->GetInstance() + 1 == chosen && i != m_camNode) {
                        if (CUApp* uapp = GetpUApp()) uapp->RequestNodePage(i);
                        return 1;
                    }
        } else if (chosen == 0) {
            bool added = false;
            if (motion::IsOnline(*this))
                plat::MessageBox("Can not create an Cam Table while online.", {}, MB_OK);
            else if (plat::MessageBox("Do you want to create a new Cam Table?", {}, MB_YESNO | MB_ICONQUESTION) == IDYES)
                added = Cams() && Cams()->AddNewCam() == 1;
            // When no table was made, the list is moved off the entry for a new table.
            if (!added)
                if (auto* data = QueryControl<IControlData>(GetControl(kTableList), IID_IControlData)) {
                    TqlVariant last(m_lastEntry);
                    data->SetValue(&last);
                    data->Release();
                }
            if (added) return 1;  // the new table's page is shown
        }
        Refresh();
        return 1;
    }
    if (const PlotOption* p = PlotOf(id)) {
        if (attribute == ATTR_cvxValue) camini::Put("Cam", p->key, CamAsLong(value) != 0 ? 1 : 0);
        Refresh();
        return 1;
    }
    switch (id) {
    case kImport: ImportCsv(); return 1;
    case kExport: ExportCsv(); return 1;
    case kCheck:
        if (m_cam) m_cam->CheckForErrors();
        return 1;
    case kInitiate: DeviceCommand(mid::kCam, mid::kCamInstance, mid::kInitiate, "The cam table's initiate"); return 1;
    // Stop, suspend and resume address the cam object as a whole, while initiate above names this
    // table.
    case kStop: DeviceCommand(mid::kCam, mid::kStop, 0, "The cam stop"); return 1;
    case kSuspend: DeviceCommand(mid::kCam, mid::kSuspend, 0, "The cam suspend"); return 1;
    case kResume: DeviceCommand(mid::kCam, mid::kResume, 0, "The cam resume"); return 1;
    case kUpload: Upload(); return 1;
    case kEditor: return 1;
    default: return 0;
    }
}

// Changes the type and starts the table afresh. Points are discarded only after the user agrees,
// and the type parameter is written before the bytes, so a refusal by the registry leaves the
// points untouched.
int vmCamming::ChangeType(TqlVariant& value) {
    RegistryIdType a[5] = {};
    IRegistry* reg = _GetRegistryInterface();
    if (!Address(mid::kCamType, a)) return 0;
    const long wanted = CamAsLong(value, -1);
    const long old = Number(mid::kCamType, -1);
    std::vector<uint8_t> blob;
    ReadBlob(blob);
    // The first two bytes are the type word, so a blob of two bytes or fewer has no points to lose
    // and no question is asked.
    const bool hasPoints = blob.size() > 2;
    if (wanted != old && hasPoints &&
        plat::MessageBox("Changing the table type discards the points of this Cam Table.\nDo you wish to continue?", {},
                         MB_YESNO | MB_ICONWARNING) != IDYES) {
        BindAgain(kCamType);  // the list shows the type the table keeps
        return 1;
    }
    if (FAILED(reg->SetAttribute(a, ATTR_cvxValue, value))) {
        BindAgain(kCamType);
        return 1;
    }
    if (m_pNode) m_pNode->SetModified();
    // A table without a complete type word is written even when the chosen type equals the old
    // one, which is how the user gives such a table its type. Choosing type 3 stores the bytes 0,
    // 3.
    if (wanted != old || blob.size() < 2) {
        // The table starts again from its type word alone.
        WriteBlob({0, static_cast<uint8_t>(wanted & 0xFF)});
        TablesChanged();
        // The blob now holds two bytes and is not empty, so FillEmptyTable leaves it alone and the
        // editor receives the new type without default points.
        LoadTableIntoEditor();
    }
    Refresh();
    return 1;
}

void vmCamming::RenameWirePoints(const std::string& name) {
    auto* wiring = dynamic_cast<ZentarWireing*>(GetpUApp() ? GetpUApp()->GetWiring() : nullptr);
    RegistryIdType a[5] = {};
    // Parameter 0 gives the address of the table itself, which is how its points are identified in
    // the wiring.
    if (!wiring || !Address(0, a)) return;
    for (WireNode* tree : {wiring->GetInputEvents(), wiring->GetOutputEvents()})
        for (WireNode* n = tree; n; n = n->Next())
            if (WireNode* point = n->FindByAddress(a, 1)) point->SetText(0, name);
}

// The address is used as given for commands to the whole object; when second is kCamInstance,
// Address replaces it with that of the current table. Nothing is sent while offline, and a failure
// is shown with the name passed in what.
void vmCamming::DeviceCommand(RegistryIdType object, RegistryIdType second, RegistryIdType third, const char* what) {
    if (!motion::IsOnline(*this)) return;
    RegistryIdType a[5] = {object, second, third, 0, 0};
    std::string error = "The device has no such command.";
    if ((second == mid::kCamInstance && !Address(third, a)) || !motion::WriteCommand(_GetRegistryInterface(), a, 1, &error))
        plat::MessageBox(motion::CommandNotDone(what, error), {}, MB_OK | MB_ICONEXCLAMATION);
}

void vmCamming::Upload() {
    RegistryIdType a[5] = {};
    if (!Address(mid::kCamTableArray, a)) return;
    // The button is disabled while the read waits, so a second upload cannot be started from it
    // meanwhile. UpdateControlStates at the end gives it back its proper state.
    EnableControl(kUpload, FALSE);
    TqlVariant value;
    std::string error;
    // The read waits for the drive with the window running, and so does the
    // box that tells of a failure: the table may be deleted or its document
    // closed meanwhile, and this page with it.
    const std::weak_ptr<const int> life = Life();
    const bool read = motion::ReadFromDevice(_GetRegistryInterface(), a, value, &error);
    // Once life has expired, this object is gone and no member may be touched; only local
    // variables are used up to the return. Even a successful read counts as failed then, as there
    // is no table left to show it.
    if (life.expired()) {
        if (read) error = "The table was deleted while the drive was read.";
        plat::MessageBox("The Cam Table was not uploaded.\n" + error, {}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (read) {
        if (m_pNode) m_pNode->SetModified();
        TablesChanged();
        LoadTableIntoEditor();
    } else {
        plat::MessageBox("The Cam Table was not uploaded.\n" + error, {}, MB_OK | MB_ICONEXCLAMATION);
        // The message box ran an event loop of its own, so the page's life has to be tested again
        // before the control states are updated.
        if (life.expired()) return;
    }
    UpdateControlStates();
}

void vmCamming::KeepFileName(const std::string& path) {
    RegistryIdType a[5] = {};
    if (!Address(mid::kCSVFileName, a)) return;
    // Kept padded with a blank to an even length. The parameter holds a
    // few dozen characters: a path it would cut keeps its file name, and a
    // file name it would cut leaves the table naming no file (a cut name
    // names another file, or none).
    IRegistry* reg = _GetRegistryInterface();
    TqlVariant limit;
    const long most = SUCCEEDED(reg->GetAttribute(a, ATTR_Max, limit)) ? tqlv::ToLong(limit) : 0;
    auto keep = [&](std::string text) {
        // The blank is added before the length is checked, because it counts too. With a limit of
        // 32, a text of 31 characters is padded to 32 and fits, while one of 33 becomes 34 and is
        // refused. A limit of 0 or less switches the check off.
        if (text.size() % 2) text += ' ';
        // The registry would cut a longer text to what the parameter holds.
        if (most > 0 && text.size() > static_cast<size_t>(most)) return false;
        TqlVariant v(text);
        return SUCCEEDED(reg->SetAttribute(a, ATTR_cvxValue, v));
    };
    // Tries the full path, then the part after the last slash, then an empty name. For a path
    // without a slash, find_last_of gives npos and adding 1 wraps to 0, so the second try uses the
    // whole text again.
    if (!keep(path) && !keep(path.substr(path.find_last_of('/') + 1))) keep("");
    if (m_pNode) m_pNode->SetModified();
}

void vmCamming::ImportCsv() {
    if (!m_cam) return;
    TqlVariant name;
    GetAttribute(kCsvName, ATTR_cvxValue, name);
    const std::string path = ChooseFile(false, name.GetText());
    if (path.empty()) return;
    // The name is kept before the file is loaded, so it remains as the suggestion for the next
    // dialog even when the editor rejects the file.
    KeepFileName(path);
    if (m_cam->LoadCsv(path) == S_OK) {
        // Only a successful load counts as a change to the table; the file may bring another type,
        // so the configuration block is rebuilt.
        TablesChanged();
        if (m_pNode) m_pNode->SetModified();
    }
    BindAgain(kCsvName);
    UpdateControlStates();
}

// Leaves the table and the configuration block alone. Still, the project is marked as modified,
// because KeepFileName stores the chosen name in it.
void vmCamming::ExportCsv() {
    if (!m_cam) return;
    TqlVariant name;
    GetAttribute(kCsvName, ATTR_cvxValue, name);
    const std::string path = ChooseFile(true, name.GetText());
    if (path.empty()) return;
    KeepFileName(path);
    // The editor asks before it replaces an existing file.
    m_cam->SaveCsv(path);
    BindAgain(kCsvName);
}
