#pragma once
// Which compiler a folder is the installation of, as its library folder tells it: the first compiler
// (mikroPascal, mikroBasic, mikroC) whose marker file (Layout::compilerMarker) stands in Uses/P18. The
// folder panel and tarvix-cli's --path both ask it.

#include <QString>
#include <cstdint>
#include <optional>

namespace TreeCompiler {

struct Told {
    bool libraryFolder = false;      // the folder holds Uses/P18
    std::optional<uint8_t> compiler; // the compiler its marker names; nothing when none is there
};
Told of(const QString &instDir);

} // namespace TreeCompiler
