// Placeholder until the RTF reader lands.
#include "platform/RtfReader.h"
#include <QTextDocument>
bool Rtf::read(const QByteArray &rtf, QTextDocument *document) { document->setPlainText(QString::fromLatin1(rtf)); return false; }
