// The anchor of paramfile_bench: libxml2 alone, in a process that holds
// nothing else (no library of ours, whose start-up leaves the heap in a
// state that slows libxml2's allocations). "parse PATH N" or
// "parse-save PATH COPY N" prints the best time of N rounds in ms. A first
// round, not timed, warms the heap, and the heap is never given back to the
// system between rounds: a process pays for every page it touches anew, and
// on a virtual machine that can cost libxml2 most of its time. The anchor is
// libxml2 at its fastest.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The registry's XML layer refuses every outside entity, the document's own
// path included, so the file is read here, in one go, and parsed from memory.
xmlDocPtr ParseFile(const char* path) {
    std::string bytes;
    if (FILE* f = std::fopen(path, "rb")) {
        char buf[1 << 16];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), path, nullptr, XML_PARSE_NONET);
}

template <class F>
double Best(int rounds, F f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    const std::string what = argv[1];
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    xmlDocPtr first = ParseFile(argv[2]);
    if (!first) return 1;
    xmlFreeDoc(first);
    double best = -1;
    if (what == "parse" && argc == 4) {
        best = Best(std::atoi(argv[3]), [&] { xmlFreeDoc(ParseFile(argv[2])); });
    } else if (what == "parse-save" && argc == 5) {
        best = Best(std::atoi(argv[4]), [&] {
            xmlDocPtr doc = ParseFile(argv[2]);
            xmlSaveFile(argv[3], doc);
            xmlFreeDoc(doc);
        });
    } else {
        return 1;
    }
    std::printf("%.6f\n", best);
    return 0;
}
