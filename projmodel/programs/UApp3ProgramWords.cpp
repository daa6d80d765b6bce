// What a program node tells its editor about the words of a program: the
// names that may follow a typed word or a variable (the value-entry dialog),
// the help text and help id of a variable (word tips and F1), and the page
// of the object instance a word names. Everything is asked of the variable
// dictionary and the user application's root node.
#include "projmodel/programs/UApp3ProgramBase.h"

#include "projmodel/CUApp.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/ZentarVariables.h"

namespace prg_words {

constexpr int kParameter = 4, kObject = 32, kSelectionValue = 64, kInstance = 256;
// Enumeration selections: visible objects; objects, instances, and
// parameters and commands (visible or not).
constexpr int kVisibleObjects = 0x1040000;
constexpr int kFunctionalNames = 0x3040000;
constexpr int kInstances = 0x3080000;
constexpr int kMembers = 0x3120000;
constexpr int kAnyAccess = 255;
// The start of an enumeration sits at this level; what lies below it is deeper.
constexpr int kStartLevel = 1;

const char* const kFunctionalPrompt = "Enter the functional name, return. Or Double click name.";

// Items whose key data names an instance in the value-entry dialog.
constexpr RegistryIdType kIndex = 20487, kHome = 20499, kJog = 20509, kEthernet = 20591;
constexpr RegistryIdType kEthernetEmail = 20839, kEthernetExplicit = 20840;
constexpr RegistryIdType kInitiate = 8202, kInitiateJogPlus = 52;

int Length(const std::string& word) { return static_cast<int>(word.size()); }

}  // namespace prg_words

ZentarVariables* UApp3ProgramBase::Dictionary() const {
    auto* kor3 = dynamic_cast<CUAppKor3*>(m_pUApp);
    return kor3 ? &kor3->GetVariables() : nullptr;
}

int UApp3ProgramBase::GetWordChoices(const std::string& word, int* mode, int* kind, std::string& prompt,
                                     std::vector<std::string>* names, int* found) {
    ZentarVariables* dictionary = Dictionary();
    if (!dictionary) return 0;
    if (!word.empty()) {
        const int handle = dictionary->GetVarHandle(word.c_str(), prg_words::Length(word));
        if (handle == -1) return 0;
        return GetWordChoicesForHandle(handle, mode, kind, prompt, names, found);
    }
    // No word yet: the functional objects a program may name.
    prompt = prg_words::kFunctionalPrompt;
    if (kind) *kind = prg_words::kObject;
    if (names) names->clear();
    if (found) *found = 0;
    const RegistryIdType root[5] = {0, 0, 0, 0, 0};
    int handle = 0, level = prg_words::kStartLevel, listed = 0;
    for (HRESULT r = dictionary->GetFirstVarHandle(handle, level, root, prg_words::kVisibleObjects, prg_words::kAnyAccess, -1); r == S_OK;
         r = dictionary->GetNextVarHandle(handle, level)) {
        int valid = 0;
        if (level != prg_words::kStartLevel + 1 || !dictionary->GetVarHandlecvxFunctionValidInVariable(handle, valid) || !valid)
            continue;
        std::string label;
        dictionary->GetTreeLabel(handle, label);
        if (names) names->push_back(label);
        ++listed;
    }
    if (!listed) return 0;
    if (mode) *mode = 1;
    if (found) *found = 1;
    return 1;
}

int UApp3ProgramBase::GetWordChoicesForHandle(int handle, int* mode, int* kind, std::string& prompt,
                                              std::vector<std::string>* names, int* found) {
    ZentarVariables* dictionary = Dictionary();
    if (!dictionary || ZentarVariables::InValidVarHandle(handle)) return 0;
    std::string label;
    dictionary->GetTreeLabel(handle, label);
    RegistryTypeEnum typeEnum{};
    dictionary->GetVarHandleNodeType(handle, typeEnum);
    const int type = static_cast<int>(typeEnum);
    if (kind) *kind = type;
    RegistryIdType address[5] = {};
    dictionary->GetVarHandleRegAddr(handle, address, 5);
    int scratchMode = 0;
    if (!mode) mode = &scratchMode;
    switch (type) {
    case prg_words::kParameter: {
        DtaTypeEnum data{};
        if (!dictionary->GetVarHandleDtaTypeEnum(handle, data)) return 0;
        if (data != 5 && data != 7 && data != 10) return 0;  // input event, Boolean, selection
        prompt = "Enter the desired name, return. Or Double click name.";
        if (kind) *kind = prg_words::kSelectionValue;
        std::vector<std::string> values;
        if (!dictionary->ReadEnumArray(handle, values)) return 0;
        if (names) *names = std::move(values);
        return 1;
    }
    case prg_words::kObject: {
        std::vector<std::string> scratch;
        std::vector<std::string>& list = names ? *names : scratch;
        *mode = 3;
        if (ListInstances(mode, prompt, &list, found, kind, address, prg_words::kFunctionalNames, prg_words::kAnyAccess) && !list.empty()) {
            prompt = prg_words::kFunctionalPrompt;
            return 1;
        }
        *mode = 3;
        if (!ListInstances(mode, prompt, &list, found, kind, address, prg_words::kInstances, prg_words::kAnyAccess)) return 0;
        if (!list.empty()) {
            prompt = "Enter " + label + " number or name, return. Or Double click name.";
            return 1;
        }
        break;  // an object without instances offers its members
    }
    case prg_words::kInstance:
        break;
    default:
        return 0;
    }
    *mode = 1;
    prompt = "Enter name, when only one entry available return. Or Double click name.";
    return ListInstances(mode, prompt, names, found, kind, address, prg_words::kMembers, prg_words::kAnyAccess);
}

