// The RTF reader of the help view. One pass over the bytes with an explicit stack of group states (no
// recursion, whatever the nesting); the text of a paragraph is gathered in runs of equal formatting and
// written to the document when the paragraph ends, because RTF gives a paragraph's formatting at its
// end. Table rows are gathered cell by cell and written when the row ends.
#include "platform/RtfReader.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Rtf {
namespace {

// One RTF twip is 1/1440 inch; the document works in pixels of 1/96 inch.
constexpr double kTwipsPerPixel = 15.0;
// Sizes the two arrays in ParaState, so an index into them must stay below it; \tx drops further
// stops. ParaState counts them in a uint8_t, which bounds how far this can be raised.
constexpr int kMaxTabs = 16;
// Past this many fonts commitFont takes no new number, but a number already in the table can still
// be redefined.
constexpr int kMaxFonts = 1024;
constexpr int kMaxColors = 1024;
constexpr qsizetype kMaxNameChars = 256;
constexpr qsizetype kMaxFieldChars = 4096;
// In pixels, compared with the size the image reports before its pixels are decoded, so a huge
// picture costs no memory.
constexpr int kMaxImageSide = 8192;
// In pixels of the document, applied to the width and the height after goal size and scaling have
// been worked out.
constexpr int kMaxShownSide = 4000;
constexpr qsizetype kMaxCellParagraphs = 1000;
// Counted over the whole document. Once it is reached textChar takes no more text, while groups,
// paragraphs and rows go on being followed.
constexpr qsizetype kMaxRuns = 200000;
constexpr qsizetype kMaxRunsPerParagraph = 2000;

// Where the bytes of a group go. It is part of State, so nested groups inherit it and the closing
// brace brings back the outer one; that is how everything inside a skipped group is skipped too.
enum class Dest : uint8_t { Text, Skip, FontTable, ColorTable, Picture, FieldInst };

// The formatting that splits text into runs: textChar compares it whole through operator==, so a
// new field here starts a new run whenever it changes. It is copied with State at each opening
// brace.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    int8_t vertical = 0; // 1 superscript, -1 subscript
    int font = -1;       // -1: the default font (\deff)
    // Half points, as \fs gives them: 24 is 12 pt.
    int halfPoints = 24;
    int fg = 0; // colour table index; 0 = automatic
    int bg = 0;
    int link = -1; // index of the open field whose result this text is
    bool operator==(const CharState &) const = default;
};

// Paragraph formatting as read, with lengths in twips; blockFormat turns them into pixels when the
// paragraph is taken. \pard sets all of it back to these defaults.
struct ParaState {
    uint8_t align = 0; // 0 left, 1 centre, 2 right, 3 justified
    // Left, right and first-line indent, space before and after, and line spacing. A left indent
    // of 720 becomes 720 / 15 = 48 pixels.
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    // Set by \intbl and cleared by \pard. While it is set, \par adds a paragraph to the current
    // cell instead of writing it to the document.
    bool inTable = false;
    uint8_t tabCount = 0;
    // Kind for the next \tx, which uses it up and puts it back to 0, because RTF names the kind
    // before the position.
    uint8_t nextTabKind = 0; // 0 left, 1 centre, 2 right, 3 decimal
    std::array<int, kMaxTabs> tabPos{};
    std::array<uint8_t, kMaxTabs> tabKind{};
};

// What an opening brace saves and a closing brace restores. Whatever must outlive a group, such as
// the font and colour tables, the row definition or the code page, is a member of Reader instead.
struct State {
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int uc = 1;         // characters that follow \uN as its substitute
    int instField = -1; // the field whose instruction this group holds
};

struct Font {
    QString name;
    // -1 until \fcharset is read; codePageOfCharset answers -1 for it and the document's code page
    // is used.
    int charset = -1;
    uint8_t family = 0; // 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech
};

// An open \field group. The instruction text gathers in inst while its group is read, and \fldrslt
// works out href from it; with an empty href the result is shown as plain text.
struct Field {
    int depth = 0; // stack depth of the \field group
    QString inst;
    QString href;
};

// A piece of a paragraph in one format. The format is complete when the run is made, so later
// changes to the fields or to the current state do not reach it.
struct Run {
    QString text;
    QTextCharFormat format; // a QTextImageFormat for a picture
    bool image = false;
};

struct Paragraph {
    QList<Run> runs;
    QTextBlockFormat format;
    QTextCharFormat mark; // the format of the paragraph mark: the height of an empty line
};

// The picture being read. The data comes as hex digits through textByte or as raw bytes through
// binary, and finishPicture turns it into an image run when the group at depth closes.
struct Picture {
    bool active = false;
    int depth = 0;
    int kind = 0; // 1 PNG, 2 JPEG, 0 not shown
    // The goal sizes are twips and the scales are percent. A goal of 0 means none was given, and
    // the image's own pixel size is used.
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int high = -1; // first hex digit of an unfinished byte
    bool tooLarge = false;
    QByteArray data;
};

// clang-format off
enum class Kw {
    // destinations
    Fonttbl, Colortbl, SkipDest, Field, Fldinst, Fldrslt, Pict, Transparent,
    // character formatting
    Plain, B, I, Ul, UlNone, Strike, F, Fs, Cf, Cb, Super, Sub, NoSuperSub,
    // paragraph formatting
    Pard, Ql, Qc, Qr, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, InTbl, Tx, Tqc, Tqr, Tqdec,
    // breaks and special characters
    Par, Line, Tab, Cell, Row, Emdash, Endash, Emspace, Enspace, Bullet, Lquote, Rquote, Ldblquote,
    Rdblquote, U, Uc,
    // tables
    Trowd, Cellx, Clcbpat, Trleft, Trqc, Trqr, Trql,
    // document
    Ansi, Mac, Pc, Pca, Ansicpg, Deff,
    // font and colour tables
    Fcharset, Fnil, Froman, Fswiss, Fmodern, Fscript, Fdecor, Ftech, Red, Green, Blue,
    // pictures
    Pngblip, Jpegblip, OtherBlip, Picw, Pich, Picwgoal, Pichgoal, Picscalex, Picscaley, Bin,
};
// clang-format on

