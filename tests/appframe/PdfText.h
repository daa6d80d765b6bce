// The text of a printed PDF as pdftotext reads it, with each run of spaces
// folded into one: how far apart pdftotext sets the words of a line
// depends on the fonts the machine has.
#pragma once
#include <cstdio>
#include <string>

// Folds each run of spaces and tabs into one space.
inline std::string FoldSpaces(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

inline std::string PdfText(const std::string& pdf) {
    std::string out;
    if (FILE* p = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return FoldSpaces(out);
}
