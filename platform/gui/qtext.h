// The GUI boundary: the core's Windows-1252 texts to and from Qt strings.
#pragma once
#include "platform/codepage.h"

#include <QString>
#include <string>

namespace plat {

inline QString ToQString(const std::string& cp1252) {
    std::u16string u = Cp1252ToUtf16(cp1252);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

inline std::string FromQString(const QString& s) {
    return Utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                             static_cast<size_t>(s.size())));
}

// A path as the file system names it (the local 8-bit encoding, in which
// the file dialogs hand paths to the program) in the program's code page,
// for the texts that show it: titles and messages.
inline std::string PathText(const std::string& path) {
    return FromQString(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace plat
