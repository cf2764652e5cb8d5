#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

class QCoreApplication;

/// The program's texts for the user's language, and Qt's own (standard dialogs and buttons) for
/// the same language. Install it before the first window: a text is translated when it is set.
///
/// The languages are tried in the desktop's order (QLocale::uiLanguages, which follows LANGUAGE,
/// LC_ALL, LC_MESSAGES and LANG). The source texts are English written for any count ("%1
/// seconds"): where English comes first, or no language has a catalogue, the English catalogue
/// stands in, which only gives those texts their singular forms ("1 second").
class Translations
{
public:
    /// `programFolder` holds brisklet_<language>.qm (the catalogues built into the program by
    /// default), `qtFolder` Qt's qtbase_<language>.qm.
    explicit Translations(QString programFolder = defaultProgramFolder(),
                          QString qtFolder = defaultQtFolder());
    ~Translations();
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    /// Loads the catalogues for `locale` and installs them on `application`; false when no
    /// catalogue of the program could be loaded at all. Must outlive its use.
    bool install(QCoreApplication &application, const QLocale &locale = QLocale());

    /// The language of the program's catalogue ("de", "de_AT", "en"), empty before or without.
    QString language() const { return m_language; }
    bool hasQtCatalogue() const { return !m_qt.isEmpty(); }

    static QString defaultProgramFolder();
    static QString defaultQtFolder();

private:
    bool loadProgram(const QString &language);

    QString m_programFolder;
    QString m_qtFolder;
    QTranslator m_program;
    QTranslator m_qt;
    QString m_language;
};