const std::unordered_map<std::string_view, Kw> &keywords()
{
    // clang-format off
    static const std::unordered_map<std::string_view, Kw> map = {
        {"fonttbl", Kw::Fonttbl}, {"colortbl", Kw::Colortbl}, {"field", Kw::Field},
        {"fldinst", Kw::Fldinst}, {"fldrslt", Kw::Fldrslt}, {"pict", Kw::Pict},
        {"shppict", Kw::Transparent}, {"ud", Kw::Transparent}, {"upr", Kw::Transparent},
        {"stylesheet", Kw::SkipDest}, {"info", Kw::SkipDest}, {"header", Kw::SkipDest},
        {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest},
        {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest}, {"footerr", Kw::SkipDest},
        {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest}, {"annotation", Kw::SkipDest},
        {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest}, {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest},
        {"nonshppict", Kw::SkipDest}, {"listtable", Kw::SkipDest}, {"listoverridetable", Kw::SkipDest},
        {"revtbl", Kw::SkipDest}, {"rsidtbl", Kw::SkipDest}, {"filetbl", Kw::SkipDest},
        {"pn", Kw::SkipDest}, {"pntxta", Kw::SkipDest}, {"pntxtb", Kw::SkipDest},
        {"objdata", Kw::SkipDest}, {"template", Kw::SkipDest}, {"bkmkstart", Kw::SkipDest},
        {"bkmkend", Kw::SkipDest}, {"themedata", Kw::SkipDest}, {"datastore", Kw::SkipDest},
        {"latentstyles", Kw::SkipDest}, {"generator", Kw::SkipDest}, {"xmlnstbl", Kw::SkipDest},
        {"plain", Kw::Plain}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul}, {"uld", Kw::Ul},
        {"uldb", Kw::Ul}, {"ulw", Kw::Ul}, {"ulth", Kw::Ul}, {"uldash", Kw::Ul}, {"ulwave", Kw::Ul},
        {"ulnone", Kw::UlNone}, {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"f", Kw::F},
        {"fs", Kw::Fs}, {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"highlight", Kw::Cb}, {"chcbpat", Kw::Cb},
        {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub},
        {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qc", Kw::Qc}, {"qr", Kw::Qr}, {"qj", Kw::Qj},
        {"li", Kw::Li}, {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri}, {"fi", Kw::Fi},
        {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"intbl", Kw::InTbl},
        {"tx", Kw::Tx}, {"tqc", Kw::Tqc}, {"tqr", Kw::Tqr}, {"tqdec", Kw::Tqdec},
        {"par", Kw::Par}, {"sect", Kw::Par}, {"page", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab},
        {"cell", Kw::Cell}, {"nestcell", Kw::Cell}, {"row", Kw::Row}, {"nestrow", Kw::Row},
        {"emdash", Kw::Emdash}, {"endash", Kw::Endash}, {"emspace", Kw::Emspace},
        {"enspace", Kw::Enspace}, {"qmspace", Kw::Enspace}, {"bullet", Kw::Bullet},
        {"lquote", Kw::Lquote}, {"rquote", Kw::Rquote}, {"ldblquote", Kw::Ldblquote},
        {"rdblquote", Kw::Rdblquote}, {"u", Kw::U}, {"uc", Kw::Uc},
        {"trowd", Kw::Trowd}, {"cellx", Kw::Cellx}, {"clcbpat", Kw::Clcbpat}, {"trleft", Kw::Trleft},
        {"trqc", Kw::Trqc}, {"trqr", Kw::Trqr}, {"trql", Kw::Trql},
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
        {"ansicpg", Kw::Ansicpg}, {"deff", Kw::Deff},
        {"fcharset", Kw::Fcharset}, {"fnil", Kw::Fnil}, {"froman", Kw::Froman}, {"fswiss", Kw::Fswiss},
        {"fmodern", Kw::Fmodern}, {"fscript", Kw::Fscript}, {"fdecor", Kw::Fdecor}, {"ftech", Kw::Ftech},
        {"fbidi", Kw::Fnil}, {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},
        {"pngblip", Kw::Pngblip}, {"jpegblip", Kw::Jpegblip}, {"wmetafile", Kw::OtherBlip},
        {"emfblip", Kw::OtherBlip}, {"macpict", Kw::OtherBlip}, {"dibitmap", Kw::OtherBlip},
        {"wbitmap", Kw::OtherBlip}, {"pmmetafile", Kw::OtherBlip},
        {"picw", Kw::Picw}, {"pich", Kw::Pich}, {"picwgoal", Kw::Picwgoal}, {"pichgoal", Kw::Pichgoal},
        {"picscalex", Kw::Picscalex}, {"picscaley", Kw::Picscaley}, {"bin", Kw::Bin},
    };
    // clang-format on
    return map;
}

// Windows-1252 where it differs from Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

using HighTable = std::array<char16_t, 128>;

// Indexed by byte - 0x80. Byte 0x80 (index 0) gives 0x20AC from the table above; byte 0xE9 (index
// 105) is past the first 32 and gives 0x80 + 105 = 0xE9, the same as in Latin-1.
HighTable cp1252Table()
{
    HighTable t{};
    for (int i = 0; i < 128; ++i)
        t[i] = i < 32 ? kCp1252High[i] : char16_t(0x80 + i);
    return t;
}

// The upper half of a single-byte code page.
HighTable buildTable(int codePage)
{
    // Indexed by byte - 0x80. Each path fills all 128 entries, so callers can look up any byte
    // from 0x80 on without a further check.
    HighTable t{};
    if (codePage == 1250) {
        QByteArray bytes(128, '\0');
        for (int i = 0; i < 128; ++i)
            bytes[i] = char(0x80 + i);
        // Decoded in one go; the loop below relies on getting one character for each of the 128
        // bytes.
        const QString s = decodeWindows1250(bytes);
        for (int i = 0; i < 128; ++i)
            t[i] = s.at(i).unicode();
        return t;
    }
    if (codePage == 1252 || codePage == 0)
        return cp1252Table();
    QByteArray name;
    if (codePage == 10000)
        name = "macintosh";
    else if (codePage == 437 || codePage == 850)
        name = "IBM" + QByteArray::number(codePage);
    else
        name = "windows-" + QByteArray::number(codePage);
    // The set of decoders differs between systems and Qt builds. A code page that is not available
    // falls back to Windows-1252, so text still appears.
    QStringDecoder probe(name.constData());
    if (!probe.isValid())
        return cp1252Table();
    for (int i = 0; i < 128; ++i) {
        // A new decoder for each byte, so that a lead byte of a multi-byte code page cannot leave
        // state behind that changes the next entry. A byte that does not decode to exactly one
        // character by itself becomes U+FFFD.
        QStringDecoder dec(name.constData());
        const char byte = char(0x80 + i);
        const QString s = dec.decode(QByteArrayView(&byte, 1));
        t[i] = s.size() == 1 ? s.at(0).unicode() : char16_t(0xFFFD);
    }
    return t;
}

// Maps the number given by \fcharset to a code page. -1 is also the answer for a charset that is
// not listed, and callers must replace it before they look up a table.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return -1; // the document's code page
    }
}

