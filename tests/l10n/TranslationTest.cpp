// The translations: the shipped Polish one is complete and keeps the texts' arguments and line breaks,
// and the window started in Polish shows Polish texts while what it keeps (the status text the engine
// reads back, the lasting log) stays English. This program runs with LANG=pl_PL.UTF-8 (tests/CMakeLists.txt).
#include "engine/model/EngineText.h"
#include "gui/window/Startup.h"
#include "support/FormFixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// One entry of a .ts file. The type is the attribute of its translation element: empty for a
// finished entry, otherwise a mark such as "unfinished".
struct Message {
    QString context, source, translation, type;
};

// Walks the XML once and carries the latest context name into each message that follows it. A file
// that cannot be opened gives an empty list without a failure here, so callers have to notice the
// emptiness themselves.
std::vector<Message> readTs(const QString &path)
{
    std::vector<Message> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&f);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message")
            m = {context, {}, {}, {}};
        else if (xml.name() == u"source")
            m.source = xml.readElementText();
        else if (xml.name() == u"translation") {
            // The attribute is read before the text because readElementText() moves the reader on
            // to the end tag, which has no attributes.
            m.type = xml.attributes().value(QStringLiteral("type")).toString();
            // By default readElementText() raises an error on child elements, so an entry with
            // plural forms would end the loop and fail the hasError() check below.
            m.translation = xml.readElementText();
            // An entry is stored once its translation is reached, which relies on the source
            // standing before it in the message.
            out.push_back(m);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// The place markers in a text, sorted so that a translation may reorder them: "%2 in %1" and "%1
// in %2" both give {%1, %2}. Repeats are kept, so using %1 twice differs from using it once.
QStringList argumentsOf(const QString &text)
{
    QStringList args;
    static const QRegularExpression arg(QStringLiteral("%[1-9]"));
    for (auto it = arg.globalMatch(text); it.hasNext();)
        args << it.next().captured();
    args.sort();
    return args;
}

// The program's translation into the system's language (Polish here), installed once for the program.
bool polishInstalled()
{
    // The static keeps the first result for all later calls, so a failed installation is not tried
    // again. The application object must exist by the first call, and it must be a QApplication
    // for the cast to hold.
    static const bool installed = installTranslations(static_cast<QApplication &>(*QCoreApplication::instance()));
    return installed;
}

const QString kPolish = QStringLiteral(TARVIX_SOURCE_DIR "/translations/tarvix_pl.ts");

} // namespace

TEST(Translations, ThePolishOneIsCompleteWithTheSameArgumentsAndLineBreaks)
{
    const std::vector<Message> messages = readTs(kPolish);
    // Guards against an unreadable or nearly empty file, with which the loop below would pass
    // without checking anything.
    ASSERT_GT(messages.size(), 100u);
    for (const Message &m : messages) {
        SCOPED_TRACE((m.context + QStringLiteral(": ") + m.source).toStdString());
        EXPECT_TRUE(m.type.isEmpty()) << "marked " << m.type.toStdString();
        EXPECT_FALSE(m.translation.trimmed().isEmpty());
        EXPECT_EQ(argumentsOf(m.translation), argumentsOf(m.source));
        // The two line break characters are counted apart, so a translation that puts \n where the
        // source has \r fails even though the number of lines agrees.
        EXPECT_EQ(m.translation.count(QLatin1Char('\r')), m.source.count(QLatin1Char('\r')));
        EXPECT_EQ(m.translation.count(QLatin1Char('\n')), m.source.count(QLatin1Char('\n')));
    }
}

TEST(Translations, EveryTemplateOfTheEngineIsInThePolishOne)
{
    // Only sources in the engine's own context count; the same text under another context would
    // not satisfy the check. The comparison goes one way: an entry in the file that is no longer
    // among the templates passes.
    QSet<QString> engine;
    for (const Message &m : readTs(kPolish))
        if (m.context == QLatin1String(EngineText::kContext))
            engine.insert(m.source);
    for (const char *t : EngineText::templates())
        EXPECT_TRUE(engine.contains(QString::fromUtf8(t))) << t;
}