int UApp3ProgramBase::ListInstances(int* mode, std::string&, std::vector<std::string>* list, int* found, int* kind,
                                    const RegistryIdType* address, int selection, int depth) {
    ZentarVariables* dictionary = Dictionary();
    if (!dictionary) return 0;
    std::vector<std::string> scratch;
    std::vector<std::string>& out = list ? *list : scratch;
    out.clear();
    int scratchMode = 0;
    if (!mode) mode = &scratchMode;
    // Key data was asked for: every named instance shows its key data.
    const bool keyData = *mode == 3;
    int handle = 0, level = prg_words::kStartLevel;
    HRESULT r = dictionary->GetFirstVarHandle(handle, level, address, selection, depth, -1);
    // The start itself is no choice: what lies below it is.
    if (r == S_OK && level <= prg_words::kStartLevel) r = dictionary->GetNextVarHandle(handle, level);
    if (r != S_OK || level <= prg_words::kStartLevel) return 1;
    if (found) *found = 1;
    for (; r == S_OK && level > prg_words::kStartLevel; r = dictionary->GetNextVarHandle(handle, level)) {
        std::string label;
        dictionary->GetTreeLabel(handle, label);
        if (label.empty()) label = "Internal Error";
        RegistryTypeEnum typeEnum{};
        dictionary->GetVarHandleNodeType(handle, typeEnum);
        const int type = static_cast<int>(typeEnum);
        if (kind) *kind = type;  // the caller sees the type of the last handle visited
        bool named = false;
        std::string name;
        if (type == prg_words::kInstance) {
            unsigned short id = 0, functional = 0;
            if (!dictionary->GetVarHandleRID(handle, id) ||
                !dictionary->UghGetVarHandleFunctionalInstanceType(handle, functional))
                return 0;
            if ((id | 0xFF) == functional) {
                named = true;
                if (!dictionary->GetInstanceName(handle, name)) name = label;
            }
        }
        if (named && (*mode == 2 || *mode == 3)) {
            const std::string key = keyData ? _GetInstanceKeyData(handle) : std::string();
            out.push_back(label + "\n" + (key.empty() ? name : key));
            *mode = 2;
        } else if (type == prg_words::kInstance && !named && (*mode == 2 || *mode == 3)) {
            // an instance of another kind has no place in a list of names
        } else {
            *mode = 1;
            out.push_back(named ? (name.empty() ? "-Blank name-" : name) : label);
        }
    }
    return 1;
}

std::string UApp3ProgramBase::_GetInstanceKeyData(int handle) {
    ZentarVariables* dictionary = Dictionary();
    RegistryIdType address[6] = {};
    if (!dictionary || !dictionary->GetVarHandleRegAddr(handle, address, 5)) return {};
    // The item after the instance (or, for the Ethernet messages, after the
    // sub-object's instance) is the command whose key data names it.
    int at = 2;
    RegistryIdType item = 0;
    switch (address[0]) {
    case prg_words::kIndex:
    case prg_words::kHome: item = prg_words::kInitiate; break;
    case prg_words::kJog: item = prg_words::kInitiateJogPlus; break;
    case prg_words::kEthernet:
        if (address[1] != prg_words::kEthernetEmail && address[1] != prg_words::kEthernetExplicit) return {};
        item = prg_words::kInitiate;
        at = 3;
        break;
    default: return {};
    }
    address[at] = item;
    for (int i = at + 1; i < 5; ++i) address[i] = 0;
    const int command = dictionary->GetVarHandle(address);
    std::string text;
    if (command == -1 || !dictionary->GetVarHandleKeyData(command, text)) return {};
    return text;
}

int UApp3ProgramBase::GetVariableHelpString(const std::string& word, std::string& text) {
    ZentarVariables* dictionary = Dictionary();
    if (word.empty() || !dictionary) return 0;
    const int handle = dictionary->GetVarHandleAtomic(word.c_str(), prg_words::Length(word));
    if (handle == -1) return 0;
    return dictionary->GetVarHandleHelpString(handle, text, 1);
}

int UApp3ProgramBase::GetVariableHelpId(const std::string& word, int& id) {
    id = -1;
    ZentarVariables* dictionary = Dictionary();
    if (word.empty() || !dictionary) return 0;
    const int handle = dictionary->GetVarHandleAtomic(word.c_str(), prg_words::Length(word));
    if (handle == -1) return 0;
    const int help = dictionary->GetVarHandleHelpId(handle);
    if (help == 0) return 0;
    id = help;
    return 1;
}

int UApp3ProgramBase::EditInstance(const std::string& word) {
    ZentarVariables* dictionary = Dictionary();
    UAppNodeBase* root = m_pUApp ? m_pUApp->GetUappRoot() : nullptr;
    if (word.empty() || !dictionary || !root) return 0;
    const int handle = dictionary->GetVarHandleAtomic(word.c_str(), prg_words::Length(word));
    RegistryIdType address[6] = {};
    if (handle == -1 || !dictionary->GetVarHandleRegAddr(handle, address, 5)) return 0;
    return root->PostEditInstance(address);
}
