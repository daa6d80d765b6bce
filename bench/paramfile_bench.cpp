// Saving and loading the XML parameter file of the largest registry, every
// parameter in it, beside what libxml2 alone takes to parse and serialise
// the same file. Not a test: it prints times and their ratio.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "LargestRegistry.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every parameter that a file can carry goes to one: the description data
// names no encode priorities or program user levels. Texts that units
// objects compose (no length limit) and byte arrays are not written.
void MarkAll(DescNode* node, int& k) {
    const RegistryIdType id = node->GetId();
    if (id == RID_cvxUnits || id == RID_cvxData) return;
    if (IsAtomicId(id)) {
        const int type = node->GetDataType();
        TqlVariant max;
        const bool text = type == DTA_STRING || type == DTA_TEXT;
        if ((type >= DTA_INT16 && type <= DTA_BOOL) || type == DTA_SELECTION || (text && node->GetAttribute(ATTR_Max, max))) {
            node->SetAttribute(ATTR_cvxEncodePriority, TqlVariant(k++ % 3 + 1));
            node->SetAttribute(ATTR_UserLevelPgm, TqlVariant(0xF));
            TqlVariant digits;
            if (auto* data = dynamic_cast<RegNode*>(node); data && data->GetDesc() && !data->GetAttribute(ATTR_LSBDigits, digits))
                data->GetDesc()->SetAttribute(ATTR_LSBDigits, TqlVariant(0));
        }
    }
    for (const auto& c : node->Children()) MarkAll(c.get(), k);
}

// libxml2 alone, reading the file as the registry does: the registry's XML
// layer refuses every outside entity, the document's own path included, so
// the file is read here and parsed from memory.
xmlDocPtr ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path.c_str(), nullptr, XML_PARSE_NONET);
}

template <class F>
double Best(int rounds, F f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main() {
    plat::SetMessageBoxAnswerer([](const plat::MessageBoxRequest& r) { return plat::DefaultAnswer(r.type); });
    const RevEnum rev = static_cast<RevEnum>(CoRegistry::kHighestInterfaceRev);
    int most = 0;
    const RegTypeEnum largest = LargestRegistryType([](CoRegistry&) { return true; }, most);
    CoRegistry reg;
    if (FAILED(reg.Create(largest, rev))) return 1;
    reg._SetCreated();
    int k = 0;
    MarkAll(reg.GetDataRoot(), k);
    const std::string path = (std::filesystem::temp_directory_path() / "caldx_paramfile_bench.xml").string();
    const int rounds = 10;

    const double save = Best(rounds, [&] { reg._EncodeFile(path.c_str()); });
    std::string errors;
    const double load = Best(rounds, [&] {
        errors.clear();
        reg._XMLMergeFile(path.c_str(), errors);
    });
    const std::string copy = path + ".libxml2";
    if (xmlDocPtr doc = ParseFile(path)) {
        xmlFreeDoc(doc);
    } else {
        std::printf("libxml2 cannot parse %s\n", path.c_str());
        return 1;
    }
    const double parse = Best(rounds, [&] { xmlFreeDoc(ParseFile(path)); });
    const double both = Best(rounds, [&] {
        xmlDocPtr doc = ParseFile(path);
        xmlSaveFile(copy.c_str(), doc);
        xmlFreeDoc(doc);
    });
    std::printf("registry type %d at revision %d: %d parameters written (%zu bytes)\n", static_cast<int>(largest),
                static_cast<int>(rev), k, static_cast<size_t>(std::filesystem::file_size(path)));
    std::printf("save   %8.2f ms   libxml2 parse+save %8.2f ms   ratio %5.2f\n", save, both, save / both);
    std::printf("load   %8.2f ms   libxml2 parse      %8.2f ms   ratio %5.2f\n", load, parse, load / parse);
    if (!errors.empty()) std::printf("errors while loading:\n%s", errors.substr(0, 2000).c_str());
    std::remove(path.c_str());
    std::remove(copy.c_str());
    return 0;
}
