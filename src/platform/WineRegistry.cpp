/*
 * Looks up one registry key in the system.reg text of Wine prefixes and translates between Windows
 * paths and the folders behind a prefix's dosdevices links. Bytes are cut into lines by a splitter
 * and handed to a scanner, which joins continued lines, keeps the values of the requested key and
 * parses them. Prefixes come from WINEPREFIX or from known places below the home folder. A lookup
 * goes through them in order and remembers the one that answered; later path translations start
 * from that prefix, so the order of calls matters. On Windows the same interface reads the real
 * registry through QSettings.
 */
#include "platform/WineRegistry.h"
#include "platform/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <limits>

#ifdef Q_OS_WIN
#include <QSettings>
#include <QVariant>
#endif

namespace {

// Type numbers as they stand in the parentheses of "str(n):" and "hex(n):". Only the first two
// yield text; a value of another type is still counted but carries none.
constexpr int kRegSz = 1;
constexpr int kRegExpandSz = 2;
constexpr int kRegBinary = 3;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Precondition: c has passed isHexDigit. Whatever is neither a decimal digit nor a lowercase
// letter is taken for A to F, so another character would give a meaningless number.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return u - u'A' + 10;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// The index of the closing character (an unescaped '"' or ']') from 'from' on; -1 when there is none.
qsizetype findClosing(QStringView s, qsizetype from, QChar closing)
{
    // A backslash hides the character after it, so in the text a\"b" the first quote is passed
    // over and index 4 is returned. The escapes stay in place; callers slice up to the result and
    // then unescape.
    for (qsizetype i = from; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('\\'))
            ++i;
        else if (s.at(i) == closing)
            return i;
    }
    return -1;
}

// A registry text ends at its first NUL, as Windows programs read it.
QString cutAtNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// "01,02,ff" (blanks allowed around the bytes); nothing when a byte does not read.
std::optional<QByteArray> parseHexBytes(QStringView s)
{
    QByteArray bytes;
    // No bytes at all is a valid, empty value, unlike a missing byte between commas, which fails
    // below.
    if (s.trimmed().isEmpty())
        return bytes;
    // Two digits and a comma per byte: "01,02,ff" has 8 characters, and 8 / 3 + 1 reserves 3
    // bytes.
    bytes.reserve(s.size() / 3 + 1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    for (;;) {
        while (i < n && isBlank(s.at(i)))
            ++i;
        int digits = 0;
        int value = 0;
        // At most two digits make a byte, and one is enough: "1,ff" gives 01 ff. In "123" the 3 is
        // left over where a comma is due, so the whole value is refused.
        while (i < n && digits < 2 && isHexDigit(s.at(i))) {
            value = value * 16 + hexValue(s.at(i));
            ++digits;
            ++i;
        }
        // Also reached after a trailing comma, since another byte must follow each comma. A list
        // cut off in the middle therefore fails instead of coming back shortened.
        if (digits == 0)
            return std::nullopt;
        bytes.append(char(value));
        while (i < n && isBlank(s.at(i)))
            ++i;
        if (i == n)
            return bytes;
        if (s.at(i) != QLatin1Char(','))
            return std::nullopt;
        ++i;
    }
}

// Text values are REG_SZ and REG_EXPAND_SZ; written as hex they hold UTF-16LE.
QString utf16leText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    // Low byte first: 41 00 42 00 00 00 becomes "AB", the closing NUL being cut afterwards. The
    // bound i + 1 leaves out an odd last byte, which has no partner.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(uchar(bytes.at(i)) | (uchar(bytes.at(i + 1)) << 8))));
    return cutAtNul(text);
}

// A value whose data reads correctly but is not text keeps text unset. It is still recorded,
// because the key's value count includes it.
struct ParsedValue {
    QString name;                // empty for the default value
    std::optional<QString> text; // for text values only
};

