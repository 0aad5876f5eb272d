#pragma once
// The engine's texts in the user's language, for a face that shows them to a person (the window). The
// engine itself says everything in English, and the lasting log and tarvix-cli keep it so: scripts read
// them. A face translates what it is given, line by line ("\r" and "\n" break a text into lines):
// a line that is one of the engine's fixed texts is looked up whole in the context "Engine"; a line
// built with names in it (a path, a family, a library) is matched against the templates of
// engineTextTemplates(), whose fixed parts are translated while the names stay as they are. Without a
// translation (LANG=C, or a language nobody translated) every text comes back exactly as it was.

#include <QString>
#include <vector>

namespace EngineText {
// The context the engine's texts are translated in.
inline constexpr char kContext[] = "Engine";

// The texts with names in them, as templates: "%1" stands for each name.
const std::vector<const char *> &templates();

// The text in the current language (QCoreApplication's translators), line by line.
QString translated(const QString &text);
} // namespace EngineText
