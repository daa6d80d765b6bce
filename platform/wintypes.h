// Integer, result and handle types of the original 32-bit program.
// Everything that goes into a file or onto the wire has a fixed width.
#pragma once
#include <cstdint>
#include <cstddef>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using BOOL = int32_t;
using HRESULT = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Compare with SUCCEEDED or FAILED unless this exact code is wanted: S_FALSE is a success too, and
// a test against S_OK rejects it.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The unsigned literal has its top bit set, so the cast to the signed 32-bit HRESULT makes it
// negative. FAILED relies on that sign alone.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
// Same bit pattern as INFINITE, but this one is a result and the other a timeout argument.
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Message-box buttons and answers.
constexpr UINT MB_OK = 0x0;
// The button sets are numbers, not flags, so only one may be used; an icon is then added with OR,
// as in MB_YESNO | MB_ICONQUESTION = 0x24.
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// For 0x00020005 LOWORD gives 5 and HIWORD gives 2; MAKELONG(5, 2) puts them back together.
inline WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(DWORD v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline BYTE LOBYTE(WORD v) { return static_cast<BYTE>(v & 0xFF); }
inline BYTE HIBYTE(WORD v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The high word is widened to DWORD before the shift; as a promoted int, a value from 0x8000 up
// would be shifted into the sign bit.
inline DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
// The OR is computed as int and stays within 0xFFFF, so the cast loses nothing: MAKEWORD(0x34,
// 0x12) is 0x1234.
inline WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
