#pragma once
// A Wine prefix for tests: drive_c, the dosdevices/c: link to it and a system.reg written the way
// Wine writes it (header, #arch line, keys with their time, #time lines, escaped values).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

class WinePrefix {
public:
    enum class Arch { Win32, Win64 };

    // One value line of a key: name (empty for the default value "@") and the data as it stands
    // after the "=" in the file.
    struct Value {
        QString name;
        QString data;
    };
    static Value text(const QString &name, const QString &value);                 // "..." with Wine's escapes
    static Value typedText(const QString &name, int type, const QString &value);  // str(N):"..."
    static Value dword(const QString &name, uint32_t value);                      // dword:0000002a
    static Value hex(const QString &name, const QByteArray &bytes, int type = 3); // hex: / hex(N): wrapped
    static Value raw(const QString &name, const QString &data);

    // Creates root/drive_c and root/dosdevices/c: -> ../drive_c. Nothing is written to system.reg
    // until write().
    explicit WinePrefix(const QString &root, Arch arch = Arch::Win64);

    // A key by its name in the file ("Software\\Wow6432Node\\Vendor\\Product" with single backslashes).
    void addKey(const QString &keyPath, const QList<Value> &values);
    // The key of a compiler (mikroPascal, mikroBasic, mikroC) in the view 32-bit programs see:
    // default value = the Windows path, "Version" when not empty.
    void addCompilerKey(const QString &compilerName, const QString &windowsPath, const QString &version);

    // The text of system.reg for the keys added so far (a few unrelated keys around them).
    QByteArray systemRegText() const;
    void write() const;

    QString root() const { return root_; }
    QString systemReg() const { return root_ + QStringLiteral("/system.reg"); }
    QString driveC() const { return root_ + QStringLiteral("/drive_c"); }
    // The path the program forms for a Windows path on drive C: the canonical one, below drive_c.
    QString unixPath(const QString &windowsPath) const;
    // The same as the log and the status line show a compiler folder: with its Windows form in
    // brackets.
    QString shownPath(const QString &windowsPath) const;
    // A path the program uses, with the Windows form of drive C: in brackets when drive_c holds it.
    QString shown(const QString &local) const;
    // The line the discovery adds about the prefix that held the key.
    QString prefixLine() const;
    // Wine's escaping of a string (quotes escaped) or, with "[]", of a key name.
    static QString escape(const QString &text, const QString &special = QStringLiteral("\""));

private:
    struct Key {
        QString path;
        QList<Value> values;
    };
    QString root_;
    Arch arch_;
    QList<Key> keys_;
};
