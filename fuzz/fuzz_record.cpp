// The package's record "Tarvix-record.txt" as every library command reads it (Record::LibRecord::parse,
// and load from a file), and the text it writes back (text(), save). Whatever the file holds, nothing
// crashes or hangs (libFuzzer's -timeout catches a hang), and:
//  - the record's own text reads back whole, into the same stock and replacement libs, and gives the
//    same text again;
//  - saved and loaded again, it is the same record;
//  - the lookups the one rule makes (by hash, by size, by family and name) agree with the lists.
#include "FuzzSupport.h"

#include "engine/model/Record.h"

#include <QFile>

namespace {

using Fuzz::check;

void expectLookupsAgree(const Record::LibRecord &r)
{
    for (const Record::ReplacementLib &lib : r.replacementLibs()) {
        check(lib.sha256.size() == 32, "a replacement lib whose hash is not 32 bytes");
        check(r.replacementsWith(lib.sha256).contains(lib), "a replacement lib its hash does not find");
        check(r.hasReplacementOfSize(lib.size), "a replacement lib its size does not find");
        for (const Record::ReplacementLib &other : r.replacementsWith(lib.sha256))
            check(other.sha256 == lib.sha256, "the hash finds a replacement lib of other bytes");
    }
    qsizetype i = 0;
    for (const Record::StockLib &lib : r.stockLibs()) {
        check(lib.sha256.size() == 32, "a stock lib whose hash is not 32 bytes");
        check(!lib.name.isEmpty() && lib.time.isValid(), "a stock lib without a name or a time");
        const Record::StockLib *found = r.stock(lib.family, lib.name);
        check(found == &r.stockLibs().at(i++), "a family and name that find another stock lib, or none");
    }
    check(r.isEmpty() == (r.stockLibs().isEmpty() && !r.hasReplacements()), "isEmpty disagrees with the lists");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Record::LibRecord read;
    const bool whole = read.parse(bytes);
    expectLookupsAgree(read);
    const QByteArray text = read.text();
    check(text.startsWith(Record::kVersionLine + "\r\n"), "a written record that does not start with its version");

    Record::LibRecord again;
    check(again.parse(text), "the record's own text does not read back whole");
    check(again.stockLibs() == read.stockLibs(), "the stock libs read back differ");
    check(again.replacementLibs() == read.replacementLibs(), "the replacement libs read back differ");
    check(again.text() == text, "the record read back writes another text");
    // A text that read whole and is the record's own form reads to itself.
    if (whole && bytes == text)
        check(again.text() == bytes, "a record in its own form changed on the way through");

    // The file: saved, then loaded as a command loads it.
    static const QString path = Fuzz::scratch() + QStringLiteral("/Tarvix-record.txt");
    check(read.save(path), "the record cannot be saved into the scratch folder");
    Record::LibRecord loaded;
    check(loaded.load(path) == Record::LibRecord::Load::Read, "a saved record does not load whole");
    check(loaded.stockLibs() == read.stockLibs() && loaded.replacementLibs() == read.replacementLibs(),
          "a saved record loads as another record");

    // The damaged text as a file loads as it parses.
    Fuzz::writeFile(path, bytes);
    Record::LibRecord fromFile;
    const auto state = fromFile.load(path);
    check(state == (whole ? Record::LibRecord::Load::Read : Record::LibRecord::Load::Damaged),
          "a file that loads otherwise than its text parses");
    check(fromFile.stockLibs() == read.stockLibs() && fromFile.replacementLibs() == read.replacementLibs(),
          "a file that loads into another record than its text");
    QFile::remove(path);
    return 0;
}
