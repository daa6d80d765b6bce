// The cam table's points and spans, and its blob: fixed point, records,
// default tables, the size limit and the refusals.
#include "viewkit/editors/CamTableArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Each point is given as {master, follower, interpolation}. The interpolation is a double only so
// that one array type can hold all three, and it is cast back to int here.
CamTable Table(int kind, std::initializer_list<std::array<double, 3>> points) {
    CamTable t;
    t.SetType(kind);
    for (const auto& p : points) t.AppendPoint(p[0], p[1], static_cast<int>(p[2]));
    return t;
}

// The scaled value is cut toward zero unless its fraction reaches about 0.8, so neither plain
// truncation nor round-to-nearest passes: 1.23456789 at 5 decimals scales to 123456.789 and stores
// 123456, while 0.99999 at 4 decimals scales to 9999.9 and stores 10000.
TEST(CamTableBlob, FixedPointRoundsOnlyTheLastFifthAwayFromZero) {
    struct Case {
        double value;
        int decimals;
        int32_t stored;
    };
    const Case cases[] = {
        {1.23456789, 5, 123456}, {-1.23456789, 5, -123456}, {0.99999, 4, 10000}, {0.99997, 4, 9999},
        {0.0, 5, 0},             {2.5, 0, 2},               {2.8, 0, 3},         {-2.8, 0, -3},
        {21474.83647, 5, INT32_MAX}, {-21474.83648, 5, INT32_MIN},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a call that returned true without storing
        // would be noticed.
        int32_t stored = 7;
        ASSERT_TRUE(CamTableArray::ToFixed(c.value, c.decimals, stored)) << c.value;
        EXPECT_EQ(stored, c.stored) << c.value << " with " << c.decimals;
    }
    int32_t stored = 7;
    // The first two values scale to one step beyond INT32_MAX and INT32_MIN. NaN needs its own
    // entry because it compares false with both bounds. A refused value must leave the output as
    // it was.
    for (double v : {21474.83648, -21474.83649, 1e30, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(CamTableArray::ToFixed(v, 5, stored)) << v;
        EXPECT_EQ(stored, 7);
    }
}

TEST(CamTableBlob, RecordsAreBigEndianWithTheKindWordFirst) {
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(CamTableArray::Encode(Table(1, {{1.23456789, -1, 3}}), 5, 4, blob, error));
    // After the kind word come master 123456 (0x0001E240), follower -1 at 4 decimals, which is
    // -10000 in two's complement (0xFFFFD8F0), and a 16-bit interpolation: 10 bytes per record.
    EXPECT_EQ(blob, (std::vector<uint8_t>{0x00, 0x01, 0x00, 0x01, 0xE2, 0x40, 0xFF, 0xFF, 0xD8, 0xF0, 0x00, 0x03}));
    ASSERT_TRUE(CamTableArray::Encode(Table(0, {{2, 1, 4}}), 5, 4, blob, error));
    // Kind 0 records have no interpolation word, so they take 8 bytes and the 4 passed in is
    // dropped. Master 2 becomes 200000 (0x00030D40).
    EXPECT_EQ(blob, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03, 0x0D, 0x40, 0x00, 0x00, 0x27, 0x10}));
    // A timed index stores its kind word alone, whatever points it holds.
    ASSERT_TRUE(CamTableArray::Encode(Table(4, {{2, 4, 0}, {4, 4, 0}}), 5, 4, blob, error));
    EXPECT_EQ(blob, (std::vector<uint8_t>{0x00, 0x04}));
}

TEST(CamTableBlob, DecodesWhatItEncodesAndIgnoresAPartialRecord) {
    for (int kind : {0, 1, 2, 3}) {
        // The values have no more decimals than the 5 and 4 they are stored with, so the round
        // trip loses nothing to rounding.
        const CamTable in = Table(kind, {{0, 0, 0}, {1.5, -2.25, 1}, {3.00001, 7.1234, kind == 3 ? 5.0 : 4.0}});
        std::vector<uint8_t> blob;
        std::string error;
        ASSERT_TRUE(CamTableArray::Encode(in, 5, 4, blob, error));
        blob.push_back(0x12);  // a partial record
        CamTable out;
        ASSERT_EQ(CamTableArray::Decode(blob, 5, 4, out), CamTableArray::DecodeResult::Loaded);
        EXPECT_EQ(out.GetType(), kind);
        ASSERT_EQ(out.Count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(out.GetMaster(i), in.GetMaster(i), 1e-9);
            EXPECT_NEAR(out.GetFollower(i), in.GetFollower(i), 1e-9);
            // Kind 0 stores no interpolation, so it comes back as 0 whatever went in.
            EXPECT_EQ(out.GetInterpolation(i), kind == 0 ? 0 : in.GetInterpolation(i));
        }
    }
}