// One value line of a key ("@=..." or "\"Name\"=..."), continuation lines already joined.
std::optional<ParsedValue> parseValueLine(QStringView s)
{
    ParsedValue v;
    qsizetype i = 0;
    if (s.startsWith(QLatin1Char('@'))) {
        i = 1;
    } else if (s.startsWith(QLatin1Char('"'))) {
        // The search starts behind the opening quote. For "ab" with its quotes the end is index 3,
        // and end - 1 = 2 characters make the name.
        const qsizetype end = findClosing(s, 1, QLatin1Char('"'));
        if (end < 0)
            return std::nullopt;
        v.name = WineReg::unescape(s.sliced(1, end - 1));
        i = end + 1;
    } else {
        return std::nullopt;
    }
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    if (i >= s.size() || s.at(i) != QLatin1Char('='))
        return std::nullopt;
    ++i;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    QStringView data = s.sliced(i);

    // Takes a quoted string with nothing but blanks after it. Unescaping comes before the cut, so
    // a NUL written as an escape ends the text as well.
    auto quoted = [](QStringView q) -> std::optional<QString> {
        if (!q.startsWith(QLatin1Char('"')))
            return std::nullopt;
        const qsizetype end = findClosing(q, 1, QLatin1Char('"'));
        if (end < 0 || !q.sliced(end + 1).trimmed().isEmpty())
            return std::nullopt;
        return cutAtNul(WineReg::unescape(q.sliced(1, end - 1)));
    };
    // "str(2):" and "hex(7):" name the type in hexadecimal.
    auto typed = [](QStringView d, QLatin1StringView prefix, int *type) -> qsizetype {
        // Returns the index where the data begins, or -1 when the prefix does not fit. For
        // "hex(7):00" the digit is at 4, the bracket at 5 and the colon at 6, so type becomes 7
        // and the result is 7.
        if (!d.startsWith(prefix))
            return -1;
        qsizetype j = prefix.size();
        uint32_t t = 0; // up to eight digits: every value fits, none overflows
        int digits = 0;
        while (j < d.size() && isHexDigit(d.at(j)) && digits < 8) {
            t = t * 16 + hexValue(d.at(j));
            ++digits;
            ++j;
        }
        // The bracket and the colon must both lie inside the text before they are looked at. More
        // than eight digits also end here, because the ninth stands where the bracket is expected.
        if (digits == 0 || j + 1 >= d.size() || d.at(j) != QLatin1Char(')') || d.at(j + 1) != QLatin1Char(':'))
            return -1;
        *type = t > uint32_t(std::numeric_limits<int>::max()) ? -1 : int(t);
        return j + 2;
    };

    int type = 0;
    if (data.startsWith(QLatin1Char('"'))) {
        const auto text = quoted(data);
        if (!text)
            return std::nullopt;
        v.text = *text;
        return v;
    }
    if (const qsizetype at = typed(data, QLatin1StringView("str("), &type); at >= 0) {
        const auto text = quoted(data.sliced(at));
        if (!text)
            return std::nullopt;
        // With another type number the string had to be well formed, but the value is returned
        // without text.
        if (type == kRegSz || type == kRegExpandSz)
            v.text = *text;
        return v;
    }
    // The number itself is not kept. Its one to eight digits are checked so that a damaged entry
    // does not count as a value.
    if (data.startsWith(QLatin1StringView("dword:"))) {
        const QStringView digits = data.sliced(6).trimmed();
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        for (QChar c : digits)
            if (!isHexDigit(c))
                return std::nullopt;
        return v;
    }
    qsizetype at = -1;
    if (data.startsWith(QLatin1StringView("hex:"))) {
        type = kRegBinary;
        at = 4;
    } else {
        at = typed(data, QLatin1StringView("hex("), &type);
    }
    if (at < 0)
        return std::nullopt;
    const auto bytes = parseHexBytes(data.sliced(at));
    if (!bytes)
        return std::nullopt;
    // Text types may be stored as bytes, for instance hex(2): for an expandable string, so they
    // are decoded here to give the same result as the quoted form.
    if (type == kRegSz || type == kRegExpandSz)
        v.text = utf16leText(*bytes);
    return v;
}

// Follows the lines of a registry file and collects the values of one key.
class KeyScanner {
public:
    KeyScanner(QString keyPath, qsizetype maxLine) : requested_(std::move(keyPath)), maxLine_(maxLine) {}

