/*
 * Feeds RTF bytes to Rtf::read and inspects the QTextDocument it fills. Small helpers find a piece
 * of text and return its character format, paragraph format or table, so a check can name the
 * words it is about. A table of well-formed documents pins down text and formatting, and later
 * tests cover input that is not RTF, damaged or cut input, oversized numbers, deep nesting, floods
 * and random edits. Reading succeeds for damaged RTF and fails only where the bytes do not start
 * as RTF. Each input gets its own document, so nothing carries over between cases.
 */
#include "platform/RtfReader.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The document's text with line separators and no-break spaces as they are; paragraphs end in '\n'.
QString rawText(const QTextDocument &doc)
{
    // toPlainText would turn U+2028 into a newline and U+00A0 into a space, so \line could not be
    // told from \par, nor \~ from a plain space. Only the paragraph separator U+2029 is replaced
    // here.
    return doc.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// The character format of the first character of `needle` in the document.
QTextCharFormat formatAt(QTextDocument &doc, const QString &needle)
{
    // The search starts at the beginning and ignores case, so a needle must occur first at the
    // place that is meant. "x" works in "bolditalicundergone plainbbx" because no earlier word has
    // an x.
    const QTextCursor found = doc.find(needle);
    if (found.isNull()) {
        // ADD_FAILURE records the failure without leaving the test; the default format returned
        // lets the remaining checks run, though they may then fail as well.
        ADD_FAILURE() << "text not found: " << needle.toStdString();
        return {};
    }
    QTextCursor c(&doc);
    // A cursor's charFormat is that of the character before it, so the cursor goes one past the
    // start of the match. At the start itself it would report the preceding run.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// The paragraph format of the block that holds the first match of `needle`; a needle that is not
// found fails the test and gives a default format.
QTextBlockFormat blockAt(QTextDocument &doc, const QString &needle)
{
    const QTextCursor found = doc.find(needle);
    if (found.isNull()) {
        ADD_FAILURE() << "text not found: " << needle.toStdString();
        return {};
    }
    return found.block().blockFormat();
}

// Looks at the direct children of the root frame only, so a table inside another table's cell is
// not found. Gives null when there is none, which callers must check before use.
QTextTable *firstTable(QTextDocument &doc)
{
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

QString cellText(QTextTable *t, int row, int col)
{
    const QTextTableCell cell = t->cellAt(row, col);
    QTextCursor c = cell.firstCursorPosition();
    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return c.selectedText();
}

// Encodes the image in memory and returns the hex digits that a \pict group carries as its data.
QByteArray hexOfImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toHex();
}

// One flat colour, and a width that differs from the height, so swapped dimensions would show in
// the picture checks.
QImage sampleImage()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    return image;
}

// One well-formed document and what reading it must give. A null text skips the comparison, as the
// table case does because it checks cell by cell; an empty but non-null text would be compared.
struct DocCase {
    const char *name;
    QByteArray rtf;
    QString text;                               // the document's plain text
    std::function<void(QTextDocument &)> check; // more checks; may be empty
};

} // namespace

