#pragma once
// A reader of RTF documents into Qt text documents, for the help view. It understands the common
// formatting of help texts (paragraphs, character formats, fonts, colours, alignment and indents, list
// bullets, code pages and Unicode, hyperlinks, PNG and JPEG pictures, simple tables) and skips what it
// does not know. It works without recursion, and nesting, counts and sizes are bounded, so a damaged or
// hostile file shows what can be read and never crashes or hangs the program.

#include <QByteArray>

class QTextDocument;

namespace Rtf {

// Whether the bytes begin like an RTF document ("{\rtf", blanks before it allowed).
bool isRtf(const QByteArray &bytes);

// Replaces the document's content with the RTF document. Answers false, leaving the document empty,
// when the bytes are not an RTF document at all; a damaged RTF document gives what could be read.
bool read(const QByteArray &rtf, QTextDocument *document);

// Limits of the reader. Groups nested deeper than kMaxDepth are skipped whole.
inline constexpr int kMaxDepth = 200;
inline constexpr int kMaxParagraphs = 100000;
inline constexpr qsizetype kMaxTextChars = 4 * 1024 * 1024;
inline constexpr int kMaxPictures = 200;
inline constexpr qsizetype kMaxPictureBytes = 8 * 1024 * 1024;
inline constexpr int kMaxTableColumns = 63;
inline constexpr int kMaxTableRows = 5000;

} // namespace Rtf
