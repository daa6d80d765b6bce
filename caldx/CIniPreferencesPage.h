// A preferences page whose controls each show one key of the program's INI
// file: the page loads its keys every time its controls are filled and
// writes them when it hands its values back (on leaving it, on OK).
//
// Two write rules: a page that writes every key (check boxes as 0 or 1,
// numbers as decimal text, file names as text), and a page that writes a
// key only when its value differs from what the file holds now (read again
// with the page's default), so that keys the user left alone are never
// created.
#pragma once
#include "platform/gui/CPropertyPage.h"

#include <cstdint>
#include <string>
#include <vector>

class CIniPreferencesPage : public CPropertyPage {
public:
    enum class WriteRule { EveryKey, ChangedKeys };

    // One key and the control (or radio group) that shows it.
    struct Binding {
        enum class Kind {
            Check,          // a check box: ticked when the value is non-zero
            Int,            // a numeric edit, checked against min..max
            Text,           // a file-name edit
            Radio,          // a radio group: the value is choices[index]
            Kept,           // no control: read and written back unchanged
            OnlineDisplay,  // a check box ticked when the value is neither 0 nor 99
        };
        Kind kind = Kind::Check;
        int id = 0;  // the control; for a radio group, its first button
        std::string section, key;
        int32_t defaultValue = 0;
        std::string defaultText;
        int32_t min = INT32_MIN, max = INT32_MAX;
        bool int16 = false;  // range message of a 16-bit value
        std::vector<int> radioIds;
        std::vector<int32_t> choices;
        int fallbackIndex = 0;  // shown for a stored value that is no choice

        int32_t value = 0;  // the control's value
        std::string text;
    };

    CIniPreferencesPage(UINT templateId, UINT captionId, WriteRule rule);

    // The page's current values, by key (for tests and derived pages).
    Binding* Find(const std::string& key);
    const std::vector<Binding>& Bindings() const { return m_bindings; }

protected:
    void Add(Binding b) { m_bindings.push_back(std::move(b)); }
    static Binding Check(int id, std::string section, std::string key, int32_t def);
    static Binding Int(int id, std::string section, std::string key, int32_t def, int32_t min = INT32_MIN,
                       int32_t max = INT32_MAX);
    static Binding Text(int id, std::string section, std::string key, std::string def);
    static Binding Radio(std::vector<int> ids, std::vector<int32_t> choices, std::string section, std::string key,
                         int32_t def, int fallbackIndex);
    static Binding Kept(std::string section, std::string key, int32_t def);

    void DoDataExchange(CDataExchange* dx) override;
    // After the keys are read from the file (before the controls are filled).
    virtual void OnLoaded() {}
    // Controls of the page that show no key of their own; runs after the
    // keys were read (loading) or before they are written (saving).
    virtual void ExchangeMore(CDataExchange*) {}
    // After the keys were written.
    virtual void OnSaved() {}

    std::string IniFile() const;

private:
    void _Load();
    void _Save();

    WriteRule m_rule;
    std::vector<Binding> m_bindings;
};