TEST(RtfReader, DocumentsTable)
{
    const QByteArray png = hexOfImage(sampleImage(), "PNG");
    const QByteArray jpeg = hexOfImage(sampleImage(), "JPEG");
    // \line must give this separator inside the paragraph and not a new block, which is why the
    // first case has two breaks but only three blocks.
    const QChar ls = QChar::LineSeparator;
    const DocCase cases[] = {
        {"paragraphs and line breaks", R"({\rtf1\ansi First\par Second\line still second\par Third})",
         QStringLiteral("First\nSecond") + ls + QStringLiteral("still second\nThird"),
         [](QTextDocument &d) { EXPECT_EQ(d.blockCount(), 3); }},
        {"bold, italic, underline, strike and their ends",
         R"({\rtf1 {\b bold}\i italic\i0 {\ul under}{\strike gone} plain\b bb\b0 x})",
         QStringLiteral("bolditalicundergone plainbbx"),
         [](QTextDocument &d) {
             EXPECT_EQ(formatAt(d, "bold").fontWeight(), QFont::Bold);
             EXPECT_FALSE(formatAt(d, "italic").fontWeight() == QFont::Bold);
             EXPECT_TRUE(formatAt(d, "italic").fontItalic());
             EXPECT_TRUE(formatAt(d, "under").fontUnderline());
             // \i0 ended italic before this group began; underline is set inside the group and
             // must not bring italic back.
             EXPECT_FALSE(formatAt(d, "under").fontItalic());
             EXPECT_TRUE(formatAt(d, "gone").fontStrikeOut());
             EXPECT_FALSE(formatAt(d, "plain").fontStrikeOut());
             EXPECT_EQ(formatAt(d, "bb").fontWeight(), QFont::Bold);
             EXPECT_NE(formatAt(d, "x").fontWeight(), QFont::Bold);
         }},
        {"font table, default font and sizes",
         R"({\rtf1\deff1{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss\fcharset0 Tahoma;}}\fs20 body {\f0\fs36 Title}\plain plain})",
         QStringLiteral("body Titleplain"),
         [](QTextDocument &d) {
             // "body" names no font, so \deff1 must pick entry 1 of the font table.
             EXPECT_EQ(formatAt(d, "body").fontFamilies().toStringList(), QStringList{"Tahoma"});
             // \fs counts half-points: \fs20 is 10 pt and \fs36 is 18 pt.
             EXPECT_DOUBLE_EQ(formatAt(d, "body").fontPointSize(), 10.0);
             EXPECT_EQ(formatAt(d, "Title").fontFamilies().toStringList(), QStringList{"Times New Roman"});
             EXPECT_DOUBLE_EQ(formatAt(d, "Title").fontPointSize(), 18.0);
             // \plain returns to the RTF default of 24 half-points, not to the \fs20 in force
             // before it.
             EXPECT_DOUBLE_EQ(formatAt(d, "plain").fontPointSize(), 12.0);
         }},
        {"colour table with the automatic first entry",
         R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green128\blue255;}\cf1 red \cf2\cb1 blue\cf0\cb0  auto})",
         QStringLiteral("red blue auto"),
         [](QTextDocument &d) {
             EXPECT_EQ(formatAt(d, "red").foreground().color(), QColor(255, 0, 0));
             EXPECT_EQ(formatAt(d, "blue").foreground().color(), QColor(0, 128, 255));
             // \cb1 uses the same table as \cf: entry 0 is the empty one before the first
             // semicolon, so entry 1 is red.
             EXPECT_EQ(formatAt(d, "blue").background().color(), QColor(255, 0, 0));
             // \cf0 means the automatic colour, so no brush may be set; an explicit black would
             // fail here.
             EXPECT_EQ(formatAt(d, "auto").foreground().style(), Qt::NoBrush);
         }},
        {"alignment and indents in twips",
         R"({\rtf1\pard\qc centre\par\pard\qr right\par\pard\qj\li720\ri360\fi-360 hang\par\pard left\par})",
         QStringLiteral("centre\nright\nhang\nleft"),
         [](QTextDocument &d) {
             EXPECT_EQ(blockAt(d, "centre").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
             EXPECT_EQ(blockAt(d, "right").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
             const QTextBlockFormat hang = blockAt(d, "hang");
             EXPECT_EQ(hang.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
             // A twip is 1/1440 inch, which at 96 pixels an inch makes 15 twips a pixel: \li720
             // gives 48, \ri360 gives 24 and \fi-360 gives -24.
             EXPECT_DOUBLE_EQ(hang.leftMargin(), 48.0);
             EXPECT_DOUBLE_EQ(hang.rightMargin(), 24.0);
             EXPECT_DOUBLE_EQ(hang.textIndent(), -24.0);
             // \pard must clear the indents and the justification of the paragraph before it.
             EXPECT_DOUBLE_EQ(blockAt(d, "left").leftMargin(), 0.0);
             EXPECT_EQ(blockAt(d, "left").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
         }},
        {"list bullets from pntext and listtext, symbol font mapped",
         R"({\rtf1{\fonttbl{\f0 Arial;}{\f1\fcharset2 Symbol;}}{\*\listtable{\list{\listlevel{\leveltext \'01\'b7;}}}})"
         R"({\pntext\f1\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}one\par{\listtext 2.\tab}two\par})",
         QStringLiteral("\u2022\tone\n2.\ttwo"),
         {}},
        {"code page 1250",
         R"({\rtf1\ansi\ansicpg1250 Za\'bf\'f3\'b3\'e6 g\'ea\'9cl\'b9 ja\'9f\'f1})",
         QStringLiteral("Zażółć gęślą jaźń"),
         {}},
        {"code page 1252 and a font with an East European character set",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial CE;}}caf\'e9 \'80\'96 {\f1 \'b9\'9c}})",
         QStringLiteral("café €– ąś"),
         {}},
        {"Unicode with substitutes, \\uc0 and surrogate pairs",
         R"({\rtf1 a\u261?b{\uc2\u322\'88\'88c}{\uc0\u380 d}\u-10179\u-8704?e\u8364\'80})",
         QStringLiteral("aąbłcżd") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("e€"),
         {}},
        {"escaped characters and special words",
         R"({\rtf1 \{x\}\\ a\~b\emdash\endash\lquote q\rquote\ldblquote w\rdblquote\bullet\tab end})",
         QStringLiteral("{x}\\ a\u00a0b\u2014\u2013\u2018q\u2019\u201cw\u201d\u2022\tend"),
         {}},
        {"hyperlink field shown as a link",
         R"({\rtf1 see {\field{\*\fldinst{HYPERLINK "https://example.org/morvane" }}{\fldrslt{\ul the site}}} now})",
         QStringLiteral("see the site now"),
         [](QTextDocument &d) {
             const QTextCharFormat f = formatAt(d, "the site");
             EXPECT_TRUE(f.isAnchor());
             // The address comes from the field's instruction without its quotes, and the link
             // covers only the \fldrslt text; the words on either side stay plain.
             EXPECT_EQ(f.anchorHref(), QStringLiteral("https://example.org/morvane"));
             EXPECT_FALSE(formatAt(d, "now").isAnchor());
             EXPECT_FALSE(formatAt(d, "see").isAnchor());
         }},
        {"other fields show their result only", R"({\rtf1 page {\field{\*\fldinst PAGE}{\fldrslt 7}} end})",
         QStringLiteral("page 7 end"), [](QTextDocument &d) { EXPECT_FALSE(formatAt(d, "7").isAnchor()); }},
        {"PNG picture",
         "{\\rtf1 A{\\*\\shppict{\\pict\\pngblip\\picw6\\pich4\\picwgoal180\\pichgoal120 " + png +
             "}}{\\nonshppict{\\pict\\wmetafile8 0102}}B}",
         QStringLiteral("A\uFFFCB"),
         [](QTextDocument &d) {
             QTextCursor c(&d);
             // Position 2 lies just after the picture's U+FFFC, which follows "A", so charFormat
             // there is the picture's own format.
             c.setPosition(2);
             const QTextImageFormat img = c.charFormat().toImageFormat();
             // ASSERT leaves only this lambda, so the table's remaining cases still run.
             ASSERT_TRUE(img.isValid());
             // The goal size in twips decides the shown size, not the pixel count: 180 / 15 = 12
             // and 120 / 15 = 8 for an image of 6 by 4 pixels.
             EXPECT_DOUBLE_EQ(img.width(), 12.0);
             EXPECT_DOUBLE_EQ(img.height(), 8.0);
             // The decoded image is kept as a resource of the document under the name in the
             // format, at its original pixel size.
             const QImage image = d.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>();
             ASSERT_FALSE(image.isNull());
             EXPECT_EQ(image.size(), QSize(6, 4));
             // PNG is lossless, so the exact colour can be expected; the JPEG case only asks that
             // an image was decoded.
             EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(200, 30, 40));
         }},
        {"JPEG picture scaled", "{\\rtf1 {\\pict\\jpegblip\\picscalex200\\picscaley50 " + jpeg + "}}",
         QStringLiteral("\uFFFC"),
         [](QTextDocument &d) {
             QTextCursor c(&d);
             c.setPosition(1);
             const QTextImageFormat img = c.charFormat().toImageFormat();
             ASSERT_TRUE(img.isValid());
             // Without a goal size the pixel size is scaled: 6 at 200 percent is 12, and 4 at 50
             // percent is 2.
             EXPECT_DOUBLE_EQ(img.width(), 12.0);
             EXPECT_DOUBLE_EQ(img.height(), 2.0);
             EXPECT_FALSE(d.resource(QTextDocument::ImageResource, QUrl(img.name())).value<QImage>().isNull());
         }},
        {"unsupported and broken pictures are left out",
         "{\\rtf1 a{\\pict\\wmetafile8 0102030405}b{\\pict\\pngblip " + png.left(40) + "}c}",
         QStringLiteral("abc"),
         {}},
        {"simple table",
         R"({\rtf1{\colortbl;\red200\green230\blue240;}before\par)"
         R"(\trowd\clcbpat1\cellx1500\cellx4500\pard\intbl\b Name\b0\cell\pard\intbl Meaning\cell\row)"
         R"(\trowd\cellx1500\cellx4500\pard\intbl A\cell\pard\intbl first\par second\cell\row)"
         R"(\pard after\par})",
         QString(),
         [](QTextDocument &d) {
             QTextTable *t = firstTable(d);
             ASSERT_NE(t, nullptr);
             // Two rows in succession with the same cell boundaries must join into one table.
             EXPECT_EQ(t->rows(), 2);
             EXPECT_EQ(t->columns(), 2);
             EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("Name"));
             EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("Meaning"));
             EXPECT_EQ(cellText(t, 1, 0), QStringLiteral("A"));
             // \par inside a cell starts a paragraph in that cell and does not end the cell or the
             // row.
             EXPECT_EQ(cellText(t, 1, 1), QStringLiteral("first\u2029second"));
             EXPECT_EQ(t->cellAt(0, 0).format().background().color(), QColor(200, 230, 240));
             EXPECT_EQ(formatAt(d, "Name").fontWeight(), QFont::Bold);
             // \cellx gives a cell's right edge, so a width is the difference from the edge before
             // it: 1500 / 15 = 100, then (4500 - 1500) / 15 = 200.
             const QList<QTextLength> widths = t->format().columnWidthConstraints();
             ASSERT_EQ(widths.size(), 2);
             EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100.0);
             EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200.0);
             // The paragraphs around the table stay outside it, in order.
             const QString text = d.toPlainText();
             EXPECT_TRUE(text.startsWith(QStringLiteral("before\n"))) << text.toStdString();
             // The last \par before the closing brace adds no empty paragraph, so the text ends in
             // "after" itself.
             EXPECT_TRUE(text.endsWith(QStringLiteral("\nafter"))) << text.toStdString();
             EXPECT_EQ(d.find(QStringLiteral("after")).block().blockFormat().leftMargin(), 0.0);
             EXPECT_EQ(d.find(QStringLiteral("after")).currentTable(), nullptr);
             EXPECT_EQ(d.find(QStringLiteral("before")).currentTable(), nullptr);
         }},
        {"unknown and skipped destinations",
         R"({\rtf1{\stylesheet{\s1 Heading 1;}}{\info{\title Secret}{\author X}}{\*\generator Writer;}{\*\unknownthing hidden {nested} text}{\header head}shown{\*\bkmkstart b1}!})",
         QStringLiteral("shown!"),
         {}},
        {"unknown control words without a star are ignored",
         R"({\rtf1 a\madeupword42 b\expndtw-3 c})",
         QStringLiteral("abc"),
         {}},
    };
    for (const DocCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        EXPECT_TRUE(Rtf::read(c.rtf, &doc));
        if (!c.text.isNull())
            EXPECT_EQ(rawText(doc).toStdString(), c.text.toStdString());
        // Calling an empty std::function throws, so cases that check only the text are passed over
        // here.
        if (c.check)
            c.check(doc);
    }
}

