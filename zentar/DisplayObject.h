// One line of the floating watch window: a label and the value text of one
// registry variable, with the marks that tell the window what to redraw. A
// watch line is subscribed by the window's handle to the variable's device
// value, so the registry's polling thread posts the window a change message;
// a fixed line ("Axis Name", "Axis Address") is read once.
//
// Threads: GUI thread only; the registry is reached through its interfaces.
#pragma once
#include "corelib/RegistryEnums.h"
#include "corelib/TqlVariant.h"
#include "platform/winmsg.h"

#include <chrono>
#include <string>

class IDataPublisher;
class IKor3Variables;
class IPublisherHold;
class IRegistry;

class DisplayObject {
public:
    using Clock = std::chrono::steady_clock;
    // How long a changed value stays marked.
    static constexpr std::chrono::milliseconds kHighlight{4000};

    DisplayObject(std::string label, int handle, IKor3Variables* variables);
    // Unsubscribes the window and lets go of the publisher.
    ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // A watch line: publisher, address, the first value and the window's
    // subscription to the device value. Without a publisher the line shows
    // no value and gets no updates.
    void Attach(IRegistry* registry, HWND window);
    // A fixed line: its value read once; no text when that fails.
    void ReadOnce(IRegistry* registry);
    // A change notification: marks the line and reads the value text again.
    void TakeChange(Clock::time_point now);
    // Ends the mark of a change older than kHighlight; TRUE when it ended.
    bool Expire(Clock::time_point now);

    const std::string& Label() const { return m_label; }
    void SetLabel(std::string label) { m_label = std::move(label); }
    const std::string& Text() const { return m_text; }
    int Handle() const { return m_handle; }
    const RegistryIdType* Address() const { return m_address; }
    bool HasAddress() const { return m_hasAddress; }
    bool Highlighted() const { return m_highlight; }

    bool redraw = true;
    bool changed = false;

private:
    // The value text: the variable's text with units, the raw value when the
    // text is empty or not initialised, "Error" when it cannot be read.
    void ReadText();

    std::string m_label;
    int m_handle;
    IKor3Variables* m_variables;  // borrowed from the window
    IDataPublisher* m_publisher = nullptr;
    IPublisherHold* m_hold = nullptr;  // keeps the publisher past its node
    HWND m_window = nullptr;
    RegistryIdType m_address[5] = {};
    bool m_hasAddress = false;
    std::string m_text;
    TqlVariant m_raw;
    bool m_highlight = false;
    Clock::time_point m_changeTime{};
};
