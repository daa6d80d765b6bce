/*
 * Turns a failing result code into an exception that carries both the code and a readable text.
 * The text is built once in the constructor, so what() only hands out a stored string and cannot
 * fail. AfxThrowComException forwards to Throw, which gives the wrappers a plain function to call.
 */
#include "xmlwrap/CComException.h"

#include <cstdio>

#include "platform/comobj.h"

CComException::CComException(long hr) : m_hr(static_cast<int32_t>(hr)), m_text(ComErrorText(hr)) {}
CComException::~CComException() = default;

void CComException::Throw(long hr) { throw CComException(hr); }

void AfxThrowComException(long hr) { CComException::Throw(hr); }

std::string ComErrorText(long code) {
  HRESULT hr = static_cast<HRESULT>(code);
  switch (hr) {
    case E_FAIL: return "Unspecified error";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_ABORT: return "Operation aborted";
    case E_ACCESSDENIED: return "Access is denied.";
    case E_OUTOFMEMORY: return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case E_UNEXPECTED: return "Catastrophic failure";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation (or class object is remote)";
    case TYPE_E_LIBNOTREGISTERED: return "Library not registered.";
    case TYPE_E_ELEMENTNOTFOUND: return "Element not found.";
    case S_FALSE: return "The operation completed without a result.";
    default: break;
  }
  char buf[48];
  // Codes without a text of their own show their number as eight hexadecimal digits, such as
  // "Error 0x80070002".
  std::snprintf(buf, sizeof buf, "Error 0x%08X", static_cast<unsigned>(hr));
  return buf;
}