TEST(RtfReader, NotRtfLeavesTheDocumentEmpty)
{
    // Near misses: no bytes, no brace, a wrong control word, the control word outside a group, and
    // three bytes 0xEF that are not a byte order mark.
    const QByteArray cases[] = {"", "plain text", "{\\rtx1 x}", "\\rtf1 {x}", QByteArray(3, '\xEF')};
    for (const QByteArray &bytes : cases) {
        QTextDocument doc;
        // Old text shows that a refused read still clears the document rather than leaving it
        // untouched.
        doc.setPlainText(QStringLiteral("old"));
        EXPECT_FALSE(Rtf::isRtf(bytes)) << bytes.toStdString();
        EXPECT_FALSE(Rtf::read(bytes, &doc));
        EXPECT_TRUE(doc.toPlainText().isEmpty());
    }
    // A UTF-8 byte order mark and white space before the opening brace are accepted.
    EXPECT_TRUE(Rtf::isRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
}

TEST(RtfReader, DamagedDocumentsShowWhatCanBeRead)
{
    // Some rules the cases fix: a bad \'zz loses only the \' and keeps "zz", giving "azzb"; a
    // brace that closes the document ends it, so " two" after it is dropped; \bin4 takes the four
    // bytes "{}{}" as data, so they do not count as groups. An empty text means only that reading
    // must succeed.
    const struct {
        const char *name;
        QByteArray rtf;
        QString text;
    } cases[] = {
        {"unclosed groups", R"({\rtf1 one\par {\b two {\i three)", QStringLiteral("one\ntwo three")},
        {"closing braces beyond the document", R"({\rtf1 one}} two})", QStringLiteral("one")},
        {"cut inside a control word", R"({\rtf1 one\par tw\pa)", QStringLiteral("one\ntw")},
        {"cut inside a hex escape", R"({\rtf1 ab\'4)", QStringLiteral("ab")},
        {"bad hex escape", R"({\rtf1 a\'zzb})", QStringLiteral("azzb")},
        {"cut after a backslash", "{\\rtf1 ab\\", QStringLiteral("ab")},
        {"picture cut in its hex data", R"({\rtf1 x{\pict\pngblip 89504e470d0a1a0a00)", QStringLiteral("x")},
        {"binary data longer than the file", "{\\rtf1 x{\\pict\\pngblip\\bin999999 \x01\x02}", QStringLiteral("x")},
        {"binary data skipped with its braces", "{\\rtf1 x{\\*\\blob\\bin4 {}{}}y}", QStringLiteral("xy")},
        {"table row without its end", R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b)", QString()},
        {"more cells than cell boundaries", R"({\rtf1\trowd\cellx1000\intbl a\cell b\cell c\cell\row})", QString()},
        {"fields without results or with broken instructions",
         R"({\rtf1 {\field{\*\fldinst HYPERLINK}}a{\field{\*\fldinst HYPERLINK "}{\fldrslt b}}{\fldrslt c}})",
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        EXPECT_TRUE(Rtf::read(c.rtf, &doc));
        if (!c.text.isEmpty())
            EXPECT_EQ(doc.toPlainText().toStdString(), c.text.toStdString());
    }
}

