/*
 * Turns a bitmap resource into icons by putting a BMP file header before its data, letting Qt
 * decode the result and cutting the strip from left to right.
 */
#include "platform/gui/ImageStrip.h"

#include "platform/resmodule.h"

#include <QBitmap>
#include <QByteArray>
#include <QImage>
#include <QPixmap>

namespace plat {

std::vector<QIcon> ImageStrip(const ResModule* module, UINT id, int width) {
    std::vector<QIcon> images;
    const std::vector<BYTE>* dib = module ? module->Find(2 /* RT_BITMAP */, static_cast<WORD>(id)) : nullptr;
    if (!dib || width <= 0) return images;
    // A bitmap resource is a DIB without its file header.
    QByteArray file("BM");
    auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i) file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    uint32_t header = dib->size() >= 4 ? (*dib)[0] | ((*dib)[1] << 8) | ((*dib)[2] << 16) | (uint32_t((*dib)[3]) << 24) : 40;
    uint32_t bits = 0, colours = 0;
    if (dib->size() >= 36) {
        bits = (*dib)[14] | ((*dib)[15] << 8);
        colours = (*dib)[32] | ((*dib)[33] << 8) | ((*dib)[34] << 16) | (uint32_t((*dib)[35]) << 24);
    }
    // A colour count of 0 stands for the full palette of the bit depth.
    if (!colours && bits && bits <= 8) colours = 1u << bits;
    put32(static_cast<uint32_t>(14 + dib->size()));
    put32(0);
    // Offset of the pixels: a 40-byte header with 4 bits per pixel has 16 colours, so 14 + 40 + 64
    // = 118.
    put32(14 + header + colours * 4);
    file.append(reinterpret_cast<const char*>(dib->data()), static_cast<qsizetype>(dib->size()));
    QImage strip = QImage::fromData(file, "BMP");
    if (strip.isNull()) return images;
    QPixmap all = QPixmap::fromImage(strip);
    all.setMask(all.createMaskFromColor(Qt::white));
    // A remainder narrower than width is dropped: 50 pixels at width 16 give three images.
    for (int x = 0; x + width <= all.width(); x += width) images.emplace_back(all.copy(x, 0, width, all.height()));
    return images;
}

}  // namespace plat
