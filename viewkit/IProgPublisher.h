// What the program editor control asks of the program it shows: parsing,
// line errors, names, word help, pick lists, the drag-tree mode, the online
// and lock state and the enabled tool-bar buttons. Slot order is part of
// the contract; the editor keeps the pointer without a reference.
#pragma once
#include "platform/com.h"

#include <string>
#include <vector>

inline constexpr GUID IID_IProgPublisher = {0x6BCA9B97, 0x3DF4, 0x4A9F, {0x9A, 0xAC, 0x41, 0x3A, 0x3D, 0x4B, 0xA9, 0x24}};
inline constexpr HRESULT E_PROG_NO_LINE = static_cast<HRESULT>(0x8000000Au);  // a line without a record

class IProgPublisher : public IUnknown {
public:
    virtual HRESULT ParseProgram(int a, int b) = 0;
    virtual HRESULT GetLineError(int line, BOOL* error) = 0;
    virtual HRESULT GetLineErrorText(int line, std::string& text) = 0;
    virtual HRESULT GetParseState(int* state) = 0;
    virtual HRESULT GetProgramName(std::string& name) = 0;
    virtual HRESULT SetLineError(int line, int from) = 0;
    virtual HRESULT GetCompletionList(short* registryAddress, int type, std::vector<std::string>* texts,
                                      int* found) = 0;
    virtual HRESULT Notify(UINT id, UINT code) = 0;
    virtual HRESULT GetWordTip(std::string word, std::string& text) = 0;
    virtual HRESULT GetHelpId(std::string word, int* id) = 0;
    virtual HRESULT GetPickList(std::string word, int* mode, int* kind, std::string& prompt,
                                std::vector<std::string>* names, int* found) = 0;
    virtual HRESULT GetHandlePickList(int handle, int* mode, int* kind, std::string& prompt,
                                      std::vector<std::string>* names, int* found) = 0;
    virtual HRESULT GetDragTreeMode(int* mode) = 0;
    virtual HRESULT SetDragTreeMode(int mode) = 0;
    virtual HRESULT EditInstance(std::string word) = 0;
    virtual HRESULT ProbeLine(int line, int unused) = 0;
    virtual HRESULT GetWhereAmILine(int line, int* marks) = 0;
    virtual HRESULT IsOnline(BOOL* online) = 0;
    virtual HRESULT IsPrgLocked(BOOL* locked) = 0;
    virtual HRESULT GetToolBarEnableMask(int* mask) = 0;
    virtual HRESULT IsParserDisabled(BOOL* disabled) = 0;
    virtual HRESULT SetModified() = 0;

protected:
    ~IProgPublisher() = default;
};
