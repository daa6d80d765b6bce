// The project-file test every document template runs during File > Open:
// the binary project header (strings of every length form, revision, device
// code, registry type) and the XML registry-type probe. Whatever the bytes,
// it answers without a crash, a box or an exception.
#include "FuzzFiles.h"
#include "zentar/ZentarBaseDoc.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string bin = fuzz::Path("project.KOR3");
    static const std::string xml = fuzz::Path("project.ex");
    fuzz::WriteFile(bin, data, size);
    fuzz::WriteFile(xml, data, size);
    const BOOL a = ZentarBaseDoc::TestFile(bin.c_str(), 5, 1);
    const BOOL b = ZentarBaseDoc::TestFile(bin.c_str(), 10, 8);
    if (a && b) std::abort();  // one header cannot carry two module ids
    const WORD type = ZentarBaseDoc::_GetXMLFileRegType(xml.c_str());
    if (type > 22) std::abort();
    if (ZentarBaseDoc::TestFile(xml.c_str(), 0, 10) && type != 10) std::abort();
    return 0;
}
