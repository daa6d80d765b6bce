/*
 * Turns program text into Scintilla style bytes, one for each byte of text. styleText scans whole
 * lines, using the comment marks in m_colours and the two keyword sets, and writes the plain kind
 * of every byte; NumberPieces then spreads each kind over its variant numbers before the result
 * goes to the editor. A block comment is carried from one call to the next in Scintilla's line
 * state. ApplyStyles gives all variants of a kind the same look, so it has to run after each
 * change of font or colours, while a change of marks or keywords needs the text scanned again
 * through recolor.
 */
#include "viewkit/editors/ProgramLexer.h"

#include "corelib/TqlWinRegistry.h"
#include "platform/settings.h"

#include <Qsci/qsciscintilla.h>
#include <QFontDatabase>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>

namespace {

// "r,g,b" as the settings keep a colour; fallback when it does not read.
QColor ParseColour(const std::string& text, QColor fallback) {
    std::istringstream in(text);
    int c[3] = {};
    char comma = 0;
    // All three numbers must read and lie within 0 to 255: "0,128,0" is taken, while "0,300,0" or
    // "0,128" gives the fallback.
    if (!(in >> c[0] >> comma >> c[1] >> comma >> c[2])) return fallback;
    for (int v : c)
        if (v < 0 || v > 255) return fallback;
    return QColor(c[0], c[1], c[2]);
}

// The parameters are unsigned char because the character tests are undefined for negative values,
// which bytes above 127 can be in a plain char.
bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_'; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_'; }

bool StartsWith(const QByteArray& text, qsizetype at, const std::string& mark) {
    // An empty mark never matches. That is how an empty setting turns a comment form off, and it
    // keeps styleText from advancing by zero bytes forever.
    if (mark.empty() || at + static_cast<qsizetype>(mark.size()) > text.size()) return false;
    return std::equal(mark.begin(), mark.end(), text.constData() + at);
}

// Line state bit: the line ends inside a block comment.
constexpr int kOpenBlock = 1;

// Gives each piece of each run of one kind a style number of that kind:
// chosen by the piece's own text, and not the number of the piece before,
// so that the surface sees each piece apart and the same text under the
// same number wherever the run begins.
void NumberPieces(const QByteArray& text, QByteArray& styles) {
    // Both arrays must have the same length, and styles must still hold plain kinds. The end of a
    // run is found before the run is rewritten, so the next run is always read unchanged.
    const qsizetype n = styles.size();
    qsizetype run = 0;
    while (run < n) {
        const char kind = styles[run];
        qsizetype runEnd = run + 1;
        while (runEnd < n && styles[runEnd] == kind) ++runEnd;
        int previous = -1;
        for (qsizetype piece = run; piece < runEnd;) {
            qsizetype end = piece;
            uint32_t hash = 2166136261u;
            while (end < runEnd) {
                const char ch = text[end++];
                hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
                // In the comment "' speed of axis" the first piece is "' speed ", as its blank is
                // the eighth character; "of axis" is cut off by the end of the run.
                if (end - piece >= ProgramLexer::kPieceMax ||
                    (end - piece >= ProgramLexer::kPieceMin && (ch == ' ' || ch == '\t')))
                    break;
            }
            int variant = static_cast<int>(hash % ProgramLexer::kVariants);
            // Two equal numbers side by side would merge into one longer piece for the surface, so
            // the later one moves on to the next variant.
            if (variant == previous) variant = (variant + 1) % ProgramLexer::kVariants;
            previous = variant;
            // Adding multiples of kStyleCount keeps the kind recoverable: keyword 2 in variant 1
            // becomes 8, and KindOf(8) is 8 % 6 = 2.
            std::fill(styles.begin() + piece, styles.begin() + end,
                      static_cast<char>(kind + variant * ProgramLexer::kStyleCount));
            piece = end;
        }
        run = runEnd;
    }
}

}  // namespace

ProgramLexer::Colours ProgramLexer::ReadColours() {
    const char* s = TqlWinRegistry::kEditorSection;
    auto colour = [s](const char* key, const char* def) {
        // The default serves twice: for a key that is missing and for a stored value that does not
        // parse.
        return ParseColour(plat::GetProfileString(s, key, def), ParseColour(def, Qt::black));
    };
    Colours c;
    c.text = colour("Default Text", "0,0,0");
    c.background = colour("Background", "255,255,255");
    c.comment = colour("Comment", "0,128,0");
    c.keyword = colour("Keyword", "0,0,255");
    c.string = colour("Quote", "0,128,64");
    // Numbers take the second quote colour and labels the keyword colour
    // (in bold), so the one colour set of the settings colours them too.
    c.number = colour("SQuote", "255,0,0");
    c.label = c.keyword;
    c.lineComment = plat::GetProfileString(s, "Comment Start 1", "'");
    c.blockStart = plat::GetProfileString(s, "Comment Start 2", "/*");
    c.blockEnd = plat::GetProfileString(s, "Comment End 2", "*/");
    // Half a pair is dropped whole. A start without an end would turn everything after it into
    // comment.
    if (c.blockStart.empty() != c.blockEnd.empty()) c.blockStart.clear(), c.blockEnd.clear();
    return c;
}

