// A program publisher whose answers a test sets (line errors, lock and
// online state, tips, help ids, pick lists) and that records what the
// program editor asks of it. Its operations are virtual, so a publisher
// over a live program overrides only what it answers itself.
#pragma once
#include "viewkit/IProgPublisher.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pet {

// Answers the program editor's queries out of public fields and logs its requests in others: a
// test fills the fields, drives the editor, then reads the logs. Tips, help ids, error texts and
// pick lists are looked up by exact key, and a missing key gives E_FAIL. Some requests change
// later answers: Notify flips the lock and parser flags, SetDragTreeMode stores the mode, and
// SetLineError spreads an error to another line.
class FakeProgPublisher : public IProgPublisher {
public:
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // The counts are constant and Release deletes nothing, so whoever declares the object, as a
    // member or a local, decides how long it lives.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ParseProgram(int indent, int comment) override {
        ++parses;
        lastIndent = indent, lastComment = comment;
        // Runs inside the call, after the count and arguments are stored, so a hook that rewrites
        // lines through the subscriber is finished before the editor gets its S_OK.
        if (onParse) onParse();
        return S_OK;
    }
    HRESULT GetLineError(int line, BOOL* error) override {
        if (line > lastLine) {
            *error = 0;
            return E_PROG_NO_LINE;
        }
        *error = errors.count(line) ? 1 : 0;
        return S_OK;
    }
    HRESULT GetLineErrorText(int line, std::string& text) override {
        text.clear();
        auto it = errors.find(line);
        if (it == errors.end()) return E_FAIL;
        text = it->second;
        return S_OK;
    }
    HRESULT GetParseState(int* state) override {
        *state = 0;
        return S_OK;
    }
    HRESULT GetProgramName(std::string& name) override {
        name = "Program 1";
        return S_OK;
    }
    HRESULT SetLineError(int line, int from) override {
        copied.push_back({line, from});
        if (errors.count(from) && !errors.count(line)) errors[line] = errors[from];
        return S_OK;
    }
    HRESULT GetCompletionList(short*, int, std::vector<std::string>*, int*) override { return E_FAIL; }
    HRESULT Notify(UINT id, UINT code) override {
        notified.push_back({id, code});
        // Each such code flips the flag, so sending it twice restores the first state. stayLocked
        // freezes locked at whatever value it has, 0 as well as 1.
        if (id == 4001 && code == 19261 && !stayLocked) locked = !locked;
        if (id == 4001 && code == 19265) parserDisabled = !parserDisabled;
        return S_OK;
    }
    HRESULT GetWordTip(std::string word, std::string& text) override {
        text.clear();
        auto it = tips.find(word);
        if (it == tips.end()) return E_FAIL;
        text = it->second;
        return S_OK;
    }
    HRESULT GetHelpId(std::string word, int* id) override {
        *id = -1;
        auto it = helpIds.find(word);
        if (it == helpIds.end()) return E_FAIL;
        *id = it->second;
        return S_OK;
    }
    HRESULT GetPickList(std::string word, int*, int* kind, std::string& prompt, std::vector<std::string>* names,
                        int*) override {
        // Logged before the lookup, so askedWords also shows words that had no list. "Index" and
        // "Index." are different keys, and on a miss kind, prompt and names stay as the caller
        // left them.
        askedWords.push_back(word);
        auto it = picks.find(word);
        if (it == picks.end()) return E_FAIL;
        *kind = it->second.first;
        prompt = "Choose";
        *names = it->second.second;
        return S_OK;
    }
    HRESULT GetHandlePickList(int, int*, int*, std::string&, std::vector<std::string>*, int*) override { return E_FAIL; }
    HRESULT GetDragTreeMode(int* mode) override {
        *mode = dragTreeMode;
        return S_OK;
    }
    HRESULT SetDragTreeMode(int mode) override {
        modesSet.push_back(mode);
        dragTreeMode = mode;
        return S_OK;
    }
    HRESULT EditInstance(std::string word) override {
        edited.push_back(word);
        return S_OK;
    }
    HRESULT ProbeLine(int, int) override { return E_FAIL; }
    HRESULT GetWhereAmILine(int line, int* marks) override {
        *marks = line == whereAmI ? 1 : 0;
        return S_OK;
    }
    HRESULT IsOnline(BOOL* v) override {
        *v = online;
        return S_OK;
    }
    HRESULT IsPrgLocked(BOOL* v) override {
        *v = locked;
        return S_OK;
    }
    HRESULT GetToolBarEnableMask(int* m) override {
        *m = mask;
        return S_OK;
    }
    HRESULT IsParserDisabled(BOOL* v) override {
        *v = parserDisabled;
        return S_OK;
    }
    HRESULT SetModified() override {
        ++modified;
        return S_OK;
    }

    // A line counts as faulty because its key is present, even if its text is empty.
    std::map<int, std::string> errors;
    int lastLine = 1000;  // lines beyond answer E_PROG_NO_LINE
    std::map<std::string, std::string> tips;
    std::map<std::string, int> helpIds;
    // Each word maps to the kind of its list and the entries offered.
    std::map<std::string, std::pair<int, std::vector<std::string>>> picks;
    std::vector<std::string> askedWords, edited;
    std::vector<std::pair<int, int>> copied;
    std::vector<std::pair<UINT, UINT>> notified;
    std::vector<int> modesSet;
    std::function<void()> onParse;
    BOOL online = 0, locked = 0, parserDisabled = 0, stayLocked = 0;
    // The -1 in lastIndent and lastComment tells "not parsed yet" from a parse called with 0.
    int mask = 0, whereAmI = 0, dragTreeMode = 14, parses = 0, modified = 0, lastIndent = -1, lastComment = -1;
};

}  // namespace pet
