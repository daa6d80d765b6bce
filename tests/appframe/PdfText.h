// The text of a printed PDF as pdftotext reads it, with each run of spaces
// folded into one: how far apart pdftotext sets the words of a line
// depends on the fonts the machine has.
#pragma once
#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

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

// A word of a printed PDF where pdftotext places it (points, y downward).
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of every page, as `pdftotext -bbox-layout` reads them back.
inline std::vector<PdfWord> PdfWords(const std::string& pdf) {
    std::string xml;
    if (FILE* p = popen(("pdftotext -bbox-layout '" + pdf + "' -").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) xml.append(buf, n);
        pclose(p);
    }
    std::vector<PdfWord> words;
    int page = 0;
    const std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return words;
}

// The pairs of words of one page whose boxes cover each other: more than a
// point across and more than a third of the lower box's height down (a
// line's box reaches a little into the next line's by the font's own
// ascent and descent, which is no overlap on paper). One pair a line,
// "page n: 'a' over 'b'".
inline std::string OverlappingWords(const std::vector<PdfWord>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            const double across = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double down = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            const double height = std::min(a.yMax - a.yMin, b.yMax - b.yMin);
            if (across > 1.0 && down > height / 3)
                out += "page " + std::to_string(a.page) + ": '" + a.text + "' over '" + b.text + "'\n";
        }
    return out;
}
