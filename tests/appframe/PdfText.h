// The text of a printed PDF as pdftotext lays it out.
#pragma once
#include <cstdio>
#include <string>

inline std::string PdfText(const std::string& pdf) {
    std::string out;
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}