    // One line without its line feed. False when the text turned out to be no registry file.
    bool line(QByteArrayView bytes)
    {
        // Files with CR LF line ends reach this point with the CR still on the line. It has to go
        // before the checks for a trailing backslash, or a continuation would be missed.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // The expected text is 23 bytes long and only blanks may follow it, so "Version 20" is
        // refused. This is the one check that makes the scanner give up on the whole file.
        if (!sawHeader_) {
            // The first line names the format; anything else is not a file of ours to read.
            if (!bytes.startsWith("WINE REGISTRY Version 2") || !bytes.sliced(23).trimmed().isEmpty())
                return false;
            sawHeader_ = true;
            return true;
        }
        // While a value is open, an indented line belongs to it and is not looked at as a line of
        // its own. A line that is not indented drops the open value and is then handled normally
        // below.
        if (continuing_) {
            if (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t')) {
                appendPending(bytes.trimmed());
                if (!continuing_)
                    finishValue();
                return true;
            }
            // A continuation that stops short: the value is damaged and is left out.
            continuing_ = false;
            pending_.clear();
        }
        if (bytes.isEmpty())
            return true;
        switch (bytes.front()) {
        case '[': keyLine(bytes); break;
        case '#':
            // The architecture counts only before the first key line, because the path to look for
            // is fixed there and is not worked out again.
            if (!keysStarted_ && bytes.startsWith("#arch=")) {
                const QByteArrayView a = bytes.sliced(6).trimmed();
                arch = a == "win64" ? WineArch::Win64 : a == "win32" ? WineArch::Win32 : WineArch::Unknown;
            }
            break;
        case '@':
        case '"':
            // Values of other keys are passed over without being parsed. Their indented
            // continuation lines then begin with a blank and fall through the switch.
            if (inTarget_) {
                pending_.clear();
                pendingTooLong_ = false;
                appendPending(bytes);
                if (!continuing_)
                    finishValue();
            }
            break;
        default: break;
        }
        return true;
    }

    // A line longer than the bound, of which only the first byte was looked at. It is skipped; a key
    // line that is skipped ends the key before it, and the header with it, as any key line does.
    void overlong(char first)
    {
        // An open value cannot be completed once a line has been skipped, so it is dropped instead
        // of being joined across the gap.
        continuing_ = false;
        pending_.clear();
        if (first == '[') {
            startKeys();
            inTarget_ = false;
        }
    }

    std::optional<RegistryKey> result()
    {
        // The text may end while a value still waits for its next line. What was gathered is
        // parsed as it stands: a hex list that stops after a comma is refused, while complete data
        // is kept.
        if (continuing_) {
            continuing_ = false;
            finishValue();
        }
        // A key that was found without values still gives a result, with a count of 0. Nothing is
        // returned only for a missing header or a missing key.
        if (!sawHeader_ || !found_)
            return std::nullopt;
        RegistryKey key;
        // Counts distinct names of all types, so it can exceed the number of text values: a key
        // with one string and one dword has a count of 2.
        key.valueCount = int(values_.size());
        for (const ParsedValue &v : std::as_const(values_)) {
            if (v.name.isEmpty())
                key.defaultValue = v.text;
            else if (v.text)
                key.textValues.insert(v.name, *v.text);
        }
        return key;
    }

    // Stays Unknown until an "#arch=" line is read, and is Unknown too for a name other than win64
    // or win32. It decides whether the 32-bit view is applied to the requested path.
    WineArch arch = WineArch::Unknown;

private:
    // The first key line ends the header: the architecture is known, and with it the key looked for.
    void startKeys()
    {
        // Runs for each key line but acts once. Setting the target earlier would use an
        // architecture that has not been read yet.
        if (!keysStarted_) {
            keysStarted_ = true;
            target_ = WineReg::view32KeyPath(requested_, arch);
        }
    }

    void keyLine(QByteArrayView bytes)
    {
        startKeys();
        const QString s = QString::fromUtf8(bytes);
        const qsizetype end = findClosing(s, 1, QLatin1Char(']'));
        if (end < 0) {
            inTarget_ = false;
            return;
        }
        // Doubled separators in a stored name are as good as single ones.
        const QString name =
            WineReg::view32KeyPath(WineReg::unescape(QStringView(s).sliced(1, end - 1)), WineArch::Win32);
        // The stored name went through the Win32 form of the path function, which only tidies
        // separators and inserts nothing. An empty target matches no key, not even one with an
        // empty name.
        inTarget_ = !target_.isEmpty() && name.compare(target_, Qt::CaseInsensitive) == 0;
        if (inTarget_)
            found_ = true;
    }