TEST(CamTableBlob, AKindWordAloneLoadsTheKindsDefaultTable) {
    struct Case {
        int kind;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {0, {{0, 0}, {2, 1}, {4, 2}, {6, 2}}}, {1, {{0, 0}, {2, 1}, {4, 2}, {6, 2}}},
        {2, {{0, 0}, {2, 4}, {2, 4}, {2, 4}}}, {3, {{0, 0}, {2, 4}, {4, 4}, {6, 4}}},
        {4, {{2, 4}, {4, 4}, {6, 4}}},
    };
    for (const Case& c : cases) {
        // Starts from another kind and a point found in no default table, so leftovers from the
        // old contents would show up.
        CamTable t = Table(1, {{9, 9, 1}});
        ASSERT_EQ(CamTableArray::Decode({0, static_cast<uint8_t>(c.kind)}, 5, 4, t),
                  CamTableArray::DecodeResult::HeaderOnly);
        EXPECT_EQ(t.GetType(), c.kind);
        ASSERT_EQ(t.Count(), static_cast<int>(c.points.size())) << c.kind;
        for (int i = 0; i < t.Count(); ++i) {
            EXPECT_EQ(t.GetMaster(i), c.points[static_cast<size_t>(i)].first);
            EXPECT_EQ(t.GetFollower(i), c.points[static_cast<size_t>(i)].second);
        }
    }
    // The rewritten blob of a header-only kind 2 table.
    CamTable t;
    ASSERT_EQ(CamTableArray::Decode({0, 2}, 5, 4, t), CamTableArray::DecodeResult::HeaderOnly);
    std::vector<uint8_t> blob;
    std::string error;
    ASSERT_TRUE(CamTableArray::Encode(t, 5, 4, blob, error));
    // 2 bytes of kind word plus four records of 10.
    EXPECT_EQ(blob.size(), 42u);
    // Bytes 12 to 21 are the second record, after the kind word and the first record: master 2 as
    // 200000, follower 4 as 40000 (0x9C40), interpolation 0.
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 12, blob.begin() + 22),
              (std::vector<uint8_t>{0x00, 0x03, 0x0D, 0x40, 0x00, 0x00, 0x9C, 0x40, 0x00, 0x00}));
}

// A device's blob of 65,535 bytes holds 6,553 spline points, 30 more than a
// blob the editor writes can take: the first 6,523 are read and the caller
// is told how many the blob holds. A 1 MB blob reads no more.
TEST(CamTableBlob, MorePointsThanABlobTakesBackAreToldApart) {
    for (size_t bytes : {size_t{65535}, size_t{1} << 20}) {
        std::vector<uint8_t> blob(bytes, 0);
        blob[1] = 1;
        CamTable t;
        int stored = 0;
        EXPECT_EQ(CamTableArray::Decode(blob, 5, 4, t, nullptr, &stored), CamTableArray::DecodeResult::TooLarge);
        // The count covers whole records after the kind word: (65535 - 2) / 10 = 6553, and 104857
        // for the 1 MB blob.
        EXPECT_EQ(stored, static_cast<int>((bytes - 2) / 10));
        EXPECT_EQ(t.Count(), CamTableArray::MaxPoints(1));
    }
    EXPECT_EQ(CamTableArray::MaxPoints(1), 6523);
    // Exactly the maximum, 65,232 bytes, still loads as a normal table.
    std::vector<uint8_t> fits(2 + 6523 * 10, 0);
    fits[1] = 1;
    CamTable t;
    EXPECT_EQ(CamTableArray::Decode(fits, 5, 4, t), CamTableArray::DecodeResult::Loaded);
    EXPECT_EQ(t.Count(), 6523);
}