ProgramLexer::ProgramLexer(QObject* parent) : QsciLexerCustom(parent) {
    SetBaseFont(10);
    // SetBaseFont has already applied the styles, but with colours not yet read, hence the second
    // ApplyStyles.
    m_colours = ReadColours();
    ApplyStyles();
}

QString ProgramLexer::description(int style) const {
    // QScintilla takes an empty description to mean that the style does not exist, so every
    // variant number must have one, not just the first six.
    if (style < 0 || style >= kStyleNumbers) return {};
    switch (KindOf(style)) {
    case kDefault: return "Default";
    case kComment: return "Comment";
    case kKeyword: return "Keyword";
    case kNumber: return "Number";
    case kString: return "String";
    case kLabel: return "Label";
    default: return {};
    }
}

bool ProgramLexer::SetColours(const Colours& colours) {
    if (colours == m_colours) return false;
    m_colours = colours;
    ApplyStyles();
    // The set also holds the comment marks, so the text is scanned again and not merely redrawn.
    if (editor()) editor()->recolor();
    return true;
}

void ProgramLexer::SetKeywords(const std::vector<std::string>& words, const std::vector<std::string>& wholeStatements) {
    auto fill = [](std::unordered_set<std::string>& set, const std::vector<std::string>& from) {
        set.clear();
        for (std::string w : from) {
            std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (!w.empty()) set.insert(w);
        }
    };
    fill(m_keywords, words);
    // styleText looks a word up here only after finding it in m_keywords, so a whole statement has
    // to be in both lists to be coloured.
    fill(m_wholeStatements, wholeStatements);
    if (editor()) editor()->recolor();
}

