// Drive parameters by menu and parameter number through a document's
// stream, for pages and dialogs. Not reference counted.
#pragma once
#include "platform/com.h"
#include "platform/wintypes.h"

#include <string>

// {82FAD0B6-E690-4A48-B185-C8C015127924}
constexpr GUID IID_ICmp = {0x82FAD0B6, 0xE690, 0x4A48, {0xB1, 0x85, 0xC8, 0xC0, 0x15, 0x12, 0x79, 0x24}};

class ICmp : public IUnknown {
public:
    // Whether the stream tunnels parameter traffic through the CMP channel.
    virtual BOOL IsUsingCmp() = 0;
    // S_OK with the data type and value, else E_FAIL.
    virtual HRESULT ReadParameter(BYTE menu, BYTE parameter, int* type, int* value) = 0;
    virtual HRESULT WriteParameter(BYTE menu, BYTE parameter, int reserved, UINT value) = 0;
    // Always S_OK; the code and text of the last parameter read.
    virtual HRESULT GetLastErrorCode(int* code) = 0;
    virtual HRESULT GetLastErrorText(std::string* text) = 0;

protected:
    ~ICmp() = default;
};