    void appendPending(QByteArrayView bytes)
    {
        // Once the value is over the bound, its further lines are still followed for their
        // trailing backslash, so that its end is recognised, but their bytes are not stored.
        if (pendingTooLong_) {
            continuing_ = bytes.endsWith('\\');
            return;
        }
        pending_.append(bytes);
        // The backslash that announces the next line is not data and is taken off, so the
        // following piece joins directly: "hex:01,\" and "02" become "hex:01,02".
        continuing_ = pending_.endsWith('\\');
        if (continuing_)
            pending_.chop(1);
        // The line splitter bounds single lines; this bounds their sum, which many short
        // continuation lines could otherwise drive up without limit.
        if (pending_.size() > maxLine_) {
            pending_.clear();
            pendingTooLong_ = true;
        }
    }

    void finishValue()
    {
        if (pendingTooLong_) {
            pendingTooLong_ = false;
            return;
        }
        const QString s = QString::fromUtf8(pending_);
        pending_.clear();
        // A line that does not parse is left out and not counted. The folded name is only the map
        // key; the entry keeps the spelling from the file for the result.
        if (auto v = parseValueLine(s))
            values_.insert(v->name.toCaseFolded(), *v);
    }

    QString requested_;
    qsizetype maxLine_;
    // Empty until the first key line, then the tidied path in the view that fits the file's
    // architecture.
    QString target_;
    bool sawHeader_ = false;
    bool keysStarted_ = false;
    bool inTarget_ = false;
    // Set once and never cleared, so a key that appears again later in the file adds its values to
    // those already gathered.
    bool found_ = false;
    bool continuing_ = false;
    bool pendingTooLong_ = false;
    QByteArray pending_;
    QMap<QString, ParsedValue> values_; // by case-folded name; a later value of a name replaces it
};

// Splits a buffer into lines for the scanner. Lines longer than maxLine are skipped whole.
class LineSplitter {
public:
    LineSplitter(KeyScanner &scanner, qsizetype maxLine) : scanner_(scanner), maxLine_(maxLine) {}

    bool feed(QByteArrayView chunk)
    {
        // What was left from the last chunk is known to hold no line feed, so the search skips it.
        // With "ab" left over and a chunk "c", line feed, "d", the search starts at 2, the line is
        // "abc" and "d" stays.
        const qsizetype searchFrom = buffer_.size();
        buffer_.append(chunk);
        qsizetype start = 0;
        for (;;) {
            const qsizetype nl = buffer_.indexOf('\n', qMax(start, searchFrom));
            if (nl < 0)
                break;
            // This line feed ends a line that was already reported as overlong when it outgrew the
            // buffer. Its remainder is discarded and normal reading resumes behind it.
            if (skipping_) {
                skipping_ = false;
            } else if (nl - start > maxLine_) {
                scanner_.overlong(buffer_.at(start));
            } else if (!scanner_.line(QByteArrayView(buffer_).sliced(start, nl - start))) {
                return false;
            }
            start = nl + 1;
        }
        // The finished lines are removed together, once per chunk, since removing each in turn
        // would move the remaining bytes every time.
        buffer_.remove(0, start);
        if (skipping_) {
            buffer_.clear();
        } else if (buffer_.size() > maxLine_) {
            // The line is already too long although its end is not in sight. Reporting it now and
            // dropping its bytes keeps the buffer to maxLine_ plus one chunk, however long the
            // line runs.
            scanner_.overlong(buffer_.at(0));
            buffer_.clear();
            skipping_ = true;
        }
        return true;
    }

    bool finish()
    {
        // The last line may lack a line feed and would otherwise be lost. Call this once, after
        // the last chunk; a line being skipped has been reported already.
        if (!skipping_ && !buffer_.isEmpty()) {
            const bool ok = scanner_.line(buffer_);
            buffer_.clear();
            return ok;
        }
        return true;
    }

private:
    // Held by reference, so the scanner must outlive the splitter; both readers declare it first.
    KeyScanner &scanner_;
    qsizetype maxLine_;
    QByteArray buffer_;
    bool skipping_ = false;
};

} // namespace

