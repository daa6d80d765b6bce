/*
 * Prints a module list block by block: a numbered heading, the size, then a line for each word,
 * with sixteen bit lines under a bit-encoded word. Words are stored from index 1 but numbered from
 * 0, the numbering starting again in each block.
 */
#include "projmodel/fieldbus/ModuleListPrint.h"

#include "appframe/PrintJob.h"

#include <cstdio>

namespace fieldbus {

void PrintModuleList(PrintJob* job, const ModuleList& list, const char* heading, const char* size,
                     const std::function<std::string(int)>& userAddress, int first) {
    if (!job) return;
    char text[400];
    int n = first;
    for (const tagModuleBlock& m : list) {
        // heading is itself the format string, so it must hold exactly one int conversion; with
        // first = 0, "Module #%d" gives "Module #0", then "Module #1".
        std::snprintf(text, sizeof text, heading, n++);
        job->AddLineAtCP(text, 50, nullptr);
        const int words = m.wordCount;
        // Other word counts get no size line, though their words are still listed.
        if (words == 1 || words == 2 || words == 4 || words == 8 || words == 16 || words == 32) {
            std::snprintf(text, sizeof text, "%s = %d Word%s", size, words, words == 1 ? "" : "s");
            job->AddLineAtCP(text, 75, nullptr);
        }
        job->AddLineAtCP("Assignments", 75, nullptr);
        for (int k = 1; k <= m.Words(); ++k) {
            const ModuleWord& w = m.words[k];
            const int i = k - 1;
            switch (w.type) {
            case kModWordEmpty: std::snprintf(text, sizeof text, "Word %d - Empty", i); break;
            case kModWordBits:
                std::snprintf(text, sizeof text, "Word %d - Bit Encoded", i);
                job->AddLineAtCP(text, 100, nullptr);
                for (int b = 0; b < 16; ++b) {
                    if (w.bits[b].handle)
                        std::snprintf(text, sizeof text, "Bit %d - %s", b, userAddress(w.bits[b].handle).c_str());
                    else
                        std::snprintf(text, sizeof text, "Bit %d - Empty", b);
                    job->AddLineAtCP(text, 125, nullptr);
                }
                // The bit lines are already out; leaving the switch by break would print the text
                // of bit 15 once more at the word indent.
                continue;
            case kModWord16: std::snprintf(text, sizeof text, "Word %d - %s", i, userAddress(w.handle).c_str()); break;
            case kModWord32First:
                // With k = 3 this prints "Word 2-3", and k = 4, the second half, falls to default
                // and adds no line.
                std::snprintf(text, sizeof text, "Word %d-%d - %s", i, i + 1, userAddress(w.handle).c_str());
                break;
            default: continue;  // the second word of a 32-bit item, an end marker
            }
            job->AddLineAtCP(text, 100, nullptr);
        }
    }
}

}  // namespace fieldbus
