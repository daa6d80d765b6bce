// The online indicator calculation objects: each subscribes to a few device
// items with polling while its page is shown online, and paints the page's
// lamps from their values (the slot's colour for 1, grey otherwise).
//
// OnAttributeChange runs on the thread that changed the value (the registry
// thread for polled values): it touches no window, but posts the repaint
// (or, for CalcOnlineError, the owner's notice) to the GUI thread.
#pragma once
#include "corelib/KorBaseCalculationObject.h"
#include "projmodel/diag/GuiPost.h"
#include "viewkit/ViewkitTypes.h"

#include <functional>
#include <vector>

class ILed;

namespace diag {
inline constexpr COLORREF kGreen = 0x00FF00;
inline constexpr COLORREF kRed = 0x0000FF;
inline constexpr COLORREF kGrey = 0xC0C0C0;
}  // namespace diag

// The common machinery: a publisher table, lamp slots with colours, the
// rows that drive a lamp (-1: none).
class CalcOnlineLamps : public KorBaseCalculationObject {
public:
    // The attribute a lamp polls and reads: the drive's own value.
    static constexpr AttributeIdEnum kLampValue = ATTR_korValue;
    ~CalcOnlineLamps() override;
    void SetPollingEnable(BOOL enable);
    int Invoke() override;
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override;
    void SetpIndicator(ILed* led) { SetSlot(0, led); }
    void SetpIndicator1(ILed* led) { SetSlot(1, led); }
    void SetpIndicator2(ILed* led) { SetSlot(2, led); }
    void SetpIndicator3(ILed* led) { SetSlot(3, led); }
    void SetpIndicator4(ILed* led) { SetSlot(4, led); }
    void SetpIndicator5(ILed* led) { SetSlot(5, led); }
    bool IsAcquired() const { return m_nAquired > 0 || m_acquired; }
    // Paints every lamp now (GUI thread).
    virtual void Repaint();

protected:
    CalcOnlineLamps(const CalcPublisherItem* table, std::vector<COLORREF> colours, const char* className);
    void SetSlot(size_t slot, ILed* led);
    void RepaintSlot(size_t slot);
    // Whether a change of publisher `cookie` is answered S_OK (any thread).
    virtual bool Drives(ULONG cookie) const;
    // What the change does, on the GUI thread.
    virtual void Changed(ULONG cookie);
    virtual bool AcquiresInInvoke() const { return true; }
    virtual bool Acquire();

    const CalcPublisherItem* m_table;
    std::vector<COLORREF> m_colours;  // per slot
    std::vector<ILed*> m_leds;
    bool m_acquired = false;
    diag::GuiPoster m_post;
};

class CalcOnlineCam : public CalcOnlineLamps {
public:
    CalcOnlineCam();
};
class CalcOnlineCyclicProgram : public CalcOnlineLamps {
public:
    CalcOnlineCyclicProgram();
protected:
    bool Drives(ULONG cookie) const override { return cookie <= 2; }
};
class CalcOnlineServoProgram : public CalcOnlineLamps {
public:
    CalcOnlineServoProgram();
protected:
    bool Drives(ULONG cookie) const override { return cookie <= 2; }
};
class CalcOnlineDualLoop : public CalcOnlineLamps {
public:
    CalcOnlineDualLoop();
};
class CalcOnlineXol4PID : public CalcOnlineLamps {
public:
    CalcOnlineXol4PID();
};
class CalcOnlineTorqueMode : public CalcOnlineLamps {
public:
    CalcOnlineTorqueMode();
};
// Polling only, no lamp.
class CalcOnlineVirtual : public CalcOnlineLamps {
public:
    CalcOnlineVirtual();
    void Repaint() override {}
protected:
    bool Drives(ULONG cookie) const override { return cookie == 0; }
    void Changed(ULONG) override {}
};
// Polling only, no lamp: the command of one index instance (its Initiate),
// which the drive clears when the index ends, so that the box that shows it
// follows the drive while the index page is online. The instance is the
// page's, set before the polling is enabled.
class CalcOnlineIndex : public CalcOnlineLamps {
public:
    CalcOnlineIndex();
    void Repaint() override {}
protected:
    CalcOnlineIndex(const CalcPublisherItem* table, const char* className);
    bool Drives(ULONG) const override { return false; }
    void Changed(ULONG) override {}
    bool AcquiresInInvoke() const override { return false; }
};
// The same for one home instance, polled while the home page is online.
class CalcOnlineHome : public CalcOnlineIndex {
public:
    CalcOnlineHome();
};
// Polling of the three slots' error status; changes reach the owner on the GUI thread.
class CalcOnlineError : public CalcOnlineLamps {
public:
    CalcOnlineError();
    void SetOwner(std::function<void()> owner) { m_owner = std::move(owner); }
    void Repaint() override {}
protected:
    bool Drives(ULONG) const override { return true; }
    void Changed(ULONG) override;
    bool AcquiresInInvoke() const override { return false; }
private:
    std::function<void()> m_owner;
};
// One lamp per digital I/O line from one bit word.
class CalcObjectDriveIO : public CalcOnlineLamps {
public:
    CalcObjectDriveIO();
    void SetIOKind(int kind) { m_nKind = kind; }
    int GetIOKind() const { return m_nKind; }
    void SetControl(int line, ILed* led);
    void Reset();
    void Repaint() override;
protected:
    bool Drives(ULONG cookie) const override { return cookie == 0; }
    void Changed(ULONG) override { Repaint(); }
    bool AcquiresInInvoke() const override { return false; }
    bool Acquire() override;
private:
    int m_nKind = 0;
    CalcPublisherItem m_row[2]{};
};
