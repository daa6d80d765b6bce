// The firmware image builder's configuration (an INI file naming the
// output, the applications with their signatures, revisions, serial and
// register checks, chapters and scripts). Whatever the configuration says,
// building either fails with a reason or gives an image that loads again.
// Files it names are looked up in the fuzz folder, which holds a few inputs.
#include "FuzzFiles.h"
#include "fwimage/Fwimage.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& folder = fuzz::Folder();
    if (::chdir(folder.c_str()) != 0) std::abort();
    const uint8_t app[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    fuzz::WriteFile(fuzz::Path("app0.bin"), app, sizeof app);
    const char page[] = "<H2>Upgrade</H2>\r\n";
    fuzz::WriteFile(fuzz::Path("main.html"), reinterpret_cast<const uint8_t*>(page), sizeof page - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string config = fuzz::Path("build.ini");
    fuzz::WriteFile(config, data, size);
    std::remove(fuzz::Path("out.fsh").c_str());
    CFwimage img;
    try {
        if (!img.LoadConfigurationFile(config)) return 0;
        std::vector<std::string> lines;
        img.DumpFile(lines);
        img.SetFshFilename(fuzz::Path("out.fsh"));
        if (!img.CreateFwimage()) return 0;
    } catch (const std::invalid_argument&) {
        return 0;  // a count the configuration gives that its sections do not fill
    }
    CFwimage back;
    try {
        back.LoadFshFile(fuzz::Path("out.fsh"));
    } catch (...) {
        std::abort();  // what the builder writes, the loader reads
    }
    if (!back.IsLoaded()) std::abort();
    return 0;
}