TEST(Translations, TheWindowInPolishShowsPolishAndKeepsEnglish)
{
    // Stops at once with a hint when the environment is wrong, instead of failing on each text
    // below.
    ASSERT_EQ(QLocale::system().language(), QLocale::Polish) << "run with LANG=pl_PL.UTF-8";
    // Comes before makeForm() because a text is translated when it is looked up, so the translator
    // has to be there while the window is built.
    ASSERT_TRUE(polishInstalled());
    FormEnv fx;
    auto form = fx.makeForm();
    // The captions.
    const std::vector<std::pair<QString, QString>> captions = {
        {form->ReplLibs->text(), QStringLiteral("&Zastępcze")},
        {form->InstPath->text(), QStringLiteral("Ś&cieżka")},
        {form->mELibs->text(), QStringLiteral("Biblioteki m&E ")},
        {form->Help->text(), QStringLiteral("&Pomoc")},
        {form->StaticText1->text(), QStringLiteral("Kompilator:")},
    };
    // Padding spaces are ignored, but the & of the keyboard shortcut is compared, so its place in
    // the Polish word matters.
    for (const auto &[shown, polish] : captions)
        EXPECT_EQ(shown.trimmed(), polish.trimmed());

    // A status with a name in it: the line shows it in Polish, line by line, the name as it was; the
    // status text the engine reads back stays English.
    const QString english = QStringLiteral("mE libs for P18 have been restored.\r"
                                           "If compiler is running then click Refresh in Library Manager.");
    form->setStatus(english);
    EXPECT_EQ(form->statusText(), english);
    // The \r between the two English sentences appears as \n in the label, while statusText()
    // above still returns the \r.
    EXPECT_EQ(form->StatusLabel->text(),
              QStringLiteral("Biblioteki mE dla P18 zostały przywrócone.\n"
                             "Jeśli kompilator jest uruchomiony, kliknij Refresh w Library Manager."));

    // Log lines: fixed texts and templates translated, indentation kept, unknown lines as they are.
    form->clearLog();
    form->typeLine(QStringLiteral("Saving mE libs..."));
    form->typeLine(QStringLiteral("  Could not write /tmp/x/__Lib_Delays.mpas !"));
    form->typeLine(QStringLiteral("  __Lib_Delays.mpas"));
    // The whole list is compared, so an extra, missing or reordered line fails too. This relies on
    // clearLog() above.
    EXPECT_EQ(form->logLines(), (QStringList{QStringLiteral("Zapisywanie bibliotek mE..."),
                                             QStringLiteral("  Nie udało się zapisać /tmp/x/__Lib_Delays.mpas !"),
                                             QStringLiteral("  __Lib_Delays.mpas")}));
}

TEST(Translations, TheLastingLogStaysEnglishWhileThePaneIsPolish)
{
    ASSERT_TRUE(polishInstalled());
    FormEnv fx;
    // Set before the window is made; the log file is looked for in this folder at the end.
    fx.stateFolder = fx.path(QStringLiteral("state/tarvix"));
    auto form = fx.makeForm();
    form->clearLog();
    const std::vector<std::pair<QString, QString>> lines = {
        {QStringLiteral("Saving mE libs..."), QStringLiteral("Zapisywanie bibliotek mE...")},
        {QStringLiteral("  mE lib __Lib_Delays.mpas has been copied"),
         QStringLiteral("  skopiowano bibliotekę mE __Lib_Delays.mpas")},
        {QStringLiteral("All files copied successfully."), QStringLiteral("Wszystkie pliki zostały skopiowane.")},
    };
    QStringList english, polish;
    for (const auto &[en, pl] : lines) {
        // The lines enter through the engine here, not through the form's own typeLine(), and have
        // to arrive in both the pane and the file.
        form->engine().typeLine(en);
        english << en;
        polish << pl;
    }
    form->showLogNow();
    EXPECT_EQ(form->logLines(), polish);
    QFile file(fx.stateFolder + QStringLiteral("/tarvix.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList kept;
    // Drops each line's prefix up to the first "] " and keeps everything after it, later "] "
    // included. The indentation survives: "[x]   mE lib" gives "  mE lib".
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            kept << QString::fromUtf8(line).section(QStringLiteral("] "), 1);
    // The file may hold earlier lines, so only its tail is compared. This check keeps the start
    // position passed to mid() from going negative.
    ASSERT_GE(kept.size(), english.size());
    EXPECT_EQ(kept.mid(kept.size() - english.size()), english);
}
