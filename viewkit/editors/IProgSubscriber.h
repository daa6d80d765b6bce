// The program editor control's side of the link between a program node and
// its editor: the node pulls the text line by line, rewrites lines when it
// indents or comments them, and moves the caret. Slot order is part of the
// contract. Not reference counted (AddRef and Release answer 1); every
// operation answers E_FAIL once the control is detached.
#pragma once
#include "viewkit/IProgPublisher.h"

#include <cstddef>
#include <string>
#include <vector>

// The largest program text a program node stores (its registry text value):
// the editor opens no longer text file.
inline constexpr size_t kProgramTextMaxBytes = 65535;

inline constexpr GUID IID_IProgSubscriber = {0x907BAC0E, 0x9F95, 0x4752, {0x91, 0xFA, 0xD5, 0xB0, 0x51, 0x64, 0xA8, 0xCA}};

class IProgSubscriber : public IUnknown {
public:
    virtual HRESULT SetPublisher(IProgPublisher* publisher) = 0;
    // Replaces the whole text; with refresh the program is checked again.
    virtual HRESULT SetText(const std::string& text, BOOL refresh) = 0;
    virtual HRESULT GetText(std::string& text) = 0;
    // Pastes the clipboard once the caller has returned.
    virtual HRESULT Paste() = 0;
    // Lines come with their line breaks; E_FAIL (and an empty line) past the end.
    virtual HRESULT GetFirstLine(std::string& line) = 0;
    virtual HRESULT GetNextLine(std::string& line) = 0;
    // Replaces the line GetFirstLine / GetNextLine last gave (pass its line break back).
    virtual HRESULT SetTextIntoLine(std::string& line) = 0;
    virtual HRESULT GetRowCol(int* line, int* column) = 0;  // line from 1
    virtual HRESULT SetRowCol(int line, int column) = 0;    // line 0: only repaint
    virtual HRESULT DoEditCommand(UINT id) = 0;
    virtual HRESULT ReloadSettings() = 0;
    virtual HRESULT ClosePopUp() = 0;
    virtual HRESULT SetToolBarResourceId(UINT id) = 0;
    // The keywords of the program's language, which the editor colours;
    // wholeStatements, those of them that make a statement alone (only the
    // line's end may follow them).
    virtual HRESULT SetLanguageWords(const std::vector<std::string>& words,
                                     const std::vector<std::string>& wholeStatements = {}) {
        (void)words;
        (void)wholeStatements;
        return E_NOTIMPL;
    }
    // Inserts text at the caret as a drop there would (a picker's clicked
    // word).
    virtual HRESULT InsertText(const std::string& text) {
        (void)text;
        return E_NOTIMPL;
    }
    // The text of the editor's status bar (what the program does on the
    // device, as the node learns it).
    virtual HRESULT SetStatusText(const std::string& text) {
        (void)text;
        return E_NOTIMPL;
    }

protected:
    ~IProgSubscriber() = default;
};