// An unknown kind word is not read as some other kind: the table stays as
// it was and the caller is told the word.
TEST(CamTableBlob, AnUnknownKindWordIsRefused) {
    CamTable t = Table(3, {{0, 0, 0}, {1, 1, 5}});
    int unknown = 0;
    // The ten bytes after the word would make one full record of kinds 1 to 3, so the refusal
    // rests on the kind word and not on the length.
    EXPECT_EQ(CamTableArray::Decode({0x00, 0x07, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 4, t, &unknown),
              CamTableArray::DecodeResult::UnknownKind);
    EXPECT_EQ(unknown, 7);
    EXPECT_EQ(t.GetType(), 3);
    EXPECT_EQ(t.Count(), 2);
    // One byte is too short for a kind word, and the table is again left alone.
    EXPECT_EQ(CamTableArray::Decode({0x00}, 5, 4, t), CamTableArray::DecodeResult::Empty);
    EXPECT_EQ(t.Count(), 2);
}

TEST(CamTableBlob, TheSizeLimitNamesTheRealMaximum) {
    struct Case {
        int kind, largest;
    };
    // With the 65,235-byte bound below, 8-byte records give 2 + 8154 * 8 = 65,234 and 10-byte
    // records 2 + 6523 * 10 = 65,232. One more record of either size would make 65,242.
    for (const Case& c : {Case{0, 8154}, Case{1, 6523}, Case{2, 6523}, Case{3, 6523}}) {
        EXPECT_EQ(CamTableArray::MaxPoints(c.kind), c.largest);
        CamTable t;
        t.SetType(c.kind);
        for (int i = 0; i < c.largest; ++i) t.AppendPoint(i, i, 0);
        std::vector<uint8_t> blob;
        std::string error;
        ASSERT_TRUE(CamTableArray::Encode(t, 5, 4, blob, error));
        EXPECT_LE(blob.size(), 65235u);
        // Well past the limit the message still names the maximum, not the count less one.
        for (int i = 0; i < 500; ++i) t.AppendPoint(i, i, 0);
        // A refused encode must not touch the caller's blob, so the last good one is kept for
        // comparison.
        const std::vector<uint8_t> kept = blob;
        EXPECT_FALSE(CamTableArray::Encode(t, 5, 4, blob, error));
        EXPECT_EQ(error, "Error: Cam Table max size exceeded (max points: " + std::to_string(c.largest) + ")");
        EXPECT_EQ(blob, kept);
    }
}

TEST(CamTableBlob, AValueThatDoesNotFitIsRefusedWithAMessage) {
    std::vector<uint8_t> blob{0xAA};
    std::string error;
    // 30000 at 5 decimals is 3,000,000,000, beyond INT32_MAX. The message counts points from zero,
    // so the second one is "Point 1".
    EXPECT_FALSE(CamTableArray::Encode(Table(1, {{0, 0, 0}, {30000, 1, 0}}), 5, 4, blob, error));
    EXPECT_NE(error.find("Point 1"), std::string::npos) << error;
    EXPECT_NE(error.find("Master"), std::string::npos) << error;
    EXPECT_EQ(blob, std::vector<uint8_t>{0xAA});
    // The follower has 4 decimals and so a wider range, but -300000 scales to -3,000,000,000,
    // below INT32_MIN.
    EXPECT_FALSE(CamTableArray::Encode(Table(0, {{0, -300000, 0}}), 5, 4, blob, error));
    EXPECT_NE(error.find("Follower"), std::string::npos) << error;
}

TEST(CamTablePoints, SpansOfAbsoluteAndIncrementalTables) {
    const CamTable abs = Table(1, {{2, 1, 0}, {4, 3, 0}, {7, 4, 0}});
    // In an absolute table a span is a difference. From row 0 the master is measured from that
    // row's own master, 7 - 2 = 5, but the follower from zero, 3 - 0 = 3. A span of one later row
    // is the step from the row before it: 7 - 4 = 3.
    EXPECT_EQ(abs.MasterSpan(0, 2), 5);
    EXPECT_EQ(abs.MasterSpan(2, 2), 3);
    EXPECT_EQ(abs.FollowerSpan(0, 1), 3);
    EXPECT_EQ(abs.FollowerSpan(2, 2), 1);
    EXPECT_EQ(abs.FirstMaster(), 2);
    const CamTable inc = Table(2, {{2, 1, 0}, {4, 3, 0}, {7, 4, 0}});
    EXPECT_EQ(inc.FirstSegment(), 0);
    // Kind 2 rows are increments, so a span is the sum of its rows, row 0 included: 2 + 4 + 7 =
    // 13. The table therefore starts at master 0.
    EXPECT_EQ(inc.MasterSpan(0, 2), 13);
    EXPECT_EQ(inc.FollowerSpan(0, 1), 4);
    EXPECT_EQ(inc.FirstMaster(), 0);
}

TEST(CamTablePoints, IndexesOutsideTheTable) {
    CamTable t = Table(1, {{0, 0, 0}, {1, 1, 0}});
    // Reading past the end gives 0 and the single-field setters ignore a bad index, while a
    // negative read, SetPoint and RemovePoint throw.
    EXPECT_EQ(t.GetMaster(5), 0);
    t.SetMaster(5, 3);  // ignored
    t.SetInterpolation(-1, 3);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_THROW(t.GetMaster(-1), std::invalid_argument);
    EXPECT_THROW(t.SetPoint(2, 0, 0, 0), std::invalid_argument);
    EXPECT_THROW(t.RemovePoint(2), std::invalid_argument);
    // Inserting after the last row is allowed and appends, so the new point is at index 2.
    t.InsertPointAfter(1, 2, 2, 0);
    EXPECT_EQ(t.GetMaster(2), 2);
}

}  // namespace