TEST(RtfReader, HugeNumbersAreBounded)
{
    QTextDocument doc;
    // The values exceed 32 bits, some of them 64, so the parser must bound them while it reads the
    // digits. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits.
    ASSERT_TRUE(Rtf::read(
        R"({\rtf1\fs999999999999999999 a\li-99999999999999\fi99999999999 b\par\li99999999999 c\cf4294967297 d\u99999999999 e\uc-5\u65 f})",
        &doc));
    // \u99999999999 stands for U+FFFD and its substitute "e" is skipped; \uc-5 means no substitutes.
    EXPECT_EQ(doc.toPlainText().toStdString(), QStringLiteral("ab\ncd\uFFFDAf").toStdString());
    EXPECT_LE(formatAt(doc, "a").fontPointSize(), 144.0);
    // A large negative \li must not give a negative margin.
    EXPECT_GE(blockAt(doc, "a").leftMargin(), 0.0);
    // The upper bound is 31680 twips, or 22 inches, which is 2112 pixels.
    EXPECT_LE(blockAt(doc, "c").leftMargin(), 31680 / 15.0);
}

TEST(RtfReader, DeepNestingIsBoundedAndFast)
{
    // The document's own brace adds one level to each depth. The closed cases also show that
    // braces are still matched beyond the limit; otherwise the text after them would be lost.
    const struct {
        const char *name;
        int depth;
        bool closed;
    } cases[] = {
        {"100,000 nested groups, closed", 100000, true},
        {"100,000 nested groups, never closed", 100000, false},
        {"just past the limit", Rtf::kMaxDepth + 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray rtf = "{\\rtf1 start";
        rtf += QByteArray(c.depth, '{') + "deep";
        if (c.closed)
            rtf += QByteArray(c.depth, '}') + " end}";
        QTextDocument doc;
        QElapsedTimer timer;
        // Started after the input is built, so that only the reading is timed.
        timer.start();
        EXPECT_TRUE(Rtf::read(rtf, &doc));
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("start")));
        // Text nested beyond the limit is skipped; what follows the deep groups is shown again.
        EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("deep")));
        if (c.closed)
            EXPECT_TRUE(doc.toPlainText().endsWith(QStringLiteral(" end")));
    }
    // Nesting within the limit keeps its text and its formatting ends with the groups.
    QByteArray ok = "{\\rtf1 ";
    // \b stands in the innermost of 100 groups, so it must reach "in" and be gone by " out".
    ok += QByteArray(100, '{') + "\\b in" + QByteArray(100, '}') + " out}";
    QTextDocument doc;
    ASSERT_TRUE(Rtf::read(ok, &doc));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("in out"));
    EXPECT_EQ(formatAt(doc, "in").fontWeight(), QFont::Bold);
    EXPECT_NE(formatAt(doc, "out").fontWeight(), QFont::Bold);
}

