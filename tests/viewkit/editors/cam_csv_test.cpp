// Cam CSV files: what is written (read back with Python's csv module), and
// reads that take a whole file or nothing.
#include "viewkit/editors/CamCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the cam table's CSV writer and reader against each other, against fixed text and against
// an independent parser. Each test gets a fresh fixture and so an empty temporary folder, which
// goes away with it. Tables built in memory are written by CamCsv::Write, then compared byte for
// byte, through Python, or by reading them back. Hand-written files go the other way, into
// CamCsv::Read, to show what it accepts and what it refuses.
struct CamCsvFiles : ::testing::Test {
    QTemporaryDir dir;
    std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
    // Writes the bytes as given, with no line-end conversion, and replaces an earlier file of that
    // name, so loops can reuse one name. It returns the full path so that the call can stand
    // inside a call to Read.
    std::string WriteText(const char* name, const std::string& text) {
        QFile f(QString::fromStdString(Path(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
        return Path(name);
    }
    // Each point is master, follower and interpolation; the last travels as a double only to fit
    // the array and is cut back to an int.
    static CamTable Table(int kind, std::initializer_list<std::array<double, 3>> points) {
        CamTable t;
        t.SetType(kind);
        for (const auto& p : points) t.AppendPoint(p[0], p[1], static_cast<int>(p[2]));
        return t;
    }
    // The data rows of a file as Python's csv module reads them.
    static QJsonArray PythonRows(const std::string& path) {
        QProcess python;
        // After -c the path arrives as sys.argv[1]. newline='' hands the CRLF ends to the csv
        // module untouched, and the filter drops blank rows, those starting with ';' and the '['
        // tag, leaving the points as lists of strings.
        python.start("/usr/bin/python3",
                     {"-c",
                      "import csv, json, sys\n"
                      "rows = [r for r in csv.reader(open(sys.argv[1], newline=''))\n"
                      "        if r and r[0].strip() and not r[0].lstrip().startswith((';', '['))]\n"
                      "print(json.dumps(rows))\n",
                      QString::fromStdString(path)});
        python.waitForFinished(30000);
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Output that is not JSON yields an empty array, so the row counts the callers check would
        // fail.
        return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    }
};

TEST_F(CamCsvFiles, TheDefaultMasterFollowerTableAsWritten) {
    const CamTable t = Table(0, {{0, 0, 0}, {2, 1, 0}, {4, 2, 0}, {6, 2, 0}});
    std::string error;
    ASSERT_TRUE(CamCsv::Write(t, Path("mf.csv"), error)) << error;
    QFile f(QString::fromStdString(Path("mf.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as raw bytes: the file is opened without text mode, so the CRLF ends, the six
    // decimals and the point count in the header all matter.
    EXPECT_EQ(f.readAll().toStdString(),
              "; Coldmere Caldris Pro CAM Table\r\n"
              "; Number of points in table = 4\r\n"
              "; Table is formated as a Master-Follower\r\n"
              "; MF interpolation is fixed at linear\r\n"
              "[MF]  ; Table Format Type definition\r\n"
              "\r\n"
              ";<Master>,<Follower>\r\n"
              "0.000000,0.000000\r\n2.000000,1.000000\r\n4.000000,2.000000\r\n6.000000,2.000000\r\n");
    const QJsonArray rows = PythonRows(Path("mf.csv"));
    ASSERT_EQ(rows.size(), 4);
    // Row 1 is the second point, (2, 1). The cells are compared as text, so the number of decimals
    // counts too.
    EXPECT_EQ(rows[1].toArray(), (QJsonArray{"2.000000", "1.000000"}));
}

// The export replaces the file whole and never writes through a link
// planted at its name: the link's target keeps its contents.
TEST_F(CamCsvFiles, TheExportNeverWritesThroughALink) {
    const std::string target = Path("target.csv");
    WriteText("target.csv", "keep");
    const std::string link = Path("linked.csv");
    QFile::remove(QString::fromStdString(link));
    ASSERT_TRUE(QFile::link(QString::fromStdString(target), QString::fromStdString(link)));
    std::string error;
    ASSERT_TRUE(CamCsv::Write(Table(0, {{0, 0, 0}, {1, 1, 0}}), link, error)) << error;
    QFile kept(QString::fromStdString(target));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), "keep");
    // The name itself must now be an ordinary file: the link was replaced, not followed.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(link)).isSymLink());
    EXPECT_FALSE(CamCsv::Write(Table(0, {{0, 0, 0}}), Path("no/such/folder.csv"), error));
    // rfind from position 0 tests for a prefix; the cause after it is left open.
    EXPECT_EQ(error.rfind("Unable to open " + Path("no/such/folder.csv") + ", cause: ", 0), 0u) << error;
}

TEST_F(CamCsvFiles, EveryKindReadsBackWhatItWrote) {
    for (int kind : {0, 1, 2, 3}) {
        // Kind 0 gets interpolation 2 at its middle point on purpose: its file has no such column,
        // so 0 must come back. The other kinds must return theirs, for example 5 for kind 3. The
        // masters and followers are exact in six decimals, so the round trip loses nothing.
        const CamTable t = Table(kind, {{0, 0, 0}, {1.25, -3.5, kind == 3 ? 5.0 : 2.0}, {2.5, 7, kind == 0 ? 0.0 : 4.0}});
        std::string error;
        const std::string path = Path("kind.csv");
        ASSERT_TRUE(CamCsv::Write(t, path, error)) << error;
        const QJsonArray rows = PythonRows(path);
        ASSERT_EQ(rows.size(), 3) << kind;
        EXPECT_EQ(rows[1].toArray().size(), kind == 0 ? 2 : 3);
        EXPECT_DOUBLE_EQ(rows[1].toArray()[1].toString().toDouble(), -3.5);
        std::vector<tagSegment> points;
        ASSERT_TRUE(CamCsv::Read(path, kind, points, error)) << error;
        ASSERT_EQ(points.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(points[static_cast<size_t>(i)].master, t.GetMaster(i));
            EXPECT_DOUBLE_EQ(points[static_cast<size_t>(i)].follower, t.GetFollower(i));
            EXPECT_EQ(points[static_cast<size_t>(i)].interpolation, kind == 0 ? 0 : t.GetInterpolation(i));
        }
    }
}

// Every refused file leaves the points as they were and says why.
TEST_F(CamCsvFiles, AFaultyFileIsRefusedWhole) {
    struct Case {
        const char* name;
        int kind;
        const char* text;
        const char* message;
    };
    // A 1 with 400 zeros is beyond the largest double, about 1.8e308. The string is a named local
    // because the case below keeps only its c_str() pointer.
    const std::string huge = "[MF]\n0,0\n1" + std::string(400, '0') + ",2\n";
    // Where a value is malformed, a good 0,0 line precedes it, so a reader that stored points as
    // it went would be caught. In "1.5;comment" the comment starts at the ';', which leaves a
    // master without a follower, yet the message quotes the whole line.
    const Case cases[] = {
        {"other kind", 1, "[MF]\n0,0\n", "The Cam Table format [MFI-Abs] does not match the CSV file format [MF] ."},
        {"point before tag", 0, "1,2\n[MF]\n0,0\n", "Missing Cam Table type definition"},
        {"no tag", 0, "; nothing\n", "Missing Cam Table type definition"},
        {"comment cuts follower", 0, "[MF]\n0,0\n1.5;comment\n", "Illegal Follower value in Line \"1.5;comment\" ."},
        {"exponent", 0, "[MF]\n0,0\n1e3,2\n", "Illegal Master value in Line \"1e3,2\" ."},
        {"two points", 0, "[MF]\n0,0\n1.2.3,2\n", "Illegal Master value"},
        {"sign alone", 0, "[MF]\n0,0\n-,2\n", "Illegal Master value"},
        {"point alone", 0, "[MF]\n0,0\n1,.\n", "Illegal Follower value"},
        {"plus alone", 1, "[MFI-Abs]\n0,0,0\n1,2,+\n", "Illegal Interpolation value"},
        {"fractional interpolation", 1, "[MFI-Abs]\n0,0,0\n1,2,1.5\n", "Illegal Interpolation value"},
        {"missing interpolation", 3, "[Cubic-Spline]\n0,0,0\n1,2\n", "Illegal Interpolation value"},
        {"too many fields", 0, "[MF]\n0,0\n1,2,3\n", "Too many values"},
        {"huge", 0, huge.c_str(), "Illegal Master value"},
    };
    for (const Case& c : cases) {
        std::vector<tagSegment> points(2);
        // The second point carries 42 as a marker: clearing, appending to or overwriting the
        // caller's points would change the size or this value.
        points[1].master = 42;
        std::string error;
        bool opened = false;
        EXPECT_FALSE(CamCsv::Read(WriteText("bad.csv", c.text), c.kind, points, error, &opened)) << c.name;
        EXPECT_TRUE(opened);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        ASSERT_EQ(points.size(), 2u) << c.name;
        EXPECT_EQ(points[1].master, 42) << c.name;
    }
    std::vector<tagSegment> points;
    std::string error;
    // Starts as true, so the false expected below has to come from Read. The cases above start it
    // at false for the same reason.
    bool opened = true;
    EXPECT_FALSE(CamCsv::Read(Path("missing.csv"), 0, points, error, &opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "Unable to open " + Path("missing.csv"));
}

TEST_F(CamCsvFiles, SeparatorsSignsAndTheTimedIndex) {
    std::vector<tagSegment> points;
    std::string error;
    // The comment, the empty line and the lone comma before the tag are skipped. Commas, blanks
    // and tabs all separate, and a run of them counts once: "+3", tab, "-4.5,,1" gives 3, -4.5 and
    // 1. A number may also start or end with its point, as .5 and 7. do.
    ASSERT_TRUE(CamCsv::Read(WriteText("ok.csv", "; c\n\n,\n[MFI-Abs] ; tag\n1 2 0\n+3\t-4.5,,1\n.5, 7., 5\r\n"), 1,
                             points, error))
        << error;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].master, 3);
    EXPECT_EQ(points[1].follower, -4.5);
    EXPECT_EQ(points[2].master, 0.5);
    EXPECT_EQ(points[2].follower, 7);
    EXPECT_EQ(points[2].interpolation, 5);  // the kind's rules apply when the table takes it
    ASSERT_TRUE(CamCsv::Read(WriteText("ti.csv", "[TIndex]\n1,2\n"), 4, points, error)) << error;
    EXPECT_TRUE(points.empty());
}

TEST_F(CamCsvFiles, TheSizeLimitCountsEveryPointLine) {
    std::string text = "[MFI-Abs]\n";
    // Masters run from 0 to 6523, which makes 6524 lines, one more than the limit.
    for (int i = 0; i < 6524; ++i) text += std::to_string(i) + ",0,0\n";
    std::vector<tagSegment> points;
    std::string error;
    EXPECT_FALSE(CamCsv::Read(WriteText("big.csv", text), 1, points, error));
    EXPECT_EQ(error, "Error: Cam Table max size exceeded (max points: 6523)");
    // Cuts the last line, the one with master 6523, and leaves exactly 6523 points, the most that
    // is accepted.
    text.erase(text.rfind("6523,"));
    ASSERT_TRUE(CamCsv::Read(WriteText("big.csv", text), 1, points, error)) << error;
    EXPECT_EQ(points.size(), 6523u);
}

}  // namespace
