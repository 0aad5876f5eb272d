// The help text "MorvaneHelp.rtf" as the help view reads it (Rtf::read into a text document). Damaged
// or hostile documents must neither crash nor hang it; libFuzzer's -timeout catches a hang.
#include "FuzzSupport.h"

#include "platform/RtfReader.h"

#include <QTextDocument>

// One-time set-up before the first input, so that it never counts as a leak of one.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    static QTextDocument *doc = new QTextDocument;
    Rtf::read(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), doc);
    // Reading the result walks every block the reader made.
    (void)doc->toPlainText().size();
    return 0;
}