TEST(RtfReader, FloodsAreBounded)
{
    // Each input is small in kind but repeated until an unbounded reader would build a huge
    // document. The inputs are built before the loop, outside the timing.
    const struct {
        const char *name;
        QByteArray rtf;
    } cases[] = {
        {"a million paragraphs", "{\\rtf1 " + QByteArray("x\\par ").repeated(1000000) + "}"},
        {"a million format changes", "{\\rtf1 " + QByteArray("\\b a\\b0 b").repeated(1000000) + "}"},
        {"a million cell paragraphs", "{\\rtf1\\intbl " + QByteArray("\\par ").repeated(1000000) + "\\cell\\row}"},
        {"many rows", "{\\rtf1 " + QByteArray("\\trowd\\cellx500\\intbl a\\cell\\row").repeated(20000) + "}"},
        {"many pictures", "{\\rtf1 " + QByteArray("{\\pict\\pngblip 0}").repeated(100000) + "}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(Rtf::read(c.rtf, &doc));
        EXPECT_LT(timer.elapsed(), 20000);
        // Paragraphs and table rows have separate limits, and a table adds blocks of its own, so
        // the bound allows two for each row and a few to spare. How much of the text is kept is
        // not checked.
        EXPECT_LE(doc.blockCount(), Rtf::kMaxParagraphs + 2 * Rtf::kMaxTableRows + 10);
    }
}

TEST(RtfReader, MutatedDocumentsNeverCrash)
{
    // The base touches fonts, colours, lists, escapes, a table, a field and a picture, so that a
    // few edits can reach each of these paths.
    const QByteArray base = R"({\rtf1\ansi\ansicpg1250\deff0{\fonttbl{\f0\fswiss Tahoma;}{\f1\fcharset2 Symbol;}})"
                            R"({\colortbl;\red0\green0\blue128;}\pard\qc\b\fs32 Tarvix\b0\par)"
                            R"(\pard\li360\fi-360{\pntext\f1\'b7\tab}Item \'b9\u261?\par)"
                            R"(\trowd\cellx2000\cellx4000\pard\intbl A\cell B\cell\row\pard)"
                            R"({\field{\*\fldinst{HYPERLINK "https://example.org"}}{\fldrslt{\cf1\ul link}}})"
                            R"({\pict\pngblip\picwgoal300 89504e470d0a1a0a}\par})";
    // A fixed seed gives the same 3000 inputs on each run, so a crash can be repeated.
    QRandomGenerator rng(20240611);
    // Mostly characters that mean something in RTF, which makes an edit more likely to change the
    // structure than the text.
    const char alphabet[] = "{}\\'*0123456789abcdefpqrtuxl -;\"";
    for (int i = 0; i < 3000; ++i) {
        QByteArray rtf = base;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // The index needs a non-empty array. Eight edits remove at most 8 * 6 = 48 bytes, far
            // fewer than the base holds.
            const int at = int(rng.bounded(rtf.size()));
            switch (rng.bounded(3)) {
            // The array's size includes its terminating zero, so one is taken off to keep that
            // byte out of the edits.
            case 0: rtf[at] = alphabet[rng.bounded(int(sizeof alphabet - 1))]; break;
            // Removes one to six bytes; near the end the count may run past it, and QByteArray
            // then removes only what is there.
            case 1: rtf.remove(at, 1 + int(rng.bounded(6))); break;
            default: rtf.insert(at, alphabet[rng.bounded(int(sizeof alphabet - 1))]); break;
            }
        }
        // The new length runs from 0 to the full size, so a document may be cut anywhere, be empty
        // or stay whole.
        rtf.truncate(int(rng.bounded(rtf.size() + 1)));
        QTextDocument doc;
        // The result is ignored, because an edit may hit the header and make a refusal correct.
        Rtf::read(rtf, &doc);
    }
    SUCCEED();
}
