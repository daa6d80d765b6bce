/*
 * Lets the user choose a Modbus address for one variable or a list, with the map supplying the
 * range and suggestion and deciding on OK. Both constructors end in Setup; from there the address
 * moves between edit and m_nAddress through DoDataExchange. Cancel does not reset the address, so
 * the caller must go by the dialog's result before using GetAddress.
 */
#include "projmodel/fieldbus/ModbusAddressDlg.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dataexchange.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"

#include <algorithm>
#include <cstdio>

ModbusAddressDlg::ModbusAddressDlg(ZentarModBus* map, int handle, IRegistry* registry, QWidget* parent)
    : QdCommonDlg(kTemplate, parent, "Kor3RZ"), m_pMap(map), m_pRegistry(registry), m_nHandle(handle) {
    Setup(map ? map->GetVariableSize(handle) : 0);
}

ModbusAddressDlg::ModbusAddressDlg(ZentarModBus* map, const std::vector<ZentarModBus::ModbusAddress>& list,
                                   IRegistry* registry, QWidget* parent)
    : QdCommonDlg(kTemplate, parent, "Kor3RZ"), m_pMap(map), m_pRegistry(registry) {
    // Summed in 64 bits and then capped: two counts of 0x80000000 would wrap to 0 in 32 bits, and
    // a total of 0 stands for a single variable.
    uint64_t total = 0;
    for (const auto& r : list) total += r.count;
    m_nHandle = list.empty() ? 0 : static_cast<int>(list.front().first);
    m_nTotal = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
    Setup(m_nTotal);
}

void ModbusAddressDlg::Setup(uint32_t size) {
    if (m_pMap) {
        m_pMap->GetAddressRange(m_nHandle, m_nLow, m_nHigh);
        // The range follows the first variable alone, while the suggestion also takes the list's
        // total.
        m_nAddress = m_pMap->SuggestAddress(m_nHandle, m_nTotal);
    }
    char text[160];
    // Bytes are shown as 16-bit registers, rounded up: 5 bytes give (5 + 1) / 2 = 3.
    std::snprintf(text, sizeof text, "Range: %u to %u\nAddress size = %u", m_nLow, m_nHigh, (size + 1) / 2);
    m_strInfo = text;
    HookButton(kSuggest, [this] {
        if (m_pMap) m_nAddress = m_pMap->SuggestAddress(m_nHandle, m_nTotal);
        UpdateData(FALSE);
    });
}

void ModbusAddressDlg::OnInitDialog() {
    QdCommonDlg::OnInitDialog();
    // The information has two lines: the controls below it move down by
    // what its second line needs.
    QDialog* w = Window();
    QWidget* info = w ? plat::FindControl(w, kInfo) : nullptr;
    if (!info) return;
    // With a line spacing of 16 and a height of 20, the text needs 34, so extra is 14. A control
    // already tall enough gives 0 or less and nothing moves.
    const int extra = info->fontMetrics().lineSpacing() * 2 + 2 - info->height();
    if (extra <= 0) return;
    // Only controls that start lower than the information move; one level with it stays.
    for (QObject* o : w->children())
        if (auto* child = qobject_cast<QWidget*>(o); child && child != info && child->y() > info->y())
            child->move(child->x(), child->y() + extra);
    info->resize(info->width(), info->height() + extra);
    w->resize(w->width(), w->height() + extra);
    w->setMinimumHeight(w->height());
}

void ModbusAddressDlg::DoDataExchange(CDataExchange* dx) {
    plat::DDX_Text(dx, kInfo, m_strInfo);
    int64_t address = m_nAddress;
    plat::DDX_Integer(dx, kAddress, address, 0, 0xFFFF);
    plat::DDV_Range(dx, address, m_nLow, m_nHigh);
    m_nAddress = static_cast<uint32_t>(address);
}

bool ModbusAddressDlg::Accepts(uint32_t address) const {
    // Any result other than 1 counts as a refusal, and so does a missing map.
    return m_pMap && m_pMap->CanAssign(m_nHandle, address, m_nTotal) == 1;
}

void ModbusAddressDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // UpdateData has just refreshed m_nAddress from the edit, so the map judges what the user
    // typed and not the earlier suggestion.
    if (Accepts(m_nAddress)) {
        EndDialog(IDOK);
        return;
    }
    plat::MessageBox("The address cannot be assigned.", "Modbus Address", MB_OK | MB_ICONWARNING);
    if (QDialog* w = Window())
        if (QWidget* edit = plat::FindControl(w, kAddress)) edit->setFocus();
}

LRESULT ModbusAddressDlg::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
