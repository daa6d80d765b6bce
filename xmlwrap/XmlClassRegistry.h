// Which object of this library each class identifier creates.
#pragma once
#include <cstddef>

#include "xmlwrap/XmlInterfaces.h"

namespace xmlwrap_impl {

enum class ClassKind { Doc, Schema, Schema2, Xsl, Http, Shttp, Reader, Writer, Attrs };

struct ClassEntry {
  GUID clsid;
  ClassKind kind;
  const char* name;  // class name without a library prefix
};

extern const ClassEntry kClassTable[];
extern const size_t kClassCount;

// A new HTTP request object (one counted reference).
IUnknown* NewHttpRequest(bool server);

}  // namespace xmlwrap_impl
