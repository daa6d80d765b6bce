// The colouring of program text in the program editor: keywords of the
// program's language, comments (from the comment start to the end of the
// line, and between the block comment marks, also over several lines),
// numbers, quoted texts and labels (a name and its colon opening a line),
// in the colour set stored under the editor's section of the settings, in
// a fixed-width font. GUI thread only.
#pragma once
#include <Qsci/qscilexercustom.h>
#include <QColor>
#include <QFont>

#include <string>
#include <unordered_set>
#include <vector>

class ProgramLexer : public QsciLexerCustom {
public:
    enum Style { kDefault = 0, kComment = 1, kKeyword = 2, kNumber = 3, kString = 4, kLabel = 5, kStyleCount = 6 };
    // Each kind is drawn alike under kVariants style numbers: text of one
    // kind is styled in pieces of a few characters, each piece under a
    // number of its own text, so the editing surface measures a piece once
    // and finds it again in its cache, and a keystroke on a long line
    // measures little more than what changed.
    static constexpr int kVariants = 3;
    // The pieces of a run of one kind: a piece ends after a blank once it
    // holds kPieceMin characters, or at kPieceMax (the surface caches the
    // measures of texts shorter than 30). Pieces end where the text says, so
    // an edit changes the pieces up to the next blank after it only.
    static constexpr int kPieceMin = 8, kPieceMax = 24;
    static constexpr int kStyleNumbers = kStyleCount * kVariants;
    // The kind a style number draws.
    static Style KindOf(int style) { return static_cast<Style>(style % kStyleCount); }

    // The colour set and comment marks as the settings hold them (each
    // missing value its default).
    struct Colours {
        QColor text, background, comment, keyword, number, string, label;
        std::string lineComment = "'", blockStart = "/*", blockEnd = "*/";
        bool operator==(const Colours&) const = default;
    };
    static Colours ReadColours();

    explicit ProgramLexer(QObject* parent = nullptr);

    const char* language() const override { return "Program"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Applies a colour set; false when it is the one applied already.
    bool SetColours(const Colours& colours);
    const Colours& GetColours() const { return m_colours; }
    // The keywords of the program's language (compared without case). A
    // keyword of wholeStatements is a statement alone: it is coloured only
    // when nothing but blanks or a comment follows it on its line, and when
    // something does, no word after it on that line is coloured either.
    void SetKeywords(const std::vector<std::string>& words, const std::vector<std::string>& wholeStatements = {});
    bool IsKeyword(const std::string& word) const;
    // The font of every style: fixed width, at the point size given.
    void SetBaseFont(qreal pointSize);

private:
    void ApplyStyles();
    Colours m_colours;
    std::unordered_set<std::string> m_keywords;  // upper case
    std::unordered_set<std::string> m_wholeStatements;  // upper case
    QFont m_font;
};
