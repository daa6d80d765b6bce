// libFuzzer target for the firmware image loader. Every input is loaded as
// an image file; its integrity word is first made to match, so that the
// parser itself is exercised. A loaded image is then written and loaded
// again, which must succeed and give the same file.
#include "FuzzFiles.h"
#include "fwimage/Fwimage.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void Exercise(CFwimage& img) {
    std::vector<std::string> lines;
    img.DumpFile(lines);
    img.GetReport();
    for (UINT i = 0; i < img.GetApplicationCount(); ++i) {
        CApplicationBase& app = img.GetApplication(i);
        app.TestSignature(1, 1, 5, 0xFFFF, 0xFFFF);
        app.GetAppShortSignature();
        app.IsModuleApp();
        for (CSignature& s : app.GetSignaturesArray()) {
            for (CRevision& r : s.GetRevisionArray()) r.TestRevision("A6  ");
            for (CSerial& r : s.GetSerialArray()) r.TestSerial("0512");
            for (CModbus& r : s.GetModbusArray()) r.TestValue(0x1234);
        }
    }
    for (UINT i = 0; i < img.GetChapterCount(); ++i) img.GetChapter(i);
    for (UINT i = 0; i < img.GetScriptCount(); ++i) {
        CScript& s = img.GetScript(i);
        for (auto a = s.GetFirstAction(); a != CScript::END; a = s.GetNextAction()) {
            s.GetActionLink();
            s.GetActionMessage();
        }
        s.TestSignature(1, 1, 5, 0, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string first = fuzz::Path("image.fsh");
    static const std::string second = fuzz::Path("image-again.fsh");
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 2) {
        size_t offset = bytes[0] == 5 && bytes[1] == 0 ? 2 : 8;
        if (bytes.size() >= offset + 4) {
            DWORD w = CFwimage::ComputeIntegrityWord(bytes, offset);
            for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(w >> (8 * b));
        }
    }
    fuzz::WriteFile(first, bytes.data(), bytes.size());

    CFwimage img;
    try {
        img.LoadFshFile(first);
    } catch (const CArchiveException&) {
        return 0;
    }
    if (!img.IsLoaded()) return 0;
    try {
        Exercise(img);
    } catch (const std::logic_error&) {  // a missing application or script
    }

    // What the writer makes of a loaded image loads again and writes the same bytes.
    img.SetFshFilename(second);
    try {
        img.CreateFwimage(0);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    std::vector<uint8_t> written = fuzz::ReadFile(second);
    CFwimage again;
    again.LoadFshFile(second);
    if (!again.IsLoaded()) std::abort();
    again.SetFshFilename(second);
    again.CreateFwimage(0);
    if (fuzz::ReadFile(second) != written) std::abort();
    return 0;
}
