/*
 * Packs drag values into mime data and tells where a drag came from. A source stores its value
 * with SvcSetDragValue and adds marks; a target checks the marks, then reads the value back with
 * SvcDragValue. The process mark and the document tokens are random and live in function statics,
 * so they hold for one run of the program.
 */
#include "viewkit/SvcDragFormats.h"

#include <QByteArray>
#include <QMimeData>

#include <map>
#include <mutex>
#include <random>
#include <unistd.h>

namespace {

// A random mark drawn once per process: another process cannot know it,
// even one that reuses this process id.
const QByteArray& OwnMark() {
    static const QByteArray mark = [] {
        std::random_device rd;
        QByteArray m = QByteArray::number(static_cast<qlonglong>(::getpid())) + ':';
        for (int i = 0; i < 4; ++i) m += QByteArray::number(static_cast<qulonglong>(rd()), 16);
        return m;
    }();
    return mark;
}

}  // namespace

std::string SvcDragFormat(int type) {
    switch (type) {
        case 1: return kSvcFormatText;
        case 2: return kSvcFormatHandle;
        case 3: return kSvcFormatMenuParam;
        case 4: return kSvcFormatNode;
        default: return {};
    }
}

void SvcSetDragValue(QMimeData& data, const std::string& format, uint32_t value) {
    QByteArray b(4, '\0');
    // Shifting fixes the byte order whatever the machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    data.setData(QString::fromStdString(format), b);
}

std::optional<uint32_t> SvcDragValue(const QMimeData& data, const std::string& format) {
    QString f = QString::fromStdString(format);
    if (!data.hasFormat(f)) return std::nullopt;
    QByteArray b = data.data(f);
    if (b.size() != 4) return std::nullopt;
    uint32_t v = 0;
    // The uint8_t cast prevents sign extension where char is signed: byte 0x80 would otherwise
    // widen to 0xFFFFFF80 and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[i])) << (8 * i);
    return v;
}

void SvcMarkOwnDrag(QMimeData& data) { data.setData(kSvcFormatOrigin, OwnMark()); }

bool SvcIsOwnDrag(const QMimeData& data) { return data.hasFormat(kSvcFormatOrigin) && data.data(kSvcFormatOrigin) == OwnMark(); }

uint64_t SvcDragDocumentToken(const void* document) {
    if (!document) return 0;
    static std::mutex lock;
    static std::map<const void*, uint64_t> tokens;
    static std::mt19937_64 draw{std::random_device{}()};
    // Guards both the map and the generator.
    std::lock_guard<std::mutex> guard(lock);
    // A new entry starts at 0, the value reserved for no document, so drawing repeats until it is
    // nonzero.
    uint64_t& t = tokens[document];
    while (t == 0) t = draw();
    return t;
}

void SvcMarkDragDocument(QMimeData& data, const void* document) {
    SvcMarkOwnDrag(data);
    // Written in hex; SvcIsDragOfDocument must format the token identically, since it compares
    // bytes.
    if (document) data.setData(kSvcFormatDocument, QByteArray::number(static_cast<qulonglong>(SvcDragDocumentToken(document)), 16));
}

bool SvcIsDragOfDocument(const QMimeData& data, const void* document) {
    if (!document || !SvcIsOwnDrag(data) || !data.hasFormat(kSvcFormatDocument)) return false;
    return data.data(kSvcFormatDocument) == QByteArray::number(static_cast<qulonglong>(SvcDragDocumentToken(document)), 16);
}
