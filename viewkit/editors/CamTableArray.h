// The cam table blob, the value of a cam instance's CamTableArray parameter:
// a big-endian kind word, then one record per point (kind 0: master and
// follower, signed 32-bit fixed point; kinds 1-3: the same and a 16-bit
// interpolation number; kind 4: none).
#pragma once
#include "viewkit/editors/CamTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CamTableArray {
public:
    static constexpr int kMaxBytes = 65235;
    static constexpr int kKindBytes = 2;

    // Bytes of one point record of a kind (kind 4 stores none).
    static int RecordSize(int kind) { return kind == CamTable::kMF ? 8 : 10; }
    // The most points a blob of the kind holds: 8154 for kind 0, 6523 otherwise.
    static int MaxPoints(int kind) { return (kMaxBytes - kKindBytes) / RecordSize(kind); }
    static bool IsValidSize(int kind, int points) { return points <= MaxPoints(kind); }
    // "Error: Cam Table max size exceeded (max points: %d)" with the real maximum.
    static std::string SizeErrorText(int kind);

    // Fixed point with `decimals` places: only fractions of 0.8 and more
    // round away from zero. False when the value is not finite or does not
    // fit a signed 32-bit number.
    static bool ToFixed(double value, int decimals, int32_t& stored);
    static double FromFixed(int32_t stored, int decimals);

    // The table as a blob. False, with the message in error, when it is too
    // large or a value does not fit; out is then untouched.
    static bool Encode(const CamTable& table, int masterDecimals, int followerDecimals, std::vector<uint8_t>& out,
                       std::string& error);

    enum class DecodeResult {
        Loaded,        // kind and points read
        HeaderOnly,    // a kind word alone: the kind's default table is loaded
        Empty,         // shorter than a kind word: nothing read
        UnknownKind,   // a kind word above 4: nothing read, the table untouched
        TooLarge,      // more points than a blob can take back: the first MaxPoints read
    };
    // Reads a blob into the table (its kind and points; a partial last
    // record is ignored). An unknown kind word leaves the table as it was.
    // A blob of more points than Encode can write (a device's blob may hold
    // 6553 points where the editor writes 6523) gives TooLarge, with the
    // number of points it holds in storedPoints.
    static DecodeResult Decode(const std::vector<uint8_t>& blob, int masterDecimals, int followerDecimals,
                               CamTable& table, int* unknownKind = nullptr, int* storedPoints = nullptr);
    // Replaces the points by the default table of the table's kind.
    static void LoadDefaultTable(CamTable& table);
};
