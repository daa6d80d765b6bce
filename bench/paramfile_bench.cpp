// Saving and loading the XML parameter file of the largest registry, every
// parameter in it, beside what libxml2 alone takes to parse and serialise
// the same file. Not a test: it prints times, their ratio and whether the
// goal (at most twice libxml2's time) was met, and exits 2 when it was not.
// libxml2 is timed in a fresh process of its own (paramfile_anchor, beside
// this program), which loads no library of ours: in this process, or in one
// that loaded ours, libxml2 runs much slower than it does alone.
#include "bench/BenchSmoke.h"
#include <vector>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

#include "LargestRegistry.h"
#include "MarkParameters.h"
#include "platform/atomicfile.h"
#include "platform/gui/msgbox.h"
#include "registry/CoRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kGoalRatio = 2.0;

const char* Verdict(double ratio) { return ratio <= kGoalRatio ? "met" : "MISSED"; }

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

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file of at least the given size: the saved file's sections repeated
// (each repetition merges the same values again), as a long-lived project
// whose file gathered many copies would be.
std::string Grown(const std::string& saved, size_t size) {
    const size_t first = saved.find("<LoadRegistry");
    const size_t end = saved.rfind("</CaldrisPro>");
    if (first == std::string::npos || end == std::string::npos || end < first) return {};
    const std::string head = saved.substr(0, first);
    const std::string body = saved.substr(first, end - first);
    std::string out = head;
    while (out.size() + body.size() < size || out.size() == head.size()) out += body;
    out += saved.substr(end);
    return out;
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The anchor's best time from a fresh process; a negative time when it failed.
double FreshAnchor(const std::string& args) {
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self.substr(0, self.rfind('/') + 1) + "paramfile_anchor' " + args;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    double ms = -1;
    if (std::fscanf(p, "%lf", &ms) != 1) ms = -1;
    return ::pclose(p) == 0 ? ms : -1;
}

// Hostile files, each refused before it is parsed: the time of a merge that
// refuses it (goal: under a second, for any file up to the size bound).
// True when a goal was missed; a file that was not refused fails the run.
bool RefuseHostile(CoRegistry& reg, const std::string& path, const std::string& saved) {
    const xmlbounds::Bounds& b = CoRegistry::kParmFileBounds;
    const size_t first = saved.find("<LoadRegistry");
    const std::string head = saved.substr(0, first) + "<LoadRegistry>";
    const std::string tail = "</LoadRegistry></CaldrisPro>\n";
    std::string many = "<Parm name=\"x\"";
    for (int i = 0; i < 200000; ++i) many += " a" + std::to_string(i) + "=\"\"";
    many += "/>";
    struct Case {
        const char* what;
        std::string text;  // empty: a file one byte over the size bound, of no bytes written
    };
    std::vector<Case> cases = {
        {"one element of 200,000 attributes", head + many + tail},
        {"elements 100,000 deep", {}},
        {"a value of 32 MB", head + "<Parm name=\"x\">" + std::string(size_t{32} << 20, 'v') + "</Parm>" + tail},
        {"a file over the size bound", ""},
    };
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<e>";
    cases[1].text = head + "<Parm name=\"x\">" + deep + tail;
    // The slowest refusal: a file just under the size bound, read whole,
    // whose last element crosses the bound of attributes.
    if (!bench::Smoke()) {
        std::string grown = Grown(saved, b.fileBytes - (1 << 20));
        grown.insert(grown.rfind("</LoadRegistry>"), many.substr(0, 2000) + "/>");
        cases.push_back({"a file at the size bound, crossing a bound at its end", grown});
    }
    std::printf("hostile files refused before parsing (goal: each under 1000 ms)\n");
    bool missed = false;
    for (const Case& c : cases) {
        Write(path, c.text.empty() ? saved : c.text);
        if (c.text.empty() && ::truncate(path.c_str(), static_cast<off_t>(b.fileBytes + 1)) != 0) std::exit(1);
        const size_t size = std::filesystem::file_size(path);
        std::string errors;
        BOOL merged = TRUE;
        const double ms = Best(bench::Rounds(3), [&] {
            errors.clear();
            merged = reg._XMLMergeFile(path.c_str(), errors);
        });
        if (merged || errors.find("is not read") == std::string::npos) {
            std::printf("%s: NOT refused\n%s", c.what, errors.substr(0, 500).c_str());
            std::exit(1);
        }
        std::printf("refuse %-56s %8.2f MB %9.2f ms   %s\n", c.what, static_cast<double>(size) / (1 << 20), ms,
                    ms < 1000 ? "met" : "MISSED");
        missed = missed || ms >= 1000;
    }
    return missed;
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
    MarkEveryParameter(reg.GetDataRoot(), k, true);
    const std::string path = (std::filesystem::temp_directory_path() / "caldx_paramfile_bench.xml").string();
    const int rounds = bench::Rounds(10);

    const double save = Best(rounds, [&] { reg._EncodeFile(path.c_str()); });
    const std::string copy = path + ".libxml2";
    const double both = FreshAnchor("parse-save " + path + " " + copy + " " + std::to_string(rounds));
    if (both <= 0) {
        std::printf("the libxml2 anchor did not run\n");
        return 1;
    }
    const std::string saved = ReadAll(path);
    std::printf("registry type %d at revision %d: %d parameters written (%zu bytes)\n", static_cast<int>(largest),
                static_cast<int>(rev), k, saved.size());
    std::printf("goal: save and load each at most %.1f x libxml2 alone (in a fresh process)\n", kGoalRatio);
    int status = 0;
    std::printf("save   %8.2f ms   libxml2 parse+save %8.2f ms   ratio %5.2f   %s\n", save, both, save / both,
                Verdict(save / both));
    if (save > kGoalRatio * both) status = bench::GoalMissed();
    // The anchor writes its file in place, with nothing waited for on the
    // disk; a save puts the new file in place of the old one only once its
    // bytes are on the disk (the file, then the folder, flushed). That alone,
    // for the same bytes, is the least any save can take.
    const std::string beside = path + ".replaced";
    const double replace = Best(rounds, [&] { plat::ReplaceFileContents(beside, saved); });
    std::remove(beside.c_str());
    std::printf("       safe replace of the same bytes alone %8.2f ms: the save less that %8.2f ms, ratio %5.2f\n", replace,
                save - replace, (save - replace) / both);
    // The same in a folder in memory (tmpfs), where a flush waits for no
    // disk: what the save itself costs beside libxml2's.
    const std::filesystem::path shm = "/dev/shm";
    std::error_code ec;
    if (std::filesystem::is_directory(shm, ec)) {
        const std::string mem = (shm / "caldx_paramfile_bench.xml").string();
        const double memSave = Best(rounds, [&] { reg._EncodeFile(mem.c_str()); });
        const double memBoth = FreshAnchor("parse-save " + mem + " " + mem + ".libxml2 " + std::to_string(rounds));
        std::remove(mem.c_str());
        std::remove((mem + ".libxml2").c_str());
        if (memBoth > 0)
            std::printf("       in memory (tmpfs): save %8.2f ms   libxml2 parse+save %8.2f ms   ratio %5.2f\n", memSave,
                        memBoth, memSave / memBoth);
    }

    // Loading: the saved file, then files grown to 1, 4 and 10 MB. Ours
    // reads, parses and merges every parameter; libxml2 alone reads and
    // parses the same bytes.
    std::string errors;
    std::vector<size_t> sizes{0, size_t{1} << 20, size_t{4} << 20, size_t{10} << 20};
    if (bench::Smoke()) sizes.resize(2);
    for (size_t size : sizes) {
        const std::string bytes = size ? Grown(saved, size) : saved;
        if (bytes.empty()) return 1;
        Write(path, bytes);
        // Ours and libxml2 take turns, so that both meet the machine in the
        // same state, and each keeps its best time. Each turn is measured
        // alike: libxml2's best of three rounds after one that warms its
        // process, ours the best of three merges in a row (the first of
        // them, after the other process ran, is also shown).
        const int n = bench::Smoke() ? 1 : size > (size_t{4} << 20) ? 5 : size ? 7 : rounds;
        const int inTurn = bench::Smoke() ? 1 : 3;
        double load = 1e30, parse = 1e30, first = 1e30;
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < inTurn; ++k) {
                const double t = Best(1, [&] {
                    errors.clear();
                    reg._XMLMergeFile(path.c_str(), errors);
                });
                load = std::min(load, t);
                if (k == 0) first = std::min(first, t);
            }
            const double fresh = FreshAnchor("parse " + path + " 3");
            if (fresh <= 0) {
                std::printf("the libxml2 anchor did not run\n");
                return 1;
            }
            parse = std::min(parse, fresh);
        }
        const double mb = static_cast<double>(bytes.size()) / (1 << 20);
        // The goal holds for the grown files; the saved one is mostly fixed costs.
        std::printf("load %6.2f MB  %9.2f ms (%6.1f MB/s)   libxml2 parse %8.2f ms (%6.1f MB/s)   ratio %5.2f   %s\n",
                    mb, load, mb / (load / 1000), parse, mb / (parse / 1000), load / parse,
                    size ? Verdict(load / parse) : "(no goal)");
        std::printf("       the first merge of a turn %9.2f ms, ratio %5.2f\n", first, first / parse);
        if (size && load > kGoalRatio * parse) status = bench::GoalMissed();
    }
    if (!errors.empty()) std::printf("errors while loading:\n%s", errors.substr(0, 2000).c_str());
    if (RefuseHostile(reg, path, saved)) status = bench::GoalMissed();
    std::remove(path.c_str());
    std::remove(copy.c_str());
    if (status) std::printf("a save or a load took more than %.1f times libxml2's time\n", kGoalRatio);
    return status;
}
