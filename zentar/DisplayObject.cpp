/*
 * Holds the label and value text of one variable, with the marks its window polls. A watch line
 * calls Attach, which gets a publisher, reads a first value and subscribes the window; each
 * TakeChange then reads the text again and starts a highlight that Expire ends. A fixed line calls
 * ReadOnce instead and has no publisher, so its destructor has nothing to undo.
 */
#include "zentar/DisplayObject.h"

#include "corelib/IDataPublisher.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IPublisherHold.h"
#include "corelib/IRegistry.h"

namespace {

bool Uninitialised(const std::string& text) { return text.empty() || text.find("NOT INITIALIZED") != std::string::npos; }

}  // namespace

DisplayObject::DisplayObject(std::string label, int handle, IKor3Variables* variables)
    : m_label(std::move(label)), m_handle(handle), m_variables(variables) {}

DisplayObject::~DisplayObject() {
    if (!m_publisher) return;
    if (m_window) m_publisher->Unsubscribe(m_window, ATTR_korValue);
    m_publisher->Release();
    // Last: the publisher may outlive its node only while it is held.
    if (m_hold) m_hold->Let();
}

void DisplayObject::ReadText() {
    TqlVariant text;
    if (!m_variables || m_variables->GetVarHandleAttribute(m_handle, ATTR_cvxKorValueString, text) != S_OK) {
        m_text = "Error";
        return;
    }
    m_text = text.GetText();
    if (!Uninitialised(m_text)) return;
    // The value string is unusable, so the raw value is shown with a suffix; if that fails too,
    // the text stays as it was read.
    TqlVariant raw;
    if (m_variables->GetVarHandleAttribute(m_handle, ATTR_korValue, raw) == S_OK) m_text = raw.GetText() + " (Raw data)";
}

void DisplayObject::Attach(IRegistry* registry, HWND window) {
    if (!m_variables || m_variables->GetVarHandlePublisher(m_handle, &m_publisher) != S_OK || !m_publisher) {
        // Null tells the destructor that there is no subscription or reference to give back.
        m_publisher = nullptr;
        return;
    }
    // Held while the line lives: a window closed after its document (its
    // close was posted) still unsubscribes from a publisher whose node is gone.
    void* hold = nullptr;
    if (SUCCEEDED(m_publisher->QueryInterface(IID_IPublisherHold, &hold)) && hold) {
        m_hold = static_cast<IPublisherHold*>(hold);
        m_hold->Hold();
    }
    m_window = window;
    m_hasAddress = m_variables->GetVarHandleRegAddr(m_handle, m_address, 5) == S_OK;
    TqlVariant value;
    // If this read fails the text stays empty, but the line is still subscribed below and fills in
    // at the first change.
    if (m_hasAddress && registry &&
        registry->ReadDirect(m_address, value, static_cast<OnlineValueStorageEnum>(1), 1) == S_OK) {
        ReadText();
        changed = true;
    }
    // The handle travels as the cookie by which CWatch::TakeChange finds the line.
    m_publisher->Subscribe(window, ATTR_korValue, 1, static_cast<ULONG>(m_handle));
}

void DisplayObject::ReadOnce(IRegistry* registry) {
    if (!m_variables || m_variables->GetVarHandleRegAddr(m_handle, m_address, 5) != S_OK) return;
    m_hasAddress = true;
    TqlVariant raw, text;
    if (!registry || registry->ReadDirect(m_address, raw, static_cast<OnlineValueStorageEnum>(1), 0) != S_OK) return;
    if (m_variables->GetVarHandleAttribute(m_handle, ATTR_cvxKorValueString, text) != S_OK) return;
    std::string shown = text.GetText();
    if (Uninitialised(shown)) shown = raw.GetText() + " (Raw data)";
    // An unchanged text leaves the line unmarked.
    if (shown != m_text) {
        m_raw = raw;
        m_text = shown;
        changed = true;
    }
}

void DisplayObject::TakeChange(Clock::time_point now) {
    m_changeTime = now;
    m_highlight = true;
    ReadText();
    changed = true;
}

bool DisplayObject::Expire(Clock::time_point now) {
    // The limit is inclusive: 4000 ms after the change the mark still holds, at 4001 ms it ends.
    if (!m_highlight || now - m_changeTime <= kHighlight) return false;
    m_highlight = false;
    changed = true;
    return true;
}
