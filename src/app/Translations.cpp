/*
 * Picks the first interface language that has a program catalogue and installs it together with
 * Qt's own catalogue for that language. install() walks the locale's list, loadProgram() records
 * which language was really found, and that result decides which Qt file is looked for. A missing
 * Qt catalogue doesn't stop the program's own texts.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

const QString programPrefix = QStringLiteral("brisklet_");
const QString sourceLanguage = QStringLiteral("en");

bool isSourceLanguage(const QString &uiLanguage)
{
    const QString language = uiLanguage.section(QLatin1Char('-'), 0, 0);
    return language == sourceLanguage || language == QLatin1String("C");
}

} // namespace

Translations::Translations(QString programFolder, QString qtFolder)
    : m_programFolder(std::move(programFolder)), m_qtFolder(std::move(qtFolder))
{}

Translations::~Translations()
{
    QCoreApplication::removeTranslator(&m_qt);
    QCoreApplication::removeTranslator(&m_program);
}

bool Translations::install(QCoreApplication &application, const QLocale &locale)
{
    bool loaded = false;
    for (const QString &uiLanguage : locale.uiLanguages()) {
        if (isSourceLanguage(uiLanguage)) {
            // English ends the search even when later languages have catalogues: with "en-US"
            // before "de", the German one is not tried.
            break;
        }
        // "de-DE" as a catalogue's name has it; load() falls back from "brisklet_de_DE" to
        // "brisklet_de": a regional catalogue where there is one, the language's otherwise.
        loaded = loadProgram(QString(uiLanguage).replace(QLatin1Char('-'), QLatin1Char('_')));
        if (loaded) {
            break;
        }
    }
    if (!loaded && !loadProgram(sourceLanguage)) {
        return false;
    }
    // Qt's catalogue goes in first: the translator installed last is searched first, so the
    // program's texts win.
    if (m_language != sourceLanguage &&
        m_qt.load(QStringLiteral("qtbase_") + m_language, m_qtFolder)) {
        application.installTranslator(&m_qt);
    }
    return application.installTranslator(&m_program);
}

bool Translations::loadProgram(const QString &language)
{
    if (!m_program.load(programPrefix + language, m_programFolder)) {
        return false;
    }
    // Taken from the file found, not the name asked for: "de_DE" answered by brisklet_de.qm gives
    // "de".
    m_language = QFileInfo(m_program.filePath()).completeBaseName().mid(programPrefix.size());
    return true;
}

QString Translations::defaultProgramFolder()
{
    return QStringLiteral(":/translations");
}

QString Translations::defaultQtFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
