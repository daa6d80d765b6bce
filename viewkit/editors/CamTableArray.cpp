/*
 * Turns a cam table into its byte form and back. Encode writes the kind word and then one record
 * per point, and Decode reads the same layout. Both pass master and follower values through the
 * fixed point helpers, so a blob only reads back correctly with the decimals it was written with.
 * Encode collects its bytes in a local buffer and hands them over at the end, while Decode works
 * on the caller's table directly and sets its kind before it touches the points.
 */
#include "viewkit/editors/CamTableArray.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

std::string CamTableArray::SizeErrorText(int kind) {
    char text[96];
    std::snprintf(text, sizeof text, "Error: Cam Table max size exceeded (max points: %d)", MaxPoints(kind));
    return text;
}

bool CamTableArray::ToFixed(double value, int decimals, int32_t& stored) {
    const double x = value * std::pow(10.0, decimals);
    // This test must come before the range check: a NaN compares false with both limits and would
    // reach the cast.
    if (!std::isfinite(x)) return false;
    // Adding 0.2 and cutting off gives the 0.8 threshold. With 2 decimals, 1.239 becomes 123.9,
    // then 124.1, and is stored as 124; 1.237 becomes 123.7, then 123.9, and is stored as 123.
    // Negative values mirror this.
    const double r = std::trunc(x > 0 ? x + 0.2 : x - 0.2);
    if (r > std::numeric_limits<int32_t>::max() || r < std::numeric_limits<int32_t>::min()) return false;
    stored = static_cast<int32_t>(r);
    return true;
}

double CamTableArray::FromFixed(int32_t stored, int decimals) { return stored / std::pow(10.0, decimals); }

namespace {
void Put32(std::vector<uint8_t>& out, int32_t v) {
    // Shifting the unsigned copy keeps the bit pattern of negative numbers: -2 is written as FF FF
    // FF FE.
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}
void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                                static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3]);
}
}  // namespace

bool CamTableArray::Encode(const CamTable& table, int masterDecimals, int followerDecimals, std::vector<uint8_t>& out,
                           std::string& error) {
    const int kind = table.GetType();
    std::vector<uint8_t> blob;
    Put16(blob, static_cast<unsigned>(kind));
    // Points of this kind are not stored, so neither the size nor the values are checked. Reading
    // the two bytes back gives HeaderOnly and the default points.
    if (kind == CamTable::kTimedIndex) {
        out = std::move(blob);
        return true;
    }
    if (!IsValidSize(kind, table.Count())) {
        error = SizeErrorText(kind);
        return false;
    }
    blob.reserve(static_cast<size_t>(kKindBytes + RecordSize(kind) * table.Count()));
    for (int i = 0; i < table.Count(); ++i) {
        int32_t m = 0, f = 0;
        // Kept in a variable so that the message can name the value at fault; the follower is
        // converted only once the master fits.
        const bool masterFits = ToFixed(table.GetMaster(i), masterDecimals, m);
        if (!masterFits || !ToFixed(table.GetFollower(i), followerDecimals, f)) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "Error: Cam Table Point %d: the %s value %g does not fit the Cam Table (%d decimals).", i,
                          masterFits ? "Follower" : "Master", masterFits ? table.GetFollower(i) : table.GetMaster(i),
                          masterFits ? followerDecimals : masterDecimals);
            error = text;
            return false;
        }
        Put32(blob, m);
        Put32(blob, f);
        if (kind != CamTable::kMF) {
            const int n = table.GetInterpolation(i);
            // A number outside 16 bits is stored as 0 instead of being cut: -1 would otherwise
            // come back as 65535.
            Put16(blob, n >= 0 && n <= 0xFFFF ? static_cast<unsigned>(n) : 0u);
        }
    }
    out = std::move(blob);
    return true;
}

// Goes by the kind the table already has, so SetType must come first, as it does in Decode.
void CamTableArray::LoadDefaultTable(CamTable& table) {
    table.RemoveAll();
    switch (table.GetType()) {
        case CamTable::kMFIInc:
            for (auto p : {std::pair{0, 0}, {2, 4}, {2, 4}, {2, 4}}) table.AppendPoint(p.first, p.second, 0);
            break;
        case CamTable::kSpline:
            for (auto p : {std::pair{0, 0}, {2, 4}, {4, 4}, {6, 4}}) table.AppendPoint(p.first, p.second, 0);
            break;
        case CamTable::kTimedIndex:
            for (auto p : {std::pair{2, 4}, {4, 4}, {6, 4}}) table.AppendPoint(p.first, p.second, 0);
            break;
        default:
            for (auto p : {std::pair{0, 0}, {2, 1}, {4, 2}, {6, 2}}) table.AppendPoint(p.first, p.second, 0);
    }
}

CamTableArray::DecodeResult CamTableArray::Decode(const std::vector<uint8_t>& blob, int masterDecimals,
                                                  int followerDecimals, CamTable& table, int* unknownKind,
                                                  int* storedPoints) {
    if (blob.size() < kKindBytes) return DecodeResult::Empty;
    // Two bytes give 0 to 65535, so only the upper bound needs a test.
    const int kind = blob[0] << 8 | blob[1];
    if (kind > CamTable::kTimedIndex) {
        if (unknownKind) *unknownKind = kind;
        return DecodeResult::UnknownKind;
    }
    table.SetType(kind);
    // A timed index blob with extra bytes returns before the RemoveAll further down, so old points
    // have to go here.
    if (kind == CamTable::kTimedIndex) table.RemoveAll();
    if (blob.size() == kKindBytes) {
        LoadDefaultTable(table);
        return DecodeResult::HeaderOnly;
    }
    if (kind == CamTable::kTimedIndex) return DecodeResult::Loaded;
    table.RemoveAll();
    const size_t rec = static_cast<size_t>(RecordSize(kind));
    // The division drops a partial record: 25 bytes of kind 1 leave 23 after the kind word, which
    // is 2 records. With less than one record the table ends up empty and the result is still
    // Loaded.
    const size_t stored = (blob.size() - kKindBytes) / rec;
    if (storedPoints) *storedPoints = static_cast<int>(std::min<size_t>(stored, INT32_MAX));
    const size_t n = std::min(stored, static_cast<size_t>(MaxPoints(kind)));
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kKindBytes + i * rec;
        const double m = FromFixed(Get32(blob, at), masterDecimals);
        const double f = FromFixed(Get32(blob, at + 4), followerDecimals);
        // Records of kind 0 end after 8 bytes; reading on would take bytes of the next point or
        // run past the end of the blob.
        const int interp = kind == CamTable::kMF ? 0 : (blob[at + 8] << 8 | blob[at + 9]);
        table.AppendPoint(m, f, interp);
    }
    return n < stored ? DecodeResult::TooLarge : DecodeResult::Loaded;
}
