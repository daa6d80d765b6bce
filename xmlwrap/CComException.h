// The exception of every failed XML wrapper call: the failing result code,
// and the platform's text for it.
#pragma once
#include <exception>
#include <string>

#include "platform/wintypes.h"

class CComException : public std::exception {
 public:
  explicit CComException(long hr);
  ~CComException() override;
  const char* what() const noexcept override { return m_text.c_str(); }
  // Throws a CComException for hr (by value; catch it by reference).
  [[noreturn]] static void Throw(long hr);

  long m_hr;

 private:
  std::string m_text;
};

[[noreturn]] void AfxThrowComException(long hr);

// The text the platform gives for a result code.
std::string ComErrorText(long hr);