// Symbol fonts (Symbol, Wingdings) are not there on every system: their list bullets are shown with
// the Unicode characters that look like them.
char16_t symbolChar(bool wingdings, unsigned code)
{
    // The two fonts treat unlisted codes differently: for Symbol the code passes through
    // unchanged, so ordinary letters stay readable, while for Wingdings it becomes a plain bullet.
    if (!wingdings) {
        switch (code) {
        case 0xB7: return 0x2022;
        case 0xA8: return 0x2663;
        case 0xAE: return 0x2192;
        case 0xD7: return 0x22C5;
        default: return char16_t(code);
        }
    }
    switch (code) {
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x71: return 0x25A1;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xE0: return 0x2192;
    case 0xF0: return 0x21E8;
    case 0xFC: return 0x2713;
    default: return 0x2022;
    }
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked isHexDigit first; any other character would give a meaningless
// number.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Holds the whole state of one pass and is used once. run splits the bytes into groups, control
// words and text; controlWord and textByte change the current state or gather text; the end of a
// paragraph or row writes to the document. Members outside State keep their values across braces.
class Reader {
public:
    Reader(const QByteArray &rtf, QTextDocument *document) : data_(rtf), doc_(document), out_(document) {}
    void run();

private:
    // A reference, not a copy: the bytes must outlive the Reader.
    const QByteArray &data_;
    QTextDocument *doc_;
    QTextCursor out_;

    // The state of the innermost open group. stack_ holds the states to return to, so its size is
    // the depth of the current group; field and picture depths are measured by it.
    State cur_;
    std::vector<State> stack_;
    int overflow_ = 0;  // groups nested beyond the limit, being skipped
    int ucSkip_ = 0;    // substitute characters of \uN still to skip
    bool star_ = false; // "\*": the next destination may be ignored when unknown

    int ansiCodePage_ = 1252;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    // The font number being defined, or -1 between entries, when commitFont stores nothing.
    int fontDef_ = -1;
    Font fontBuild_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an empty colour entry (automatic) from one that sets black.
    bool colorSet_ = false;
    // Tables by code page, built the first time a byte of 0x80 or above needs one.
    QHash<int, HighTable> tables_;
    // Used as a stack. CharState::link and State::instField are indexes into it, so text must be
    // flushed into runs before its field is popped.
    std::vector<Field> fields_;
    Picture pict_;
    int pictures_ = 0;

    // The paragraph being gathered.
    QString pending_;
    // The formatting of the text in pending_, taken at its first character; cur_ may already
    // differ when the text is flushed.
    CharState pendingState_;
    QList<Run> runs_;
    qsizetype textChars_ = 0;
    qsizetype runCount_ = 0;

    // Table rows being gathered.
    QList<Paragraph> cellParas_;
    // The finished cells of the current row. Paragraphs of a cell still open are in cellParas_,
    // and the text of its last paragraph is in runs_ and pending_.
    QList<QList<Paragraph>> cells_;
    // Right edges of the cells in twips, as \cellx gives them. cellBg_ has one entry for each of
    // them and must grow with it.
    QList<int> cellx_;
    QList<int> cellBg_;
    int nextCellBg_ = 0;
    int rowLeft_ = 0;
    Qt::Alignment rowAlign_ = Qt::AlignLeft;

    // The document being written.
    bool freshBlock_ = true; // the cursor stands in an empty block nothing has been written to
    // The table that the next row may be added to, or null. The document owns it; any paragraph
    // written outside a table must go through closeTable first.
    QTextTable *table_ = nullptr;
    int tableRows_ = 0;
    int paragraphs_ = 0;

    void openGroup();
    void closeGroup();
    void controlWord(std::string_view word, bool hasParam, int param);
    void destination(Kw kw);
    void textByte(unsigned char byte);
    void textChar(char16_t ch);
    void binary(qsizetype count, qsizetype &pos);

    char16_t decodeByte(unsigned char byte);
    const Font *fontOf(int index) const;
    bool symbolFont(const Font *font, bool &wingdings) const;
    void flushText();
    QTextCharFormat charFormat(const CharState &ch) const;
    QTextBlockFormat blockFormat(const ParaState &p) const;
    Paragraph takeParagraph();
    void endParagraph();
    void endCell();
    void endRow();
    void writeParagraph(QTextCursor &cursor, bool &fresh, const Paragraph &p);
    void writeRow();
    void closeTable();
    void finishPicture();
    void commitFont();
    void finish();
};

// Splits the input into tokens in one loop. The position moves forward on each turn, whatever the
// input, so a damaged file still ends the loop; finish then writes what is left.
void Reader::run()
{
    const char *const begin = data_.constData();
    const qsizetype size = data_.size();
    qsizetype pos = 0;
    // Up to the first group.
    while (pos < size && begin[pos] != '{')
        ++pos;
    bool started = false;
    while (pos < size) {
        const char c = begin[pos];
        if (c == '{') {
            ++pos;
            ucSkip_ = 0;
            if (started && stack_.empty() && overflow_ == 0)
                break; // a second top-level group: the document has ended
            openGroup();
            started = true;
            continue;
        }
        if (c == '}') {
            ++pos;
            ucSkip_ = 0;
            closeGroup();
            if (stack_.empty() && overflow_ == 0)
                break; // the document's group is closed
            continue;
        }
        if (c == '\\') {
            ++pos;
            if (pos >= size)
                break;
            const char n = begin[pos];
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z')) {
                const qsizetype start = pos;
                while (pos < size &&
                       ((begin[pos] >= 'a' && begin[pos] <= 'z') || (begin[pos] >= 'A' && begin[pos] <= 'Z')))
                    ++pos;
                // Control words are at most 32 letters; a longer one is nothing we know.
                const std::string_view word(begin + start, size_t(qMin<qsizetype>(pos - start, 33)));
                bool hasParam = false;
                bool negative = false;
                long long value = 0;
                // A minus belongs to the number only when a digit follows; otherwise it stays in
                // the input and is read as text.
                if (pos < size && begin[pos] == '-' && pos + 1 < size && begin[pos + 1] >= '0' &&
                    begin[pos + 1] <= '9') {
                    negative = true;
                    ++pos;
                }
                while (pos < size && begin[pos] >= '0' && begin[pos] <= '9') {
                    hasParam = true;
                    // Further digits are consumed but no longer counted, which keeps the value
                    // from overflowing: it stays below 100,000,000,000 and is clamped to the range
                    // of int below.
                    if (value < 10'000'000'000LL)
                        value = value * 10 + (begin[pos] - '0');
                    ++pos;
                }
                // One space after a control word is its delimiter and not text; a second space is
                // shown.
                if (pos < size && begin[pos] == ' ')
                    ++pos;
                if (negative)
                    value = -value;
                const int param = int(std::clamp<long long>(value, INT_MIN, INT_MAX));
                // Handled before the checks for skipped groups and substitutes: the raw bytes may
                // hold braces and backslashes, so they must be jumped over even where nothing is
                // shown, or the group nesting would be lost.
                if (word == "bin") {
                    binary(hasParam ? qMax(param, 0) : 0, pos);
                    continue;
                }
                if (overflow_ > 0)
                    continue;
                if (ucSkip_ > 0 && word != "u") {
                    --ucSkip_;
                    continue;
                }
                controlWord(word, hasParam, param);
                continue;
            }
            ++pos;
            if (overflow_ > 0)
                continue;
            switch (n) {
            case '\'': {
                if (pos + 1 < size && isHexDigit(begin[pos]) && isHexDigit(begin[pos + 1])) {
                    const auto byte = static_cast<unsigned char>(hexValue(begin[pos]) * 16 + hexValue(begin[pos + 1]));
                    pos += 2;
                    if (ucSkip_ > 0)
                        --ucSkip_;
                    else
                        textByte(byte);
                } else {
                    // A cut-off \'h: nothing to show.
                    while (pos < size && isHexDigit(begin[pos]))
                        ++pos;
                }
                break;
            }
            case '*': star_ = true; break;
            case '\\':
            case '{':
            case '}':
                if (ucSkip_ > 0)
                    --ucSkip_;
                else
                    textByte(static_cast<unsigned char>(n));
                break;
            case '~': textChar(0x00A0); break;
            case '_': textChar(0x2011); break;
            case '-': break; // optional hyphen
            // A backslash before a line end means the same as \par. Of a CR LF pair the CR gives
            // the paragraph, and the LF is then dropped as a bare line end.
            case '\n':
            case '\r': controlWord("par", false, 0); break;
            case '\t': textChar(u'\t'); break;
            default: break;
            }
            continue;
        }
        // Bare line ends only wrap the RTF source. They are dropped before the substitute count is
        // looked at, so they do not use it up.
        ++pos;
        if (overflow_ > 0 || c == '\r' || c == '\n' || c == '\0')
            continue;
        if (ucSkip_ > 0) {
            --ucSkip_;
            continue;
        }
        if (c == '\t')
            textChar(u'\t');
        else
            textByte(static_cast<unsigned char>(c));
    }
    finish();
}

// Moves past the raw bytes after \bin and keeps them when they belong to a picture. pos moves on
// even when the data is not wanted.
void Reader::binary(qsizetype count, qsizetype &pos)
{
    // A count larger than what is left is cut: \bin500 with 20 bytes remaining takes 20.
    const qsizetype n = qMin(count, data_.size() - pos);
    if (overflow_ == 0 && cur_.dest == Dest::Picture && pict_.active && !pict_.tooLarge) {
        if (pict_.data.size() + n > kMaxPictureBytes)
            pict_.tooLarge = true;
        else
            pict_.data.append(data_.constData() + pos, n);
    }
    pos += n;
}

void Reader::openGroup()
{
    if (overflow_ > 0 || stack_.size() >= size_t(kMaxDepth)) {
        // Too deep: the group is skipped whole.
        flushText();
        // Groups inside a skipped one are counted as well, so that each closing brace is matched
        // and reading resumes at the right level.
        ++overflow_;
        return;
    }
    flushText();
    // A copy is saved and cur_ stays as it is, so the inner group starts with the outer group's
    // formatting and destination.
    stack_.push_back(cur_);
    star_ = false;
}

// Undoes openGroup and finishes what ends with the group: a font entry, a picture or a field. The
// order matters, as the state being left is still needed for the first steps.
void Reader::closeGroup()
{
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.empty())
        return;
    // Must come before the fields are popped: charFormat looks up the link's address in fields_.
    flushText();
    star_ = false;
    const int depth = int(stack_.size());
    // Stores an entry that lacks its semicolon; after a semicolon there is nothing left to store.
    // An unknown \* group inside the entry has become Skip by now, so its closing brace does not
    // cut the name short.
    if (cur_.dest == Dest::FontTable)
        commitFont();
    // Compared by depth because a picture group can hold groups of its own. The outer state is
    // restored before finishPicture, which adds the image only where the surrounding destination
    // is Text.
    if (pict_.active && depth == pict_.depth) {
        State parent = stack_.back();
        cur_ = parent;
        stack_.pop_back();
        finishPicture();
        return;
    }
    cur_ = stack_.back();
    stack_.pop_back();
    // A field opened at depth 3 stays while its instruction and result groups at depth 4 close,
    // and goes when depth 3 closes.
    while (!fields_.empty() && fields_.back().depth >= depth)
        fields_.pop_back();
}

