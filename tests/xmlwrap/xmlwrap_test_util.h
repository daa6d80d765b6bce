// Helpers shared by the XML wrapper tests.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xmlwrap/XmlClassFactories.h"

namespace xmltest {

inline std::string SourceDir() {
  const char* d = std::getenv("CALDX_SOURCE_DIR");
  return d ? d : ".";
}
inline std::string BinDir() {
  const char* d = std::getenv("CALDX_BIN_DIR");
  return d ? d : ".";
}
inline std::string Fixture(const std::string& name) { return SourceDir() + "/tests/fixtures/xml/" + name; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A temporary folder of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "xmlwrap-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : "";
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs xmllint --xpath on a file and returns what it prints.
inline std::string Xmllint(const std::string& expr, const std::string& file) {
  std::string cmd = "xmllint --nonet --xpath \"" + expr + "\" '" + file + "' 2>/dev/null";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return "<popen failed>";
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) out.append(buf.data(), n);
  pclose(f);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A document prepared the way the system's callers prepare one.
inline CXMLDOMDocument2 NewDocument() {
  CXMLDOMDocument2 doc;
  doc = CDOMDocument40Class::CreateXMLDOMDocument2(nullptr, CLSCTX_ALL);
  doc.SetProperty("SelectionLanguage", "XPath");
  doc.SetAsync(0);
  doc.SetPreserveWhiteSpace(1);
  return doc;
}

// The reference count of an interface, read by adding and releasing one.
template <class I>
ULONG RefCount(I* p) {
  p->AddRef();
  return p->Release();
}

}  // namespace xmltest