namespace WineReg {

// Splitting and joining again removes empty parts, so doubled, leading and trailing separators
// vanish. For Win64, "Software\Foo" becomes "Software\Wow6432Node\Foo"; a path that already has
// the node, or lies outside Software, is only tidied.
QString view32KeyPath(const QString &keyPath, WineArch arch)
{
    QStringList parts;
    for (const QString &p : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        parts.append(p);
    if (arch == WineArch::Win64 && !parts.isEmpty() &&
        parts.first().compare(QLatin1StringView("Software"), Qt::CaseInsensitive) == 0 &&
        (parts.size() < 2 || parts.at(1).compare(QLatin1StringView("Wow6432Node"), Qt::CaseInsensitive) != 0))
        parts.insert(1, QStringLiteral("Wow6432Node"));
    return parts.join(QLatin1Char('\\'));
}

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == n) {
            out.append(c);
            continue;
        }
        const QChar e = text.at(++i);
        switch (e.unicode()) {
        case u'a': out.append(QChar(0x07)); break;
        case u'b': out.append(QChar(0x08)); break;
        case u't': out.append(QChar(0x09)); break;
        case u'n': out.append(QChar(0x0A)); break;
        case u'v': out.append(QChar(0x0B)); break;
        case u'f': out.append(QChar(0x0C)); break;
        case u'r': out.append(QChar(0x0D)); break;
        case u'e': out.append(QChar(0x1B)); break;
        case u'x': {
            int value = 0;
            int digits = 0;
            // Takes as many hexadecimal digits as follow, up to four: \x41 gives "A", but \x41b is
            // read as the single code 41B. Without a digit the x stands for itself.
            while (digits < 4 && i + 1 < n && isHexDigit(text.at(i + 1))) {
                value = value * 16 + hexValue(text.at(++i));
                ++digits;
            }
            out.append(digits ? QChar(char16_t(value)) : e);
            break;
        }
        default:
            // Up to three octal digits, the first of them already read: \101 is (1 * 8 + 0) * 8 +
            // 1 = 65, the letter A.
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                int value = e.unicode() - u'0';
                for (int digits = 1; digits < 3 && i + 1 < n && text.at(i + 1) >= QLatin1Char('0') &&
                                     text.at(i + 1) <= QLatin1Char('7');
                     ++digits)
                    value = value * 8 + (text.at(++i).unicode() - u'0');
                out.append(QChar(char16_t(value)));
            } else {
                // An unknown escape gives the character itself. This is also how an escaped
                // backslash, quote or bracket is resolved.
                out.append(e);
            }
            break;
        }
    }
    return out;
}

std::optional<RegistryKey> readKeyFromText(const QByteArray &text, const QString &keyPath, WineArch *arch,
                                           qsizetype maxLineBytes)
{
    KeyScanner scanner(keyPath, maxLineBytes);
    LineSplitter splitter(scanner, maxLineBytes);
    const bool ok = splitter.feed(text) && splitter.finish();
    // Filled in even when the text is refused or the key is missing, so a caller can learn the
    // architecture without a match.
    if (arch)
        *arch = scanner.arch;
    if (!ok)
        return std::nullopt;
    return scanner.result();
}

std::optional<RegistryKey> readKeyFromFile(const QString &systemReg, const QString &keyPath, qint64 maxBytes,
                                           qsizetype maxLineBytes)
{
    // Only a regular file is read: a pipe or a device could block or never end.
    if (!QFileInfo(systemReg).isFile())
        return std::nullopt;
    QFile file(systemReg);
    // Checking the size first refuses a large file before anything is read from it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return std::nullopt;
    KeyScanner scanner(keyPath, maxLineBytes);
    LineSplitter splitter(scanner, maxLineBytes);
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(chunk.data(), kChunk);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        total += got;
        // The file may have grown since its size was looked at.
        if (total > maxBytes)
            return std::nullopt;
        if (!splitter.feed(QByteArrayView(chunk.constData(), got)))
            return std::nullopt;
    }
    if (!splitter.finish())
        return std::nullopt;
    return scanner.result();
}

} // namespace WineReg