// Turns the current group into the destination named by the word. Only cur_ is changed, so the
// closing brace ends the destination without further work.
void Reader::destination(Kw kw)
{
    flushText();
    switch (kw) {
    case Kw::Fonttbl:
        cur_.dest = Dest::FontTable;
        fontDef_ = -1;
        fontBuild_ = Font();
        break;
    case Kw::Colortbl:
        cur_.dest = Dest::ColorTable;
        colorSet_ = false;
        red_ = green_ = blue_ = 0;
        break;
    case Kw::Field:
        // The field remembers the depth of its group, by which \fldinst and \fldrslt find it and
        // closeGroup removes it.
        if (cur_.dest == Dest::Text)
            fields_.push_back(Field{int(stack_.size()), QString(), QString()});
        else
            cur_.dest = Dest::Skip;
        break;
    case Kw::Fldinst:
        // The instruction must stand in a group directly inside the \field group: one level deeper
        // than the field's own depth. Anywhere else its text is skipped and not shown as if it
        // were content.
        if (cur_.dest == Dest::Text && !fields_.empty() && fields_.back().depth == int(stack_.size()) - 1) {
            cur_.dest = Dest::FieldInst;
            cur_.instField = int(fields_.size()) - 1;
        } else {
            cur_.dest = Dest::Skip;
        }
        break;
    case Kw::Fldrslt:
        if (cur_.dest == Dest::Text && !fields_.empty() && fields_.back().depth == int(stack_.size()) - 1) {
            // The instruction group has normally closed by now, so inst holds the whole text. Its
            // backslashes were written doubled in the RTF and arrive here as single ones.
            Field &f = fields_.back();
            // HYPERLINK "target" [switches]; \l "bookmark" names a place in the document itself.
            const QString inst = f.inst.trimmed();
            if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                QString rest = inst.mid(9).trimmed();
                QString target;
                bool local = false;
                // Steps over switches until a target is found. For HYPERLINK \l "intro" the switch
                // sets local, rest becomes "intro" in its quotes, and the address is #intro.
                while (!rest.isEmpty()) {
                    if (rest.startsWith(QLatin1Char('"'))) {
                        const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
                        // Without a closing quote the length is -1 and the target runs to the end
                        // of the instruction.
                        target = rest.mid(1, close < 0 ? -1 : close - 1);
                        break;
                    }
                    if (rest.startsWith(QLatin1Char('\\'))) {
                        local = local || rest.startsWith(QLatin1String("\\l"));
                        const qsizetype space = rest.indexOf(QLatin1Char(' '));
                        rest = space < 0 ? QString() : rest.mid(space + 1).trimmed();
                        continue;
                    }
                    // An unquoted target ends at the first space.
                    target = rest.section(QLatin1Char(' '), 0, 0);
                    break;
                }
                f.href = local && !target.isEmpty() ? QLatin1Char('#') + target : target;
            }
            // The link is set on the state of the result group: nested groups inherit it and the
            // closing brace ends it.
            if (!f.href.isEmpty())
                cur_.ch.link = int(fields_.size()) - 1;
        }
        break;
    case Kw::Pict:
        // One picture at a time, and none once the limit has been reached; otherwise the data is
        // skipped, so that its hex digits do not appear as text.
        if (cur_.dest == Dest::Text && !pict_.active && pictures_ < kMaxPictures) {
            pict_ = Picture();
            pict_.active = true;
            pict_.depth = int(stack_.size());
            cur_.dest = Dest::Picture;
        } else {
            cur_.dest = Dest::Skip;
        }
        break;
    case Kw::SkipDest: cur_.dest = Dest::Skip; break;
    default: break;
    }
}

