// The live view of a DeviceNet module's four connections while it is
// online: one table row per connection (name, state text, packet rate), a
// light per connection (green while its state is 3, "established"), and the
// network and module status lights. The DeviceNet page owns one and hands it
// its table and lights.
//
// Threads: the changes of the subscribed parameters arrive on the
// registry's thread. Rows, texts and lights belong to the GUI thread: a
// change from another thread is posted to a window of the GUI thread and
// applied there, so nothing the controls draw is changed while they draw.
// Going offline and destruction first unsubscribe and then wait for a post
// that is running on another thread, so no change outlives its object.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "corelib/TqlNode.h"
#include "platform/winmsg.h"
#include "projmodel/fieldbus/GuiPost.h"
#include "viewkit/ViewkitTypes.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

class ILed;
class ITreeList;
class IViewkit;

class DnConnectionCalcObject : public KorBaseCalculationObject {
public:
    static constexpr COLORREF kGrey = 0xC0C0C0, kGreen = 0x00FF00, kRed = 0x0000FF;
    static constexpr int kRows = 4;
    // The publisher of each row's packet rate and state (table indexes).
    static constexpr int kRateIndex[kRows] = {6, 2, 4, 0};
    static constexpr int kStateIndex[kRows] = {7, 3, 5, 1};
    static constexpr int kNetworkStatus = 10, kModuleStatus = 11;
    // The value the rows are polled into and read from: the drive's own.
    static constexpr AttributeIdEnum kValue = ATTR_korValue;

    struct Light {
        COLORREF on = kGrey, off = kGrey;
        bool blink = false;
        UINT period = 0;
    };

    DnConnectionCalcObject();
    ~DnConnectionCalcObject() override;

    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void SetListControl(ITreeList* list);
    void SetNetworkLight(ILed* led);
    void SetModuleLight(ILed* led);
    // Polled, strobed, change of state or cyclic, explicit.
    void SetConnectionLights(IViewkit* polled, IViewkit* strobed, IViewkit* cos, IViewkit* explicitLight);
    void SetOnline(BOOL online);
    BOOL IsOnline() const { return m_nAquired ? TRUE : FALSE; }

    // What the rows and lights show (GUI thread).
    std::string RowText(int row, int column) const;
    TqlNode<>* Rows() const { return m_pRows; }
    static Light NetworkLight(int status, bool online);
    static Light ModuleLight(int status, bool online);
    Light ShownNetworkLight() const { return m_network; }
    Light ShownModuleLight() const { return m_module; }
    Light ShownConnectionLight(int which) const { return m_connection[static_cast<size_t>(which)]; }

private:
    void BuildRows();
    void DeleteRows();
    HRESULT Apply(ULONG index);  // GUI thread
    void UpdateStatusLights();
    void UpdateConnectionLights();
    static void Show(ILed* led, const Light& light);
    void ReleaseAndWait();

    TqlNode<>* m_pRows = nullptr;
    std::array<TqlNode<>*, kRows> m_row{};
    ITreeList* m_pList = nullptr;
    ILed* m_pNetworkLed = nullptr;
    ILed* m_pModuleLed = nullptr;
    std::array<ILed*, 4> m_pConnectionLeds{};  // polled, strobed, cos/cyclic, explicit
    Light m_network, m_module;
    std::array<Light, 4> m_connection{};
    bool m_bRowsBuilt = false;
    GuiPost m_post;
};
