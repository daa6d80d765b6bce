/*
 * Keeps a table of four connections and six lights in step with values the drive publishes. Invoke
 * or SetOnline(TRUE) subscribes to the entries of kConnectionTable and builds the rows once. A
 * change then arrives in OnAttributeChange with its table index, goes through m_post when it comes
 * from another thread, and Apply rewrites one cell or refreshes the lights. Lights are worked out
 * as Light values before they are shown, so their state is kept even when no control is attached.
 * SetOnline(FALSE) unsubscribes, waits, and turns the status lights grey.
 */
#include "projmodel/fieldbus/DnConnectionCalcObject.h"

#include "corelib/tqlEnumerators.h"
#include "projmodel/fieldbus/FieldbusPage.h"
#include "viewkit/ILed.h"
#include "viewkit/ITreeList.h"
#include "viewkit/IViewkit.h"

namespace dn_connection {

constexpr RegistryIdType kDevicenet = 0x502E, kConnectionObject = 0x502F, kRate = 0x218A, kState = 0x2170;
constexpr uint32_t kMask = 0x83;  // the module family and the Vyx-P drives

// The first field repeats the entry's position, because kRateIndex, kStateIndex and the change
// cookies address entries by it. Instance 1 gives 0xBC01 and fills entries 2 and 3, the rate and
// state of row 1, "Polled".
#define DN_CONNECTION(i, instance, parameter) \
    {i, 1, 1, 8, 32000, kMask, {kDevicenet, kConnectionObject, static_cast<RegistryIdType>(0xBC00 + (instance)), parameter, 0}}
const CalcPublisherItem kConnectionTable[] = {
    DN_CONNECTION(0, 3, kRate),
    DN_CONNECTION(1, 3, kState),
    DN_CONNECTION(2, 1, kRate),
    DN_CONNECTION(3, 1, kState),
    DN_CONNECTION(4, 2, kRate),
    DN_CONNECTION(5, 2, kState),
    DN_CONNECTION(6, 0, kRate),
    DN_CONNECTION(7, 0, kState),
    {8, 1, 1, 8, 32000, kMask, {kDevicenet, 0x5024, 0x2048, 0, 0}},  // MacID: subscribed, not shown
    {9, 1, 1, 8, 32000, kMask, {kDevicenet, 0x5024, 0x202C, 0, 0}},  // BaudRate: subscribed, not shown
    {10, 1, 1, 8, 32000, kMask, {kDevicenet, 0x5146, 0x218D, 0, 0}},  // NetworkStatus
    {11, 1, 1, 8, 32000, kMask, {kDevicenet, 0x5146, 0x218E, 0, 0}},  // ModuleStatus
    {-1, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
};
#undef DN_CONNECTION

// This is the row order, which differs from the table's order. kRateIndex and kStateIndex
// translate between the two, so they must change together with these names.
const char* const kNames[DnConnectionCalcObject::kRows] = {"Explicit", "Polled", "Strobed", "COS/Cyclic"};

}  // namespace dn_connection

using namespace dn_connection;

DnConnectionCalcObject::DnConnectionCalcObject()
    : m_post("DnConnectionCalcObject::Change", [this](WPARAM w) {
          // A change posted before going offline can still run afterwards; it is dropped here, as
          // nothing is subscribed any more.
          if (m_nAquired) Apply(static_cast<ULONG>(w));
      }) {
    m_strClassName = "DnConnectionCalcObject";
    // The view shows the drive's state: its rows are polled into the
    // device's own value, since two of them (the MAC id and the baud rate)
    // are settings the project keeps, whose own value a poll must never
    // replace.
    m_eTableAttribute = kValue;
}

DnConnectionCalcObject::~DnConnectionCalcObject() {
    // The order matters: no change may be delivered or posted once the lights and rows below are
    // freed.
    ReleaseAndWait();
    m_post.Close();
    for (ILed*& led : m_pConnectionLeds)
        if (led) led->Release();
    DeleteRows();
}

void DnConnectionCalcObject::ReleaseAndWait() {
    if (m_nAquired) _ReleasePublishers();
    // A notification the registry's thread is delivering finishes before
    // the publishers count as released: the poll cycle ends (at most 100 ms)
    // and a change being posted completes.
    for (int step = 0; step < 10 && m_pIRegistry && m_pIRegistry->HasPollFinished() != S_OK; ++step)
        m_pIRegistry->WaitForPollToFinish(10);
    m_post.Drain();
}

void DnConnectionCalcObject::DeleteRows() {
    // The list was loaded from these nodes, so it is emptied before they are deleted.
    if (m_pList) m_pList->RemoveAllData();
    if (m_pRows) m_pRows->DeleteMeAndMySiblings();
    m_pRows = nullptr;
    m_row = {};
    m_bRowsBuilt = false;
}

int DnConnectionCalcObject::Invoke() {
    if (_EnterInvoke()) return 0;
    // A nonzero m_nAquired means the table is already subscribed, so repeated calls do not
    // subscribe twice. Rows outlive an offline period and are built only the first time.
    if (!m_nAquired) {
        _AquirePublishers(kConnectionTable);
        if (!m_bRowsBuilt) BuildRows();
    }
    _ExitInvoke();
    return 1;
}

void DnConnectionCalcObject::BuildRows() {
    RegistryIdType state3[5] = {kDevicenet, kConnectionObject, 0xBC03, kState, 0};
    // The state names of instance 3 serve all four rows. Until its first change a row shows the
    // text of state 0 and a rate of "0".
    const tqlEnumerators states(m_pIRegistry, state3);
    TqlNode<>* previous = nullptr;
    for (int r = 0; r < kRows; ++r) {
        auto* row = new TqlNode<>;
        row->Add(TqlRes<std::string>(kNames[r]));
        row->Add(TqlRes<std::string>(states.GetString(0)));
        row->Add(TqlRes<std::string>("0"));
        for (int c = 3; c < 6; ++c) row->Add(TqlRes<std::string>(std::string()));
        // The rows are siblings in one chain. m_pRows is its head, through which DeleteRows frees
        // them all, while m_row gives access by number.
        if (previous) previous->InsertAfter(row);
        else m_pRows = row;
        previous = row;
        m_row[static_cast<size_t>(r)] = row;
    }
    m_bRowsBuilt = true;
}

std::string DnConnectionCalcObject::RowText(int row, int column) const {
    if (row < 0 || row >= kRows || !m_row[static_cast<size_t>(row)]) return {};
    return m_row[static_cast<size_t>(row)]->ElementAt(column).GetValue();
}

// Cookies are table indexes, 0 to 11. When Posted returns false the change is applied directly in
// this call.
HRESULT DnConnectionCalcObject::OnAttributeChange(AttributeIdEnum, ULONG cookie) {
    if (cookie > 11) return E_FAIL;
    return m_post.Posted(cookie) ? S_OK : Apply(cookie);
}

// Index 5 matches kStateIndex[2], so the Strobed row gets new state text in column 1; index 6
// matches kRateIndex[0] and sets column 2 of Explicit. Indexes 8 and 9 pass through without
// effect.
HRESULT DnConnectionCalcObject::Apply(ULONG index) {
    if (index > 11) return E_FAIL;
    if (index <= 7) {
        int row = -1, column = 0;
        for (int r = 0; r < kRows; ++r) {
            if (kRateIndex[r] == static_cast<int>(index)) row = r, column = 2;
            if (kStateIndex[r] == static_cast<int>(index)) row = r, column = 1;
        }
        // Subscribing comes before BuildRows, so a change may find its row not built yet.
        if (row < 0 || !m_row[static_cast<size_t>(row)]) return 0;
        std::string text;
        if (column == 1) {
            unsigned short value = 0;
            // A failed read leaves the text empty, so the cell is blanked rather than left showing
            // an old state.
            if (_Read(index, value, kValue)) {
                RegistryIdType state3[5] = {kDevicenet, kConnectionObject, 0xBC03, kState, 0};
                text = tqlEnumerators(m_pIRegistry, state3).GetString(value);
            }
        } else {
            _Read(index, text, kValue);  // "?" when the read fails
        }
        m_row[static_cast<size_t>(row)]->ElementAt(column).SetValue(text);
        if (column == 1) UpdateConnectionLights();
        if (m_pList) m_pList->UpdateNode(m_row[static_cast<size_t>(row)]);
        return 0;
    }
    if (index == kNetworkStatus || index == kModuleStatus) UpdateStatusLights();
    return 0;
}

// Offline counts as status 1, steady grey. A status outside 1 to 4 gives steady red.
DnConnectionCalcObject::Light DnConnectionCalcObject::NetworkLight(int status, bool online) {
    if (!online) status = 1;
    switch (status) {
    case 1: return {kGrey, kGrey, false, 0};
    case 2: return {kGreen, kGrey, true, 500};
    case 3: return {kGreen, kGrey, false, 0};
    case 4: return {kRed, kGrey, true, 500};
    default: return {kRed, kGrey, false, 0};
    }
}

// The codes differ from the network's: here 2 is steady green and 3 blinks, and an unlisted status
// gives steady green instead of red.
DnConnectionCalcObject::Light DnConnectionCalcObject::ModuleLight(int status, bool online) {
    if (!online) status = 1;
    switch (status) {
    case 1: return {kGrey, kGrey, false, 1000};
    case 2: return {kGreen, kGrey, false, 1000};
    case 3: return {kGreen, kGrey, true, 500};
    case 4: return {kRed, kGrey, true, 500};
    default: return {kGreen, kGrey, false, 1000};
    }
}

void DnConnectionCalcObject::Show(ILed* led, const Light& light) {
    if (!led) return;
    led->SetOnColor(light.on);
    led->SetOffColor(light.off);
    led->SetBlink(light.blink ? TRUE : FALSE, light.period);
    led->SetState(TRUE);
}

void DnConnectionCalcObject::UpdateStatusLights() {
    const bool online = m_nAquired != 0;
    int network = 1, module = 1;
    if (online) {
        _Read(kNetworkStatus, network, kValue);
        _Read(kModuleStatus, module, kValue);
    }
    m_module = ModuleLight(module, online);
    m_network = NetworkLight(network, online);
    Show(m_pModuleLed, m_module);
    Show(m_pNetworkLed, m_network);
}

void DnConnectionCalcObject::UpdateConnectionLights() {
    if (!m_nAquired) return;
    // Polled from index 3, strobed from 5, change of state or cyclic from 1, explicit from 7.
    const int source[4] = {3, 5, 1, 7};
    for (size_t i = 0; i < 4; ++i) {
        unsigned short value = 0;
        // Green needs a successful read as well as state 3; a failed read shows grey.
        const bool established = _Read(static_cast<unsigned>(source[i]), value, kValue) && value == 3;
        m_connection[i] = {established ? kGreen : kGrey, kGrey, false, 0};
        Show(m_pConnectionLeds[i], m_connection[i]);
    }
}

void DnConnectionCalcObject::SetListControl(ITreeList* list) {
    m_pList = list;
    // Rows that exist already are loaded at once; later changes reach the list through UpdateNode
    // in Apply.
    if (m_pList && m_pRows) m_pList->LoadTree(*m_pRows);
}

void DnConnectionCalcObject::SetNetworkLight(ILed* led) {
    m_pNetworkLed = led;
    UpdateStatusLights();
}

void DnConnectionCalcObject::SetModuleLight(ILed* led) {
    m_pModuleLed = led;
    UpdateStatusLights();
}

void DnConnectionCalcObject::SetConnectionLights(IViewkit* polled, IViewkit* strobed, IViewkit* cos,
                                                 IViewkit* explicitLight) {
    IViewkit* controls[4] = {polled, strobed, cos, explicitLight};
    for (size_t i = 0; i < 4; ++i) {
        // The object owns one reference per connection light and gives back the old one before
        // replacing it; the destructor releases the last set. The network and module lights are
        // kept as plain pointers, so they must stay valid while they are set here.
        if (m_pConnectionLeds[i]) m_pConnectionLeds[i]->Release();
        m_pConnectionLeds[i] = fieldbus::QueryControl<ILed>(controls[i], IID_ILed);
    }
    UpdateConnectionLights();
}

void DnConnectionCalcObject::SetOnline(BOOL online) {
    if (online) {
        if (!m_nAquired) {
            _AquirePublishers(kConnectionTable);
            if (!m_bRowsBuilt) BuildRows();
        }
    } else {
        // Unsubscribing comes first, so that UpdateStatusLights below finds nothing acquired and
        // shows grey.
        ReleaseAndWait();
    }
    UpdateStatusLights();
}