// Carries out one control word on the current state. Words that produce characters go through
// textChar, which checks the destination itself; those that end a paragraph, cell or row are
// checked here.
void Reader::controlWord(std::string_view word, bool hasParam, int param)
{
    const auto &map = keywords();
    const auto it = map.find(word);
    const bool star = star_;
    // The star applies to the next control word alone, so it is cleared before any return.
    star_ = false;
    if (it == map.end()) {
        // An unknown destination marked ignorable is skipped whole.
        if (star)
            cur_.dest = Dest::Skip;
        return;
    }
    const Kw kw = it->second;
    // For these three the star changes nothing, since they are understood. Any other known word
    // after a star makes the group skipped.
    if (star && kw != Kw::Fldinst && kw != Kw::Transparent && kw != Kw::Pict) {
        cur_.dest = Dest::Skip;
        return;
    }
    // Nothing in a skipped group takes effect until a closing brace restores the outer
    // destination.
    if (cur_.dest == Dest::Skip)
        return;
    // A toggle without a number is on: \b and \b1 start bold, \b0 ends it.
    const bool on = !hasParam || param != 0;
    CharState &ch = cur_.ch;
    ParaState &pa = cur_.para;
    auto twips = [](int v, int lo, int hi) { return qBound(lo, v, hi); };
    // clang-format off
    switch (kw) {
    case Kw::Fonttbl: case Kw::Colortbl: case Kw::Field: case Kw::Fldinst: case Kw::Fldrslt:
    case Kw::Pict: case Kw::SkipDest:
        destination(kw);
        break;
    case Kw::Transparent:
        break;
    // Resets the character formatting but keeps the link, which comes from the surrounding field
    // and must hold for its whole result.
    case Kw::Plain: {
        const int link = ch.link;
        ch = CharState();
        ch.link = link;
        break;
    }
    case Kw::B: ch.bold = on; break;
    case Kw::I: ch.italic = on; break;
    case Kw::Ul: ch.underline = on; break;
    case Kw::UlNone: ch.underline = false; break;
    case Kw::Strike: ch.strike = on; break;
    case Kw::F:
        // In the font table \f starts a new entry, so the one before it is stored first; in text
        // it selects a font.
        if (cur_.dest == Dest::FontTable) {
            commitFont();
            fontDef_ = hasParam ? param : -1;
            fontBuild_ = Font();
        } else if (hasParam) {
            ch.font = param;
        }
        break;
    // Kept between 2 and 288 half points, which is 1 to 144 pt; without a number it is 12 pt.
    case Kw::Fs: ch.halfPoints = hasParam ? qBound(2, param, 288) : 24; break;
    case Kw::Cf: ch.fg = hasParam ? qMax(param, 0) : 0; break;
    case Kw::Cb: ch.bg = hasParam ? qMax(param, 0) : 0; break;
    case Kw::Super: ch.vertical = 1; break;
    case Kw::Sub: ch.vertical = -1; break;
    case Kw::NoSuperSub: ch.vertical = 0; break;
    case Kw::Pard: pa = ParaState(); break;
    case Kw::Ql: pa.align = 0; break;
    case Kw::Qc: pa.align = 1; break;
    case Kw::Qr: pa.align = 2; break;
    case Kw::Qj: pa.align = 3; break;
    case Kw::Li: pa.li = twips(param, -31680, 31680); break;
    case Kw::Ri: pa.ri = twips(param, -31680, 31680); break;
    case Kw::Fi: pa.fi = twips(param, -31680, 31680); break;
    case Kw::Sb: pa.sb = twips(param, 0, 14400); break;
    case Kw::Sa: pa.sa = twips(param, 0, 14400); break;
    case Kw::Sl: pa.sl = twips(param, -14400, 14400); break;
    case Kw::SlMult: pa.slmult = on; break;
    case Kw::InTbl: pa.inTable = true; break;
    case Kw::Tqc: pa.nextTabKind = 1; break;
    case Kw::Tqr: pa.nextTabKind = 2; break;
    case Kw::Tqdec: pa.nextTabKind = 3; break;
    case Kw::Tx:
        // Stops beyond the limit are dropped, but the kind is reset in either case, so that it
        // does not carry over to a later stop.
        if (pa.tabCount < kMaxTabs && hasParam) {
            pa.tabPos[pa.tabCount] = twips(param, 0, 31680);
            pa.tabKind[pa.tabCount] = pa.nextTabKind;
            ++pa.tabCount;
        }
        pa.nextTabKind = 0;
        break;
    case Kw::Par:
        if (cur_.dest == Dest::Text)
            endParagraph();
        break;
    // A line separator breaks the line and stays within the paragraph, so its indents and spacing
    // are not applied again.
    case Kw::Line: textChar(QChar::LineSeparator); break;
    case Kw::Tab: textChar(u'\t'); break;
    case Kw::Cell:
        if (cur_.dest == Dest::Text)
            endCell();
        break;
    case Kw::Row:
        if (cur_.dest == Dest::Text)
            endRow();
        break;
    case Kw::Emdash: textChar(0x2014); break;
    case Kw::Endash: textChar(0x2013); break;
    case Kw::Emspace: textChar(0x2003); break;
    case Kw::Enspace: textChar(0x2002); break;
    case Kw::Bullet: textChar(0x2022); break;
    case Kw::Lquote: textChar(0x2018); break;
    case Kw::Rquote: textChar(0x2019); break;
    case Kw::Ldblquote: textChar(0x201C); break;
    case Kw::Rdblquote: textChar(0x201D); break;
    case Kw::U: {
        if (!hasParam)
            break;
        int code = param;
        if (code < 0)
            code += 65536;
        if (code < 0 || code > 0xFFFF)
            code = 0xFFFD;
        bool wingdings = false;
        // Symbol fonts put their characters at 0xF000 plus the code. 0xF0B7 in Symbol is looked up
        // as 0xB7 and shown as the bullet 0x2022.
        if (code >= 0xF020 && code <= 0xF0FF && symbolFont(fontOf(ch.font), wingdings))
            code = symbolChar(wingdings, unsigned(code - 0xF000));
        textChar(char16_t(code));
        // Set after the character has been added; run then drops that many substitutes, or fewer
        // if a brace comes first.
        ucSkip_ = cur_.uc;
        break;
    }
    case Kw::Uc: cur_.uc = hasParam ? qBound(0, param, 8) : 1; break;
    // Starts a new row definition and leaves the cells gathered so far alone. Without \trowd, a
    // row uses the definition of the row before it.
    case Kw::Trowd:
        cellx_.clear();
        cellBg_.clear();
        nextCellBg_ = 0;
        rowLeft_ = 0;
        rowAlign_ = Qt::AlignLeft;
        break;
    case Kw::Cellx:
        // \cellx ends the definition of one cell, so the shading read before it belongs to that
        // cell. Both lists grow together, and the shading is cleared even when the column is over
        // the limit.
        if (cellx_.size() < kMaxTableColumns) {
            cellx_.append(twips(param, -31680, 31680));
            cellBg_.append(nextCellBg_);
        }
        nextCellBg_ = 0;
        break;
    case Kw::Clcbpat: nextCellBg_ = qMax(param, 0); break;
    case Kw::Trleft: rowLeft_ = twips(param, -31680, 31680); break;
    case Kw::Trqc: rowAlign_ = Qt::AlignHCenter; break;
    case Kw::Trqr: rowAlign_ = Qt::AlignRight; break;
    case Kw::Trql: rowAlign_ = Qt::AlignLeft; break;
    case Kw::Ansi: ansiCodePage_ = 1252; break;
    case Kw::Mac: ansiCodePage_ = 10000; break;
    case Kw::Pc: ansiCodePage_ = 437; break;
    case Kw::Pca: ansiCodePage_ = 850; break;
    // The later word wins: \ansi\ansicpg1250 leaves 1250. A number outside the range keeps the
    // code page already set.
    case Kw::Ansicpg: if (hasParam && param > 0 && param < 100000) ansiCodePage_ = param; break;
    case Kw::Deff: if (hasParam) defaultFont_ = param; break;
    case Kw::Fcharset: if (cur_.dest == Dest::FontTable) fontBuild_.charset = param; break;
    case Kw::Fnil: if (cur_.dest == Dest::FontTable) fontBuild_.family = 0; break;
    case Kw::Froman: if (cur_.dest == Dest::FontTable) fontBuild_.family = 1; break;
    case Kw::Fswiss: if (cur_.dest == Dest::FontTable) fontBuild_.family = 2; break;
    case Kw::Fmodern: if (cur_.dest == Dest::FontTable) fontBuild_.family = 3; break;
    case Kw::Fscript: if (cur_.dest == Dest::FontTable) fontBuild_.family = 4; break;
    case Kw::Fdecor: if (cur_.dest == Dest::FontTable) fontBuild_.family = 5; break;
    case Kw::Ftech: if (cur_.dest == Dest::FontTable) fontBuild_.family = 6; break;
    // Any of the three components marks the entry as set, so \red0\green0\blue0 gives black and
    // not the automatic colour.
    case Kw::Red: red_ = qBound(0, param, 255); colorSet_ = true; break;
    case Kw::Green: green_ = qBound(0, param, 255); colorSet_ = true; break;
    case Kw::Blue: blue_ = qBound(0, param, 255); colorSet_ = true; break;
    case Kw::Pngblip: if (cur_.dest == Dest::Picture) pict_.kind = 1; break;
    case Kw::Jpegblip: if (cur_.dest == Dest::Picture) pict_.kind = 2; break;
    // Kind 0 makes finishPicture drop the picture; the data is still read, up to its limit.
    case Kw::OtherBlip: if (cur_.dest == Dest::Picture) pict_.kind = 0; break;
    case Kw::Picw: pict_.picw = qBound(0, param, 1 << 20); break;
    case Kw::Pich: pict_.pich = qBound(0, param, 1 << 20); break;
    case Kw::Picwgoal: pict_.goalw = qBound(0, param, 1 << 20); break;
    case Kw::Pichgoal: pict_.goalh = qBound(0, param, 1 << 20); break;
    case Kw::Picscalex: pict_.scalex = qBound(1, param, 1000); break;
    case Kw::Picscaley: pict_.scaley = qBound(1, param, 1000); break;
    // run has handled \bin before it gets here.
    case Kw::Bin: break;
    }
    // clang-format on
}

