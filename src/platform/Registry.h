#pragma once
// The registry seam. The program asks one thing of the registry: the values of one key under
// HKEY_LOCAL_MACHINE as a 32-bit program sees it. On Linux the compilers live in a Wine prefix and the
// registry is the prefix's system.reg; on Windows it is the real registry.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The text values of one registry key, as far as the program needs them.
struct RegistryKey {
    int valueCount = 0;                  // every value of the key, whatever its type
    std::optional<QString> defaultValue; // the unnamed value, when it is text
    QMap<QString, QString> textValues;   // named text values; names compared without case by value()
    std::optional<QString> value(const QString &name) const;
};

class Registry {
public:
    virtual ~Registry() = default;
    // keyPath is below HKEY_LOCAL_MACHINE, e.g. "SOFTWARE\\mikroElektronika\\mikroPascal PRO for PIC".
    // Answers nothing when the key is missing or cannot be read.
    virtual std::optional<RegistryKey> readKey(const QString &keyPath) = 0;
    // Turns a Windows path read from the registry into a path the program can open.
    virtual QString localPath(const QString &windowsPath) = 0;

    // Where the last readKey found its key (a Wine prefix), for the log; empty when there is no
    // such place to name.
    virtual QString foundIn() const { return {}; }
    // localPath in the place that holds nearPath (the Wine prefix of the compiler tree the user works
    // on), else where localPath places it.
    virtual QString localPathNear(const QString &windowsPath, const QString &) { return localPath(windowsPath); }
    // The Windows form of a path the program uses (C:\Program Files (x86)\...); empty where the paths
    // are the system's own.
    virtual QString windowsPath(const QString &) { return {}; }
    // The drive folders with the name the folder tree shows for each ("Drive C: (~/.wine)").
    struct DriveFolder {
        QString path;
        QString label;
    };
    virtual QList<DriveFolder> drives() { return {}; }
};

// Creates the registry of this platform: the Wine prefixes of the user ($WINEPREFIX alone when set) on
// Linux, the real registry on Windows.
std::shared_ptr<Registry> makeSystemRegistry();
