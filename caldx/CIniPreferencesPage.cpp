/*
 * Moves values between INI keys and a page's controls through a list of bindings. When the
 * controls are to be filled, the keys are read into the bindings first and the controls are set
 * from them. When the values are taken back, the controls are read into the bindings and the keys
 * are then written. Derived pages make bindings with the static helpers and can step in after
 * loading, during the exchange and after saving.
 */
#include "caldx/CIniPreferencesPage.h"

#include "platform/profile.h"
#include "trace/DataExchange.h"
#include "trace/Utils.h"

#include <algorithm>

namespace {

constexpr const char* kModule = "Caldx";
constexpr DWORD kMaxFileName = 300;  // 299 characters and the end

int32_t ReadInt(const std::string& section, const std::string& key, int32_t def, const std::string& file) {
    return GetPrivateProfileLong(section.c_str(), key.c_str(), def, file.c_str());
}

}  // namespace

CIniPreferencesPage::CIniPreferencesPage(UINT templateId, UINT captionId, WriteRule rule)
    : CPropertyPage(templateId, kModule, captionId), m_rule(rule) {}

// The result points into m_bindings, so a later Add can invalidate it. Sections are not compared:
// if two bindings share a key, the one added first is found.
CIniPreferencesPage::Binding* CIniPreferencesPage::Find(const std::string& key) {
    auto it = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const Binding& b) { return b.key == key; });
    return it == m_bindings.end() ? nullptr : &*it;
}

CIniPreferencesPage::Binding CIniPreferencesPage::Check(int id, std::string section, std::string key, int32_t def) {
    Binding b;
    b.kind = Binding::Kind::Check;
    b.id = id;
    b.section = std::move(section);
    b.key = std::move(key);
    b.defaultValue = def;
    return b;
}

CIniPreferencesPage::Binding CIniPreferencesPage::Int(int id, std::string section, std::string key, int32_t def,
                                                      int32_t min, int32_t max) {
    Binding b = Check(id, std::move(section), std::move(key), def);
    b.kind = Binding::Kind::Int;
    b.min = min;
    b.max = max;
    return b;
}

CIniPreferencesPage::Binding CIniPreferencesPage::Text(int id, std::string section, std::string key, std::string def) {
    Binding b = Check(id, std::move(section), std::move(key), 0);
    b.kind = Binding::Kind::Text;
    b.defaultText = std::move(def);
    return b;
}

CIniPreferencesPage::Binding CIniPreferencesPage::Radio(std::vector<int> ids, std::vector<int32_t> choices,
                                                        std::string section, std::string key, int32_t def,
                                                        int fallbackIndex) {
    // An empty id list gives control 0 instead of calling front() on it. choices needs at least
    // one entry, because DoDataExchange indexes it.
    Binding b = Check(ids.empty() ? 0 : ids.front(), std::move(section), std::move(key), def);
    b.kind = Binding::Kind::Radio;
    b.radioIds = std::move(ids);
    b.choices = std::move(choices);
    b.fallbackIndex = fallbackIndex;
    return b;
}

CIniPreferencesPage::Binding CIniPreferencesPage::Kept(std::string section, std::string key, int32_t def) {
    Binding b = Check(0, std::move(section), std::move(key), def);
    b.kind = Binding::Kind::Kept;
    return b;
}

std::string CIniPreferencesPage::IniFile() const {
    std::string ini;
    GetINIFileName(ini);
    return ini;
}

void CIniPreferencesPage::_Load() {
    const std::string ini = IniFile();
    for (Binding& b : m_bindings) {
        if (b.kind == Binding::Kind::Text) {
            GetPrivateProfileCString(b.section.c_str(), b.key.c_str(), b.defaultText.c_str(), b.text, ini.c_str());
            // Cuts a longer text to 299 characters, the same limit DoDataExchange applies to the
            // edit.
            if (b.text.size() >= kMaxFileName) b.text.resize(kMaxFileName - 1);
        } else {
            b.value = ReadInt(b.section, b.key, b.defaultValue, ini);
        }
    }
    OnLoaded();
}