// A negative index means the default font. The answer is null when the number was not defined, and
// the pointer is good only until fonts_ changes.
const Font *Reader::fontOf(int index) const
{
    const auto it = fonts_.constFind(index < 0 ? defaultFont_ : index);
    return it == fonts_.constEnd() ? nullptr : &it.value();
}

bool Reader::symbolFont(const Font *font, bool &wingdings) const
{
    if (!font)
        return false;
    // The caller's flag is written only when there is a font; with a null font it keeps its value,
    // so callers initialise it.
    wingdings = font->name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive);
    return font->charset == 2 || wingdings || font->name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0;
}

// Turns one byte of text into a character: the symbol mapping comes first, then ASCII as it is,
// then the table of the font's code page or the document's.
char16_t Reader::decodeByte(unsigned char byte)
{
    const Font *font = fontOf(cur_.ch.font);
    bool wingdings = false;
    if (symbolFont(font, wingdings) && byte >= 0x20)
        return symbolChar(wingdings, byte);
    if (byte < 0x80)
        return byte;
    int cp = font ? codePageOfCharset(font->charset) : -1;
    if (cp < 0)
        cp = ansiCodePage_;
    auto it = tables_.find(cp);
    if (it == tables_.end())
        it = tables_.insert(cp, buildTable(cp));
    return it.value()[byte - 0x80];
}

// Sends one byte to where the current group's destination wants it. Pictures, colours and font
// names are taken here; the rest becomes a character in textChar.
void Reader::textByte(unsigned char byte)
{
    switch (cur_.dest) {
    case Dest::Picture:
        if (isHexDigit(char(byte)) && !pict_.tooLarge) {
            const int v = hexValue(char(byte));
            // Digits are paired across spaces and line ends, as other characters are ignored: 4
            // waits in high, and D completes the byte 0x4D.
            if (pict_.high < 0) {
                pict_.high = v;
            } else {
                if (pict_.data.size() >= kMaxPictureBytes)
                    pict_.tooLarge = true;
                else
                    pict_.data.append(char(pict_.high * 16 + v));
                pict_.high = -1;
            }
        }
        return;
    case Dest::ColorTable:
        if (byte == ';') {
            // An entry without components is kept as an invalid colour, so that the indexes stay
            // right: in ";\red255\green0\blue0;" index 0 is automatic and index 1 is red.
            if (colors_.size() < kMaxColors)
                colors_.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
            colorSet_ = false;
            red_ = green_ = blue_ = 0;
        }
        return;
    case Dest::FontTable:
        if (byte == ';') {
            commitFont();
            return;
        }
        if (fontBuild_.name.size() < kMaxNameChars) {
            // Font names are decoded in the font's own code page, the symbol mapping aside.
            int cp = codePageOfCharset(fontBuild_.charset);
            // The charset must be read before the name for this to take effect, which is the order
            // RTF uses.
            if (cp < 0)
                cp = ansiCodePage_;
            if (byte < 0x80) {
                fontBuild_.name.append(QChar(byte));
            } else {
                auto it = tables_.find(cp);
                if (it == tables_.end())
                    it = tables_.insert(cp, buildTable(cp));
                fontBuild_.name.append(QChar(it.value()[byte - 0x80]));
            }
        }
        return;
    case Dest::Skip: return;
    case Dest::Text:
    case Dest::FieldInst: textChar(decodeByte(byte)); return;
    }
}

// The gate for characters: field instructions go to their field, text goes to pending_, and other
// destinations drop them.
void Reader::textChar(char16_t ch)
{
    if (cur_.dest == Dest::FieldInst) {
        if (cur_.instField >= 0 && cur_.instField < int(fields_.size()) &&
            fields_[size_t(cur_.instField)].inst.size() < kMaxFieldChars)
            fields_[size_t(cur_.instField)].inst.append(QChar(ch));
        return;
    }
    if (cur_.dest != Dest::Text)
        return;
    // At a limit further characters are dropped without an error; the document keeps what it has
    // so far.
    if (textChars_ >= kMaxTextChars || paragraphs_ >= kMaxParagraphs || runCount_ >= kMaxRuns)
        return;
    // A change of formatting ends the run. It is noticed here, at the next character, so format
    // words with no text between them create no empty runs.
    if (!pending_.isEmpty() && !(pendingState_ == cur_.ch))
        flushText();
    if (pending_.isEmpty())
        pendingState_ = cur_.ch;
    // Control characters other than tab and line separator are not shown.
    if (ch < 0x20 && ch != u'\t')
        return;
    pending_.append(QChar(ch));
    ++textChars_;
}

