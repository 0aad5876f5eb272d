// The compiler of a folder, told by the marker files of its library folder.
#include "engine/model/TreeCompiler.h"
#include "engine/model/Layout.h"
#include "platform/FileOps.h"

namespace TreeCompiler {

Told of(const QString &instDir)
{
    Told told;
    const QString p18 = Layout::p18Dir(instDir);
    told.libraryFolder = FileOps::dirExists(p18);
    if (!told.libraryFolder)
        return told;
    // The first marker file found decides.
    for (uint8_t c = 0; c <= 2; ++c)
        if (FileOps::fileExists(Layout::join(p18, Layout::compilerMarker(c)))) {
            told.compiler = c;
            break;
        }
    return told;
}

} // namespace TreeCompiler