bool ProgramLexer::IsKeyword(const std::string& word) const {
    std::string w = word;
    std::transform(w.begin(), w.end(), w.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return m_keywords.count(w) != 0;
}

void ProgramLexer::SetBaseFont(qreal pointSize) {
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setStyleHint(QFont::Monospace);
    m_font.setFixedPitch(true);
    // A size of zero or less keeps the size of the system's fixed font.
    if (pointSize > 0) m_font.setPointSizeF(pointSize);
    ApplyStyles();
}

void ProgramLexer::ApplyStyles() {
    setDefaultFont(m_font);
    setDefaultColor(m_colours.text);
    setDefaultPaper(m_colours.background);
    // Indexed by kind, so the order must follow the Style enum.
    const QColor colours[kStyleCount] = {m_colours.text,   m_colours.comment, m_colours.keyword,
                                         m_colours.number, m_colours.string,  m_colours.label};
    for (int style = 0; style < kStyleNumbers; ++style) {
        QFont f = m_font;
        f.setBold(KindOf(style) == kLabel);
        setFont(f, style);
        setColor(colours[KindOf(style)], style);
        setPaper(m_colours.background, style);
    }
}

void ProgramLexer::styleText(int start, int end) {
    QsciScintilla* e = editor();
    if (!e || end <= start) return;
    // From the start of the first line, so that labels and comments are seen whole.
    const long firstLine = e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long from = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstLine));
    // Runs to the end of the last line, because the label and whole-statement tests look ahead of
    // the word they judge.
    const long lastLine = e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    const long to = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLine));
    QByteArray text(static_cast<qsizetype>(to - from), '\0');
    // Scintilla adds a closing NUL after the text; QByteArray keeps room for one byte past its
    // size.
    if (!text.isEmpty()) e->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, text.data());
    QByteArray styles(text.size(), static_cast<char>(kDefault));

    // The line before tells whether the text begins inside a block comment; the first line of the
    // document has none before it.
    bool inBlock = firstLine > 0 &&
                   (e->SendScintilla(QsciScintilla::SCI_GETLINESTATE, static_cast<unsigned long>(firstLine - 1)) & kOpenBlock);
    long line = firstLine;
    bool lineStart = true;  // only blanks so far on this line
    // A whole statement's keyword was followed by more on this line: from
    // there the line holds no keyword of the language.
    bool pastWholeStatement = false;
    const Colours& c = m_colours;
    auto mark = [&styles](qsizetype from, qsizetype to, Style s) {
        std::fill(styles.begin() + from, styles.begin() + to, static_cast<char>(s));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            // Stored before the line number moves on. The other flags start afresh on the next
            // line, but inBlock carries over.
            e->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), inBlock ? kOpenBlock : 0);
            if (inBlock) styles[i] = kComment;
            ++line, ++i, lineStart = true, pastWholeStatement = false;
            continue;
        }
        if (inBlock) {
            if (StartsWith(text, i, c.blockEnd)) {
                mark(i, i + static_cast<qsizetype>(c.blockEnd.size()), kComment);
                i += static_cast<qsizetype>(c.blockEnd.size());
                inBlock = false;
            } else {
                styles[i++] = kComment;
            }
            continue;
        }
        if (StartsWith(text, i, c.blockStart)) {
            mark(i, i + static_cast<qsizetype>(c.blockStart.size()), kComment);
            i += static_cast<qsizetype>(c.blockStart.size());
            inBlock = true;
            lineStart = false;
            continue;
        }
        // Tested before quotes and words, so nothing inside a comment is taken for either. The
        // scan stops short of the line break, which the branch above needs to store the line
        // state.
        if (StartsWith(text, i, c.lineComment)) {
            qsizetype j = i;
            while (j < n && text[j] != '\r' && text[j] != '\n') ++j;
            mark(i, j, kComment);
            i = j;
            continue;
        }
        if (ch == '"') {
            qsizetype j = i + 1;
            while (j < n && text[j] != '"' && text[j] != '\r' && text[j] != '\n') ++j;
            // A closing quote belongs to the string; an unclosed string ends with its line and
            // does not colour the next one.
            if (j < n && text[j] == '"') ++j;
            mark(i, j, kString);
            i = j, lineStart = false;
            continue;
        }
        if (IsWordStart(ch)) {
            qsizetype j = i;
            while (j < n && IsWordChar(static_cast<unsigned char>(text[j]))) ++j;
            // The colon must touch the name: "Start:" and an indented "  Start:" are labels,
            // "Start :" is not.
            if (lineStart && j < n && text[j] == ':') {
                mark(i, j + 1, kLabel);
                i = j + 1;
            } else {
                std::string w(text.constData() + i, static_cast<size_t>(j - i));
                for (char& x : w) x = static_cast<char>(std::toupper(static_cast<unsigned char>(x)));
                // A word after a dot is a member name, so "Stop" in "Axis.Stop" stays plain even
                // if it is a keyword.
                if (!pastWholeStatement && (i == 0 || text[i - 1] != '.') && m_keywords.count(w)) {
                    bool keyword = true;
                    if (m_wholeStatements.count(w)) {
                        qsizetype k = j;
                        while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
                        // With STOP as a whole statement, "STOP ' wait" colours it; in "STOP = 1"
                        // the scan meets "=", so STOP stays plain and so does every later keyword
                        // on the line.
                        keyword = k == n || text[k] == '\r' || text[k] == '\n' || StartsWith(text, k, c.lineComment) ||
                                  StartsWith(text, k, c.blockStart);
                        pastWholeStatement = !keyword;
                    }
                    if (keyword) mark(i, j, kKeyword);
                }
                i = j;
            }
            lineStart = false;
            continue;
        }
        if (std::isdigit(ch)) {
            qsizetype j = i;
            while (j < n && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
            // A number inside a dotted name ("Index.1.Dist") is part of the name.
            const bool inName = (i > 0 && text[i - 1] == '.' && i > 1 && IsWordChar(static_cast<unsigned char>(text[i - 2]))) ||
                                (j < n && IsWordStart(static_cast<unsigned char>(text[j])));
            // "12.5" is coloured, and so is the 5 in " .5", where no name stands before the dot.
            // Digits running straight into a letter, as in "5ms", stay plain.
            if (!inName) mark(i, j, kNumber);
            i = j, lineStart = false;
            continue;
        }
        // Blanks and carriage returns leave lineStart set, which lets an indented name still be a
        // label.
        if (ch != ' ' && ch != '\t' && ch != '\r') lineStart = false;
        ++i;
    }
    if (n == 0 || text[n - 1] != '\n')
        e->SendScintilla(QsciScintilla::SCI_SETLINESTATE, static_cast<unsigned long>(line), inBlock ? kOpenBlock : 0);
    // Has to wait for the end of the scan, since pieces are cut from complete runs of plain kinds.
    NumberPieces(text, styles);
    // Styling starts at the beginning of the line, not at the position asked for, because the
    // first style byte belongs there.
    startStyling(from);
    e->SendScintilla(QsciScintilla::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()), styles.constData());
}