// Turns the pending text into a run. Its format is worked out now, from the font table, the
// colours and the open fields as they stand at this moment.
void Reader::flushText()
{
    if (pending_.isEmpty())
        return;
    // A paragraph with very many format changes keeps its text but not every change.
    if (runs_.size() >= kMaxRunsPerParagraph && !runs_.constLast().image)
        runs_.last().text.append(pending_);
    else if (runCount_ < kMaxRuns) {
        // At the document's run limit the text is dropped, and pending_ is cleared all the same.
        runs_.append(Run{pending_, charFormat(pendingState_), false});
        ++runCount_;
    }
    pending_.clear();
}

QTextCharFormat Reader::charFormat(const CharState &ch) const
{
    QTextCharFormat f;
    const Font *font = fontOf(ch.font);
    bool wingdings = false;
    // A symbol font is not set on the text, because its characters have already been replaced with
    // Unicode ones; the default font is used for them, if that is an ordinary font.
    if (font && !symbolFont(font, wingdings) && !font->name.isEmpty()) {
        f.setFontFamilies({font->name});
        switch (font->family) {
        case 1: f.setFontStyleHint(QFont::Serif); break;
        case 2: f.setFontStyleHint(QFont::SansSerif); break;
        case 3: f.setFontStyleHint(QFont::TypeWriter); break;
        case 4: f.setFontStyleHint(QFont::Cursive); break;
        case 5: f.setFontStyleHint(QFont::Decorative); break;
        default: break;
        }
    } else if (const Font *def = fontOf(-1); def && !symbolFont(def, wingdings) && !def->name.isEmpty()) {
        f.setFontFamilies({def->name});
    }
    f.setFontPointSize(ch.halfPoints / 2.0);
    f.setFontWeight(ch.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(ch.italic);
    f.setFontUnderline(ch.underline);
    f.setFontStrikeOut(ch.strike);
    if (ch.vertical > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.vertical < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // Index 0 and entries without a colour set nothing, so the document's own text colour applies.
    const bool hasFg = ch.fg > 0 && ch.fg < colors_.size() && colors_.at(ch.fg).isValid();
    if (hasFg)
        f.setForeground(colors_.at(ch.fg));
    if (ch.bg > 0 && ch.bg < colors_.size() && colors_.at(ch.bg).isValid())
        f.setBackground(colors_.at(ch.bg));
    if (ch.link >= 0 && ch.link < int(fields_.size()) && !fields_[size_t(ch.link)].href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(fields_[size_t(ch.link)].href);
        // A link takes this blue unless the text has a colour of its own; the underline is set in
        // both cases.
        if (!hasFg)
            f.setForeground(QColor(0x0b, 0x62, 0xb0));
        f.setFontUnderline(true);
    }
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState &p) const
{
    QTextBlockFormat f;
    switch (p.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft); break;
    }
    const int li = qMax(p.li, 0);
    f.setLeftMargin(li / kTwipsPerPixel);
    f.setRightMargin(qMax(p.ri, 0) / kTwipsPerPixel);
    // A first-line indent never reaches left of the page.
    f.setTextIndent(qMax(p.fi, -li) / kTwipsPerPixel);
    f.setTopMargin(p.sb / kTwipsPerPixel);
    f.setBottomMargin(p.sa / kTwipsPerPixel);
    // Line spacing is used only as a multiple, where 240 is a single line: 360 gives 360 * 100 /
    // 240 = 150 percent. The result is kept between 50 and 400.
    if (p.sl != 0 && p.slmult)
        f.setLineHeight(qBound(50, qAbs(p.sl) * 100 / 240, 400), QTextBlockFormat::ProportionalHeight);
    QList<QTextOption::Tab> tabs;
    for (int i = 0; i < p.tabCount; ++i) {
        QTextOption::TabType type = QTextOption::LeftTab;
        if (p.tabKind[size_t(i)] == 1)
            type = QTextOption::CenterTab;
        else if (p.tabKind[size_t(i)] == 2)
            type = QTextOption::RightTab;
        else if (p.tabKind[size_t(i)] == 3)
            type = QTextOption::DelimiterTab;
        // The point is the character that decimal tabs align on; other kinds do not use it.
        tabs.append(QTextOption::Tab(p.tabPos[size_t(i)] / kTwipsPerPixel, type, QLatin1Char('.')));
    }
    // A hanging indent has a tab stop at the left indent, where a list item's text begins.
    if (p.fi < 0 && li > 0 && tabs.isEmpty())
        tabs.append(QTextOption::Tab(li / kTwipsPerPixel, QTextOption::LeftTab));
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    return f;
}

// Empties runs_ into a paragraph with the formatting in force now, so it must be called before the
// state changes for the next paragraph. The flush comes first so that the last text is included.
Paragraph Reader::takeParagraph()
{
    flushText();
    Paragraph p{runs_, blockFormat(cur_.para), charFormat(cur_.ch)};
    runs_.clear();
    return p;
}

void Reader::endParagraph()
{
    if (cur_.para.inTable) {
        Paragraph p = takeParagraph();
        // Over the limit the paragraph is dropped, but it has already been taken out of runs_, so
        // its text does not run into the next one.
        if (cellParas_.size() < kMaxCellParagraphs)
            cellParas_.append(p);
        return;
    }
    // A row left without its \row ends here with what it has.
    if (!cells_.isEmpty() || !cellParas_.isEmpty())
        endRow();
    // Moves the cursor behind the table; otherwise later rows would be added to a table that
    // already has text after it.
    closeTable();
    Paragraph p = takeParagraph();
    writeParagraph(out_, freshBlock_, p);
}

void Reader::endCell()
{
    // The last paragraph of a cell is usually ended by \cell without \par. An empty cell gets one
    // empty paragraph, while a cell whose last \par was followed by nothing gets no extra line.
    if (!runs_.isEmpty() || !pending_.isEmpty() || cellParas_.isEmpty())
        cellParas_.append(takeParagraph());
    if (cells_.size() < kMaxTableColumns)
        cells_.append(cellParas_);
    cellParas_.clear();
}

void Reader::endRow()
{
    // Text left without its \cell becomes the last cell of the row.
    if (!runs_.isEmpty() || !pending_.isEmpty() || !cellParas_.isEmpty())
        endCell();
    if (!cells_.isEmpty())
        writeRow();
    cells_.clear();
}

// Writes one paragraph at the cursor, in the body or in a cell. fresh belongs to the cursor: true
// means its block is still empty and is used as it is, since a new block would leave an empty line
// above.
void Reader::writeParagraph(QTextCursor &cursor, bool &fresh, const Paragraph &p)
{
    if (paragraphs_ >= kMaxParagraphs)
        return;
    ++paragraphs_;
    if (fresh)
        cursor.setBlockFormat(p.format);
    else
        cursor.insertBlock(p.format);
    fresh = false;
    // The format of the block itself sets the height of an empty line. It comes from the first run
    // when that is text, else from the paragraph mark.
    cursor.setBlockCharFormat(p.runs.isEmpty() || p.runs.constFirst().image ? p.mark : p.runs.constFirst().format);
    for (const Run &r : p.runs) {
        if (r.image)
            cursor.insertImage(r.format.toImageFormat());
        else
            cursor.insertText(r.text, r.format);
    }
}

void Reader::writeRow()
{
    // The row count is for the current table and starts again with a new one; the paragraph count
    // is for the whole document.
    if (tableRows_ >= kMaxTableRows || paragraphs_ >= kMaxParagraphs)
        return;
    const int columns = int(cells_.size());
    // Rows with the same number of cells share a table. A different number starts a new table, so
    // widths, alignment and margin come from the first row of each.
    if (!table_ || table_->columns() != columns) {
        closeTable();
        // The paragraph just written must not be the place of the table, so an empty block is
        // opened for it.
        if (!freshBlock_)
            out_.insertBlock();
        QTextTableFormat tf;
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderBrush(QColor(0x9a, 0xa9, 0xb8));
        tf.setBorderCollapse(true);
        tf.setCellPadding(4);
        tf.setCellSpacing(0);
        tf.setAlignment(rowAlign_);
        tf.setLeftMargin(qMax(rowLeft_, 0) / kTwipsPerPixel);
        QList<QTextLength> widths;
        int left = rowLeft_;
        for (int i = 0; i < columns; ++i) {
            if (i < cellx_.size()) {
                // The edges are absolute, so a width is the distance to the edge before: edges
                // 1440 and 4320 with the row at 0 give 1440 and 2880 twips, or 96 and 192 pixels.
                // The minimum of 120 twips is 8 pixels and also catches edges that go backwards.
                const int w = qMax(cellx_.at(i) - left, 120);
                widths.append(QTextLength(QTextLength::FixedLength, w / kTwipsPerPixel));
                left = cellx_.at(i);
            } else {
                // A cell without a \cellx of its own shares the space that is left.
                widths.append(QTextLength(QTextLength::VariableLength, 0));
            }
        }
        tf.setColumnWidthConstraints(widths);
        table_ = out_.insertTable(1, columns, tf);
        tableRows_ = 0;
        freshBlock_ = false;
    } else {
        table_->appendRows(1);
    }
    const int row = table_->rows() - 1;
    for (int c = 0; c < columns; ++c) {
        QTextTableCell cell = table_->cellAt(row, c);
        QTextCursor cc = cell.firstCursorPosition();
        // A new cell has one empty block. It needs its own flag, because freshBlock_ describes the
        // cursor in the body.
        bool fresh = true;
        for (const Paragraph &p : cells_.at(c))
            writeParagraph(cc, fresh, p);
        // The cell's format lives on its first block's mark: set it after the content.
        if (c < cellBg_.size()) {
            const int bg = cellBg_.at(c);
            if (bg > 0 && bg < colors_.size() && colors_.at(bg).isValid()) {
                QTextTableCellFormat cf = table_->cellAt(row, c).format().toTableCellFormat();
                cf.setBackground(colors_.at(bg));
                table_->cellAt(row, c).setFormat(cf);
            }
        }
    }
    ++tableRows_;
}

// Ends the adding of rows; the table itself stays in the document. Without an open table it does
// nothing, so freshBlock_ is left as it was.
void Reader::closeTable()
{
    if (!table_)
        return;
    table_ = nullptr;
    // The block that follows the table is empty; the next paragraph goes there.
    out_.movePosition(QTextCursor::End);
    freshBlock_ = true;
}

// Decodes the finished picture and adds it to the paragraph as an image run. Data that is
// unusable, too large or of a kind not shown leaves no trace in the text.
void Reader::finishPicture()
{
    Picture p = std::move(pict_);
    // Reset before the checks, so that a picture that is dropped does not keep the next \pict from
    // starting.
    pict_ = Picture();
    if (p.tooLarge || p.kind == 0 || p.data.isEmpty() || cur_.dest != Dest::Text || pictures_ >= kMaxPictures)
        return;
    QBuffer buffer(&p.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, p.kind == 1 ? "png" : "jpeg");
    // The size is asked for before the pixels are decoded; an image without a readable size is
    // dropped.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxImageSide || size.height() > kMaxImageSide)
        return;
    const QImage image = reader.read();
    if (image.isNull())
        return;
    ++pictures_;
    // A goal width of 2880 twips is 192 pixels, and a scale of 50 percent makes it 96. Width and
    // height are bounded separately, so a bounded picture may change its proportions.
    double w = p.goalw > 0 ? p.goalw / kTwipsPerPixel : image.width();
    double h = p.goalh > 0 ? p.goalh / kTwipsPerPixel : image.height();
    w = qBound(1.0, w * p.scalex / 100.0, double(kMaxShownSide));
    h = qBound(1.0, h * p.scaley / 100.0, double(kMaxShownSide));
    // The number makes the name unique within the document; the image run finds its pixels through
    // this name.
    const QString name = QStringLiteral("rtf-picture:%1").arg(pictures_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    f.setWidth(w);
    f.setHeight(h);
    flushText();
    // Image runs carry no text and are not counted in runCount_; kMaxPictures limits them.
    runs_.append(Run{QString(), f, true});
}

void Reader::commitFont()
{
    // Does nothing between entries, so it can be called at the semicolon, at the next \f and at
    // the closing brace without storing an entry twice.
    if (fontDef_ >= 0 && (fonts_.size() < kMaxFonts || fonts_.contains(fontDef_))) {
        Font f = fontBuild_;
        f.name = f.name.trimmed();
        fonts_.insert(fontDef_, f);
    }
    fontDef_ = -1;
    fontBuild_ = Font();
}

// Runs after a complete document too, where it writes a last paragraph that had no \par.
void Reader::finish()
{
    // A document cut off anywhere: what has been gathered is shown.
    flushText();
    overflow_ = 0;
    // A picture whose group did not close is dropped, as its data may be cut short.
    if (pict_.active)
        pict_ = Picture();
    if (!cells_.isEmpty() || !cellParas_.isEmpty()) {
        const bool inTable = cur_.para.inTable;
        cur_.para.inTable = true;
        endRow();
        cur_.para.inTable = inTable;
    }
    // Only when there is something to write: a document that ends with \par gets no empty
    // paragraph after it.
    if (!runs_.isEmpty()) {
        closeTable();
        Paragraph p = takeParagraph();
        writeParagraph(out_, freshBlock_, p);
    }
}

} // namespace

// Accepts a UTF-8 byte order mark and blanks before the opening brace. Empty input gives false.
bool isRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() &&
           (bytes.at(i) == ' ' || bytes.at(i) == '\t' || bytes.at(i) == '\r' || bytes.at(i) == '\n'))
        ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

bool read(const QByteArray &rtf, QTextDocument *document)
{
    // Cleared before the check, so the document is empty when the answer is false.
    document->clear();
    if (!isRtf(rtf))
        return false;
    // One edit block for the whole document: the cursors do not lay out the text after every insertion.
    const bool undo = document->isUndoRedoEnabled();
    // Building the document leaves no undo steps; the caller's setting is put back at the end.
    document->setUndoRedoEnabled(false);
    {
        // The inner block ends the reader and its cursors before the undo setting is restored. The
        // edit block belongs to the document, so it also covers what the reader writes through its
        // own cursor.
        Reader reader(rtf, document);
        QTextCursor edit(document);
        edit.beginEditBlock();
        reader.run();
        edit.endEditBlock();
    }
    document->setUndoRedoEnabled(undo);
    return true;
}

} // namespace Rtf
