/*
 * Edits a wire type through check boxes: what the destination does when the source goes high and
 * when it goes low. The boxes and m_nWireType are kept equal in both directions, by
 * _SetChecksFromWireType and _UpdateFromChecks, and each click ends in the latter. The type and
 * names are held in members and reach the controls once the message posted by OnInitDialog
 * arrives.
 */
#include "projmodel/wiring/CDlgWireProperties.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"

#include <QAbstractButton>
#include <QDialog>


namespace {
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    std::string out(format);
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, a);
    // Searches behind the inserted text, so a "%s" within the first name is not taken for the
    // second place: names "A%s" and "B" in "[%s] to [%s]" give "[A%s] to [B]".
    const auto next = out.find("%s", at == std::string::npos ? 0 : at + a.size());
    if (next != std::string::npos) out.replace(next, 2, b);
    return out;
}
}  // namespace

CDlgWireProperties::CDlgWireProperties(QWidget* parent, IRegistry* registry)
    : QdCommonDlg(IDD, parent, "Kor3RZ"), m_pRegistry(registry) {
    // Qt emits clicked for the user's clicks but not for setChecked, so SetCheck can change boxes
    // without calling OnClick again.
    for (int id : {IDC_RISE_HIGH, IDC_RISE_LOW, IDC_FALL_HIGH, IDC_FALL_LOW, IDC_ACTIVE_ON, IDC_ACTIVE_OFF})
        if (QAbstractButton* b = Check(id)) QObject::connect(b, &QAbstractButton::clicked, Window(), [this, id] { OnClick(id); });
}

QAbstractButton* CDlgWireProperties::Check(int id) const {
    return Window() ? qobject_cast<QAbstractButton*>(plat::FindControl(Window(), id)) : nullptr;
}

bool CDlgWireProperties::IsChecked(int id) const {
    QAbstractButton* b = Check(id);
    return b && b->isChecked();
}

void CDlgWireProperties::SetCheck(int id, bool checked) {
    if (QAbstractButton* b = Check(id)) b->setChecked(checked);
}

// Bit 0x8 says that the rising edge acts and 0x2 that it turns the destination high; 0x4 and 0x1
// say the same for the falling edge. Type 0xE thus checks rise high and fall low, and 0xD rise low
// and fall high.
void CDlgWireProperties::_SetChecksFromWireType() {
    if (!Window()) return;
    const uint16_t t = m_nWireType;
    SetCheck(IDC_RISE_LOW, (t & 0x8) && !(t & 0x2));
    SetCheck(IDC_RISE_HIGH, (t & 0x8) && (t & 0x2));
    SetCheck(IDC_FALL_LOW, (t & 0x4) && !(t & 0x1));
    SetCheck(IDC_FALL_HIGH, (t & 0x4) && (t & 0x1));
    _UpdateFromChecks();
}

// Derives the preset boxes, the preset mode and the wire type from the four edge boxes. Mode 0 is
// rise high with fall low, 1 the reverse, and 2 any other combination.
void CDlgWireProperties::_UpdateFromChecks() {
    m_nPresetMode = 2;
    const bool on = IsChecked(IDC_RISE_HIGH) && IsChecked(IDC_FALL_LOW);
    SetCheck(IDC_ACTIVE_ON, on);
    if (on) m_nPresetMode = 0;
    const bool off = IsChecked(IDC_FALL_HIGH) && IsChecked(IDC_RISE_LOW);
    SetCheck(IDC_ACTIVE_OFF, off);
    if (off) m_nPresetMode = 1;
    uint16_t t = m_nWireType;
    if (IsChecked(IDC_RISE_HIGH) || IsChecked(IDC_RISE_LOW)) {
        t |= 0x8;
        t = IsChecked(IDC_RISE_HIGH) ? (t | 0x2) : (t & ~0x2);
    } else {
        // Clears only the acting bit and keeps the level bit: 0xE without a rise action becomes
        // 0x6, which reads back as no rise box checked.
        t &= ~0x8;
    }
    if (IsChecked(IDC_FALL_HIGH) || IsChecked(IDC_FALL_LOW)) {
        t |= 0x4;
        t = IsChecked(IDC_FALL_HIGH) ? (t | 0x1) : (t & ~0x1);
    } else {
        t &= ~0x4;
    }
    m_nWireType = static_cast<uint16_t>(t);
}

// Sets all four edge boxes, so nothing of the former choice remains. The preset box itself is set
// by _UpdateFromChecks, so clicking one that is already checked leaves it checked.
void CDlgWireProperties::ApplyPreset(bool on) {
    SetCheck(IDC_RISE_HIGH, on);
    SetCheck(IDC_FALL_LOW, on);
    SetCheck(IDC_RISE_LOW, !on);
    SetCheck(IDC_FALL_HIGH, !on);
    _UpdateFromChecks();
}

void CDlgWireProperties::OnClick(int id) {
    // Each edge has at most one action.
    switch (id) {
    // Only checking a box clears its partner. Unchecking it leaves both clear, and the edge then
    // has no action.
    case IDC_RISE_HIGH: if (IsChecked(id)) SetCheck(IDC_RISE_LOW, false); break;
    case IDC_RISE_LOW: if (IsChecked(id)) SetCheck(IDC_RISE_HIGH, false); break;
    case IDC_FALL_HIGH: if (IsChecked(id)) SetCheck(IDC_FALL_LOW, false); break;
    case IDC_FALL_LOW: if (IsChecked(id)) SetCheck(IDC_FALL_HIGH, false); break;
    case IDC_ACTIVE_ON: ApplyPreset(true); return;
    case IDC_ACTIVE_OFF: ApplyPreset(false); return;
    default: return;
    }
    _UpdateFromChecks();
}

void CDlgWireProperties::SetWireNames(const std::string& source, const std::string& destination) {
    m_strSource = source;
    m_strDestination = destination;
    // Without a window the names are just kept; WindowProc passes them in again when it fills the
    // dialog.
    if (!Window()) return;
    Window()->setWindowTitle(plat::ToQString(Format("[%s] to [%s]", source, destination)));
    const struct {
        int id;
        const char* format;
        const std::string& name;
    } texts[] = {{IDC_WHEN_HIGH, "When [%s] Goes High", source},
                 {IDC_TURN_RISE, "Turn [%s]", destination},
                 {IDC_WHEN_LOW, "When [%s] Goes Low", source},
                 {IDC_TURN_FALL, "Turn [%s]", destination}};
    for (const auto& t : texts)
        if (QWidget* w = plat::FindControl(Window(), t.id)) plat::SetControlText(w, Format(t.format, t.name));
}

void CDlgWireProperties::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    ::PostMessage(GetSafeHwnd(), kAfterShown, 0, 0);
}

LRESULT CDlgWireProperties::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handles the message that OnInitDialog posted, which is fetched only after OnInitDialog has
    // returned; other messages go to the base class.
    if (msg != kAfterShown) return QdCommonDlg::WindowProc(msg, wParam, lParam);
    _SetChecksFromWireType();
    if (m_nPresetMode == 0) ApplyPreset(true);
    else if (m_nPresetMode == 1) ApplyPreset(false);
    else _UpdateFromChecks();
    SetWireNames(m_strSource, m_strDestination);
    return 0;
}

LRESULT CDlgWireProperties::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
