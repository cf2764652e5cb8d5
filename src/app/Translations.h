#pragma once

#include <QLocale>
#include <QTranslator>

class QCoreApplication;

/// The program's texts for the user's language. The source texts are English written for any
/// count ("%1 seconds"); where the user's language has no translation of its own the English one
/// stands in, which only gives those texts their singular forms ("1 second").
class Translations
{
public:
    Translations() = default;
    Translations(const Translations &) = delete;
    Translations &operator=(const Translations &) = delete;

    /// Loads the translation for `locale` (English when there is none) and installs it on
    /// `application`; false when no translation could be loaded at all. Must outlive its use.
    bool install(QCoreApplication &application, const QLocale &locale = QLocale());

private:
    QTranslator m_translator;
};
