#pragma once
// A reader of RTF documents into Qt text documents, for the help view. It understands the common
// formatting of help texts and skips what it does not know; nesting and sizes are bounded, so a damaged
// or hostile file shows what can be read and never crashes or hangs the program.

#include <QByteArray>

class QTextDocument;

namespace Rtf {

// Replaces the document's content with the RTF document. Answers false when the bytes are not an RTF
// document at all; the document then holds whatever text could be recovered.
bool read(const QByteArray &rtf, QTextDocument *document);

} // namespace Rtf
