#include "app/Translations.h"

#include <QCoreApplication>

namespace {

const QString folder = QStringLiteral(":/translations");
const QString prefix = QStringLiteral("_");
const QString baseName = QStringLiteral("brisklet");

} // namespace

bool Translations::install(QCoreApplication &application, const QLocale &locale)
{
    const bool loaded = m_translator.load(locale, baseName, prefix, folder) ||
                        m_translator.load(baseName + prefix + QStringLiteral("en"), folder);
    return loaded && application.installTranslator(&m_translator);
}
