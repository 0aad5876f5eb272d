#pragma once
// What the fuzz targets share: the Qt application they need (offscreen), a scratch folder in memory,
// a window on a temporary program folder made once per process, and a check that ends the run with a
// message when an invariant does not hold (libFuzzer keeps the input that did it).

#include "gui/window/TMainForm.h"

#include <QByteArray>
#include <QString>

namespace Fuzz {

// Creates the QApplication once (offscreen platform).
void ensureApp();
// A scratch folder for the process, removed at exit; in /dev/shm when there is one.
const QString &scratch();
// Writes bytes to a file, replacing it.
void writeFile(const QString &path, const QByteArray &bytes);
// The one window of the process: its program folder is scratch() + "/program", the desktop
// 0,0,1920,1080, no registry, dialogs that answer every box with its default button.
TMainForm &form();

// The number of message boxes the window has shown so far.
int boxCount();

// Aborts with the message when the condition does not hold.
void check(bool condition, const char *what);

} // namespace Fuzz