namespace WinePrefixes {

// Both parts are needed by the code here: system.reg for key lookups and dosdevices for resolving
// drive letters.
bool isPrefix(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/system.reg")).isFile() &&
           QFileInfo(folder + QStringLiteral("/dosdevices")).isDir();
}

namespace {

// clang-format off
constexpr Place kPlaces[] = {
    {"", ".wine"},
    {"", ".wine*"},
    {".local/share/wineprefixes", "*"},                             // winetricks
    {".PlayOnLinux/wineprefix", "*"},                               // PlayOnLinux, PlayOnMac
    {".local/share/bottles/bottles", "*"},                          // Bottles
    {".var/app/com.usebottles.bottles/data/bottles/bottles", "*"},  // Bottles as a Flatpak
    {".cxoffice", "*"},                                             // CrossOver
};
// clang-format on

} // namespace

std::span<const Place> places() { return kPlaces; }

// The order of the result matters, as a key lookup prefers earlier prefixes. Comparing canonical
// paths keeps a folder that several patterns match, such as .wine under both .wine and .wine*, at
// its first position.
QStringList find(const QString &home, const QString &winePrefixEnv)
{
    QStringList found;
    auto add = [&found](const QString &folder) {
        const QString canonical = FileOps::canonicalPath(folder);
        if (!found.contains(canonical))
            found.append(canonical);
    };
    // A set variable replaces the search entirely. The folder is added without the prefix check,
    // so it is listed even when it holds no registry file.
    if (!winePrefixEnv.isEmpty()) {
        add(winePrefixEnv);
        return found;
    }
    if (home.isEmpty())
        return found;
    // The prefixes directly inside a folder, by name.
    auto addInside = [&](const QString &folder, const QString &pattern) {
        const QStringList names =
            QDir(folder).entryList({pattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &name : names) {
            const QString candidate = folder + QLatin1Char('/') + name;
            if (isPrefix(candidate))
                add(candidate);
        }
    };
    for (const Place &place : kPlaces) {
        // A place with an empty folder name is searched directly in the home folder, without
        // adding a separator.
        const QString folder = *place.folder ? home + QLatin1Char('/') + QLatin1String(place.folder) : home;
        const QString pattern = QString::fromLatin1(place.pattern);
        // A name without a wildcard is that one folder, by its exact name.
        if (!pattern.contains(QLatin1Char('*'))) {
            if (isPrefix(folder + QLatin1Char('/') + pattern))
                add(folder + QLatin1Char('/') + pattern);
            continue;
        }
        addInside(folder, pattern);
    }
    return found;
}

QStringList ofUser() { return find(QDir::homePath(), qEnvironmentVariable("WINEPREFIX")); }

// With home /home/u, the prefix /home/u/.wine is shown as ~/.wine. The separator in the test keeps
// /home/user2 from being shortened for /home/user, and a home of "/" shortens nothing.
QString displayName(const QString &prefix, const QString &home)
{
    const QString h = FileOps::canonicalPath(home);
    if (!h.isEmpty() && h != QLatin1String("/") && prefix.startsWith(h + QLatin1Char('/')))
        return QStringLiteral("~") + prefix.mid(h.size());
    return prefix;
}

} // namespace WinePrefixes

namespace {

QString withoutTrailingSlash(QString path)
{
    // The root path "/" keeps its slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The drive links of a prefix (dosdevices/a: ... z:) that lead to folders, in the order of their
// letters.
QStringList driveLinks(const QString &prefix)
{
    const QString dosdevices = prefix + QStringLiteral("/dosdevices");
    QStringList names = QDir(dosdevices).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList folders;
    for (const QString &name : std::as_const(names)) {
        // Only a lowercase letter with one colon is a drive; an entry such as "com1" or "d::" is
        // not.
        if (name.size() == 2 && name.at(0) >= QLatin1Char('a') && name.at(0) <= QLatin1Char('z') &&
            name.at(1) == QLatin1Char(':'))
            folders.append(dosdevices + QLatin1Char('/') + name);
    }
    return folders;
}

// Both paths must be in canonical form, as this compares text. /a/b holds /a/b/c but not /a/bc,
// and the root needs its own case because appending a slash to it would give "//".
bool holds(const QString &folder, const QString &path)
{
    return path == folder || folder == QLatin1String("/") || path.startsWith(folder + QLatin1Char('/'));
}

// The Windows path placed below one prefix's drive link, letter case matched as Wine matches it.
QString placeInPrefix(const QString &prefix, const QString &windowsPath)
{
    // "X:" with an optional separator after it; anything else (a relative path, a UNC path) has no
    // place below the prefix.
    if (windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':'))
        return QString();
    const QChar drive = windowsPath.at(0).toLower();
    if (drive < QLatin1Char('a') || drive > QLatin1Char('z'))
        return QString();
    // Dot parts are resolved on the text before the disk is consulted: C:\Games\..\App leaves just
    // App. A ".." at the top of the drive is dropped, so it cannot climb above the drive's folder.
    QStringList parts;
    const QStringList raw =
        windowsPath.mid(2).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : raw) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(p);
    }
    // Wine takes the entry that matches without regard to case when the exact name is missing.
    return FileOps::canonicalPath(
        FileOps::followCase(prefix + QStringLiteral("/dosdevices/") + drive + QLatin1Char(':'), parts));
}

} // namespace