void CIniPreferencesPage::_Save() {
    const std::string ini = IniFile();
    for (const Binding& b : m_bindings) {
        const char* s = b.section.c_str();
        const char* k = b.key.c_str();
        // Text is written under both rules; the comparison below covers numbers only.
        if (b.kind == Binding::Kind::Text) {
            WritePrivateProfileString(s, k, b.text.c_str(), ini.c_str());
            continue;
        }
        // A missing key reads as its default: with default 5 and value 5 nothing is written, and
        // the key is not created.
        if (m_rule == WriteRule::ChangedKeys) {
            const int32_t stored = ReadInt(b.section, b.key, b.defaultValue, ini);
            bool same = b.value == stored;
            // Compares ticks, not numbers: a stored 7 and a ticked box, whose value is 1, count as
            // the same, so the 7 stays in the file.
            if (b.kind == Binding::Kind::Check) same = (b.value != 0) == (stored != 0);
            // A stored 99 counts as unticked, so a box left off keeps the 99 instead of having it
            // replaced by 0.
            if (b.kind == Binding::Kind::OnlineDisplay) same = (b.value != 0) == (stored != 0 && stored != 99);
            if (same) continue;
        }
        WritePrivateProfileInt(s, k, b.value, ini.c_str());
    }
    OnSaved();
}

void CIniPreferencesPage::DoDataExchange(CDataExchange* dx) {
    // Loading has to come before the loop, which fills the controls from the bindings.
    if (!dx->m_bSaveAndValidate) _Load();
    for (Binding& b : m_bindings) {
        switch (b.kind) {
        case Binding::Kind::Check:
        case Binding::Kind::OnlineDisplay: {
            BOOL on = b.kind == Binding::Kind::Check ? b.value != 0 : b.value != 0 && b.value != 99;
            plat::DDX_Check(dx, b.id, on);
            if (dx->m_bSaveAndValidate) b.value = on ? 1 : 0;
            break;
        }
        case Binding::Kind::Int: {
            int64_t v = b.value;
            // The number is first held to the limits of its type, and on saving also to the
            // binding's own min..max.
            if (b.int16) plat::DDX_Integer(dx, b.id, v, -32768, 32767);
            else plat::DDX_Integer(dx, b.id, v, INT32_MIN, INT32_MAX);
            if (dx->m_bSaveAndValidate) {
                if (b.int16) DDV_MinMaxInt16(dx, static_cast<short>(v), static_cast<short>(b.min), static_cast<short>(b.max));
                else plat::DDV_Range(dx, v, b.min, b.max);
                b.value = static_cast<int32_t>(v);
            }
            break;
        }
        case Binding::Kind::Text:
            plat::DDX_Text(dx, b.id, b.text);
            if (b.text.size() >= kMaxFileName) b.text.resize(kMaxFileName - 1);
            break;
        case Binding::Kind::Radio: {
            auto it = std::find(b.choices.begin(), b.choices.end(), b.value);
            int index = it == b.choices.end() ? b.fallbackIndex : static_cast<int>(it - b.choices.begin());
            plat::DDX_Radio(dx, b.radioIds.data(), b.radioIds.size(), index);
            // This also runs while loading, so a stored value that is no choice is replaced in the
            // binding: with choices 1, 2, 4 and fallbackIndex 0, a stored 3 becomes 1. The clamp
            // keeps the index inside the list, so -1 takes the first choice.
            b.value = b.choices[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(b.choices.size()) - 1))];
            break;
        }
        case Binding::Kind::Kept: break;
        }
    }
    // Runs before _Save, so values a derived page puts into its bindings here still reach the
    // file.
    ExchangeMore(dx);
    if (dx->m_bSaveAndValidate) _Save();
}
