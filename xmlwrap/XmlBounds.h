// Bounds of an XML file read from outside, checked on its bytes before any
// parser sees them: the XML library's checks of an element's attributes grow
// with the square of their number, so a file of one element with a great many
// attributes holds a parser for seconds; a deep nesting, a huge text or a
// huge file eat time and memory alike. The check reads the bytes once, in
// time proportional to their number, and stops at the first bound crossed.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace xmlbounds {

struct Bounds {
    size_t fileBytes;        // the whole file
    size_t attributes;       // of one element; also those a DTD gives defaults to
    size_t depth;            // elements inside one another
    size_t valueBytes;       // one element's text or one attribute's value
};

enum class Breach {
    None,
    FileSize,
    Attributes,
    Depth,
    ValueSize,
    Entities,  // an entity declaration: a file read with bounds never holds one
    Encoding,  // an encoding whose bytes the check cannot follow
};

struct Result {
    Breach breach = Breach::None;
    size_t line = 0;  // where the bound was crossed (1 for the first line)
    std::string encoding;  // for Breach::Encoding: the name the file declares
};

// Checks the bytes of a file. Markup the check cannot make sense of is left
// to the parser, which fails on it no later than where the check stopped.
Result Check(std::string_view bytes, const Bounds& bounds);

// Reads a whole file, refusing one larger than the bound before reading it,
// and checks it. False when the file cannot be read (result untouched).
bool ReadChecked(const std::string& path, const Bounds& bounds, std::string& bytes, Result& result);

// The reason for a breach, naming the bound: "an element has more than 64
// attributes (line 3)"; empty for Breach::None.
std::string Describe(const Result& result, const Bounds& bounds);

}  // namespace xmlbounds