WineRegistry::WineRegistry(QString prefix) : WineRegistry(QStringList{std::move(prefix)}) {}

WineRegistry::WineRegistry(QStringList prefixes)
{
    for (const QString &p : std::as_const(prefixes)) {
        const QString canonical = FileOps::canonicalPath(withoutTrailingSlash(p));
        if (!canonical.isEmpty() && !prefixes_.contains(canonical))
            prefixes_.append(canonical);
    }
    // Until a lookup succeeds, paths are translated in the first prefix.
    if (!prefixes_.isEmpty())
        prefix_ = prefixes_.constFirst();
}

QString WineRegistry::defaultPrefix()
{
    const QString fromEnv = qEnvironmentVariable("WINEPREFIX");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.wine");
}

std::optional<RegistryKey> WineRegistry::readKey(const QString &keyPath)
{
    // The first prefix whose key names a folder wins; a key without one (left behind by an
    // uninstaller) is taken only when no prefix has a better one.
    std::optional<RegistryKey> fallback;
    QString fallbackPrefix;
    for (const QString &p : std::as_const(prefixes_)) {
        auto key = WineReg::readKeyFromFile(p + QStringLiteral("/system.reg"), keyPath);
        if (!key)
            continue;
        // An empty default value ranks with a missing one: such a key becomes the fallback and the
        // search goes on.
        if (key->valueCount > 0 && key->defaultValue && !key->defaultValue->isEmpty()) {
            prefix_ = p;
            foundIn_ = p;
            return key;
        }
        if (!fallback) {
            fallback = std::move(key);
            fallbackPrefix = p;
        }
    }
    // Both members change together on a hit. On a miss foundIn_ is emptied, while prefix_ keeps
    // its last value so that paths can still be translated.
    if (fallback) {
        prefix_ = fallbackPrefix;
        foundIn_ = fallbackPrefix;
    } else {
        foundIn_.clear();
    }
    return fallback;
}

QString WineRegistry::localPath(const QString &windowsPath)
{
    return prefix_.isEmpty() ? QString() : placeInPrefix(prefix_, windowsPath);
}

QString WineRegistry::prefixHolding(const QString &path) const
{
    // The stored prefixes are canonical, so the path has to be brought into the same form before
    // the text comparison.
    const QString canonical = FileOps::canonicalPath(path);
    for (const QString &p : prefixes_)
        if (holds(p, canonical))
            return p;
    return QString();
}

// Lets a path that goes with a known file be resolved in that file's prefix, even if the last key
// lookup ended in another one.
QString WineRegistry::localPathNear(const QString &windowsPath, const QString &nearPath)
{
    const QString p = prefixHolding(nearPath);
    return placeInPrefix(p.isEmpty() ? prefix_ : p, windowsPath);
}

QString WineRegistry::windowsPath(const QString &localPath)
{
    if (localPath.isEmpty())
        return QString();
    const QString canonical = FileOps::canonicalPath(localPath);
    QString p = prefixHolding(canonical);
    if (p.isEmpty())
        p = prefix_;
    if (p.isEmpty())
        return QString();
    // The drive whose folder holds the path most closely.
    QString bestFolder;
    QChar bestLetter;
    // With c: leading to /p/drive_c and z: to /, the path /p/drive_c/App/a.txt lies in both. The
    // longer folder wins and gives C:\App\a.txt. When two links lead to the same folder, the
    // earlier letter is kept.
    for (const QString &link : driveLinks(p)) {
        const QString folder = FileOps::canonicalPath(link);
        if (holds(folder, canonical) && (bestFolder.isEmpty() || folder.size() > bestFolder.size())) {
            bestFolder = folder;
            // The link ends in the letter and a colon, so the letter is the last character but
            // one.
            bestLetter = link.at(link.size() - 2).toUpper();
        }
    }
    if (bestFolder.isEmpty())
        return QString();
    // The root folder already ends in its separator, so one character is cut; for other folders
    // the separator after the name is cut too. The drive's own folder gives just "X:\".
    QString rest = canonical == bestFolder
                       ? QString()
                       : canonical.mid(bestFolder == QLatin1String("/") ? 1 : bestFolder.size() + 1);
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QString(bestLetter) + QStringLiteral(":\\") + rest;
}

QList<Registry::DriveFolder> WineRegistry::drives()
{
    QList<DriveFolder> out;
    const QString home = QDir::homePath();
    for (const QString &p : std::as_const(prefixes_)) {
        for (const QString &link : driveLinks(p)) {
            // The link's last two characters are the letter and its colon, so the label reads
            // "Drive C: (~/.wine)".
            const QString letter = link.right(2).toUpper();
            out.append({FileOps::canonicalPath(link), QStringLiteral("Drive ") + letter + QStringLiteral(" (") +
                                                          WinePrefixes::displayName(p, home) + QLatin1Char(')')});
        }
    }
    return out;
}

#ifdef Q_OS_WIN
namespace {

// The real registry, in the view 32-bit programs see.
class WindowsRegistry : public Registry {
public:
    std::optional<RegistryKey> readKey(const QString &keyPath) override
    {
        QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\") + keyPath, QSettings::Registry32Format);
        if (settings.status() != QSettings::NoError)
            return std::nullopt;
        const QStringList names = settings.childKeys();
        // A key with neither values nor subkeys is reported as missing. One with only subkeys is
        // returned with a count of 0.
        if (names.isEmpty() && settings.childGroups().isEmpty())
            return std::nullopt;
        RegistryKey key;
        key.valueCount = int(names.size());
        for (const QString &name : names) {
            const QVariant v = settings.value(name);
            // Values of other types count towards valueCount but are not converted to text, as
            // with values read from a Wine file.
            const bool isText = v.typeId() == QMetaType::QString;
            // Qt names the unnamed (default) value ".".
            if (name == QLatin1String(".")) {
                if (isText)
                    key.defaultValue = cutAtNul(v.toString());
            } else if (isText) {
                key.textValues.insert(name, cutAtNul(v.toString()));
            }
        }
        return key;
    }
    QString localPath(const QString &windowsPath) override
    {
        QString path = QDir::fromNativeSeparators(windowsPath);
        // Three characters are the length of "C:/", whose slash must stay: "C:" alone means the
        // current folder on that drive.
        while (path.size() > 3 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        return path;
    }
};

} // namespace

std::shared_ptr<Registry> makeSystemRegistry() { return std::make_shared<WindowsRegistry>(); }
#else
std::shared_ptr<Registry> makeSystemRegistry()
{
    QStringList prefixes = WinePrefixes::ofUser();
    // Without any prefix the registry still answers "no key" from where Wine would make one.
    if (prefixes.isEmpty())
        prefixes.append(WineRegistry::defaultPrefix());
    return std::make_shared<WineRegistry>(prefixes);
}
#endif

std::optional<QString> RegistryKey::value(const QString &name) const
{
    // The map is ordered by the stored spelling, so a lookup without regard to case has to walk
    // through the entries.
    for (auto it = textValues.cbegin(); it != textValues.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}
