// Renders every registered scene on a light, a dark and KDE's Breeze Dark palette into one
// folder of PNGs; --suffix names a run on another screen ("2x" at QT_SCALE_FACTOR=2).
//
//     brisklet_gallery --out docs/gallery [--only <area>]... [--suffix 2x]
//                      [--language de|pseudo] [--check]
//
// --language renders the views in German, or in a pseudo-translation that makes every text 40 %
// longer; --check fails on texts that do not fit, widgets outside their windows and (with a
// language) English texts of the catalogue still showing, and renders the light palette only.

#include "Gallery.h"
#include "ViewChecks.h"
#include "app/Translations.h"
#include "views/components/ReadablePalette.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// The unqualified setColor calls write a role for the active, inactive and disabled groups alike.
// A role that gets no call here keeps what the default-constructed palette gives it, so a colour
// needed for a new widget has to be added explicitly.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2e);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xee, 0xee, 0xf0);
    const QColor button(0x3a, 0x3a, 0x3e);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::Midlight, QColor(0x42, 0x42, 0x46));
    p.setColor(QPalette::Mid, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x0a, 0x84, 0xff));
    // The disabled colours have to follow the general ones: setting Text without a group also
    // writes the disabled group, and would turn the grey 0x7a7a7e back into the normal text
    // colour.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x7e));
    return p;
}

/// The palette Qt reads from a KDE Breeze Dark kdeglobals, placeholder included (a
/// half-transparent black).
QPalette kdeBreezeDarkPalette()
{
    QPalette p;
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor text(0xfc, 0xfc, 0xfc);
    const QColor base(0x1b, 0x1e, 0x20);
    const QColor button(0x31, 0x36, 0x3b);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    p.setColor(QPalette::Text, text);
    // Blended over the Base colour (27, 30, 32), this comes out at about (13, 15, 16), darker than
    // the field it stands on. It is kept as it is because main passes the palette through
    // ReadablePalette::corrected before use.
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, button);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, QColor(0x40, 0x46, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x38, 0x3e, 0x43));
    p.setColor(QPalette::Mid, QColor(0x25, 0x29, 0x2c));
    p.setColor(QPalette::Dark, QColor(0x19, 0x1b, 0x1e));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, text);
    p.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x72, 0x76));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x72, 0x76));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x72, 0x76));
    return p;
}

} // namespace

// Returns 0 when no scene reported a problem, 1 when at least one did, and 2 when the run could
// not start: an argument it does not take, or a catalogue that could not be loaded or read.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brisklet"));
    // Set before the light palette is taken below, which comes from the current style. Qt draws
    // Fusion itself, so the pictures do not depend on a native style of the desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QString outputFolder = QStringLiteral("docs/gallery");
    QString suffix;
    QStringList only;
    QString language;
    bool check = false;
    const QStringList args = QCoreApplication::arguments();
    // Starts at 1 to skip the program's own name. An option that needs a value matches only if
    // another argument follows, so a trailing "--out" falls through to the usage text and exit
    // code 2.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            outputFolder = args[++i];
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            // Collects, so the option can be repeated; the other options keep their last value.
            only << args[++i];
        } else if (args[i] == QLatin1String("--suffix") && i + 1 < args.size()) {
            // The hyphen is part of the suffix, so that an empty one adds nothing: "light" stays
            // "light", while "2x" gives "light-2x".
            suffix = QLatin1Char('-') + args[++i];
        } else if (args[i] == QLatin1String("--language") && i + 1 < args.size()) {
            language = args[++i];
        } else if (args[i] == QLatin1String("--check")) {
            check = true;
        } else {
            std::fprintf(stderr, "usage: brisklet_gallery [--out folder] [--only area]... "
                                 "[--suffix name] [--language de|pseudo] [--check]\n");
            return 2;
        }
    }
    QDir().mkpath(outputFolder);

    // Both translators live until main returns, because installing a QTranslator does not hand
    // over its ownership; one that went out of scope earlier would take its texts with it.
    Translations translations;
    QTranslator pseudo;
    QString catalogue;
    if (language == QLatin1String("pseudo")) {
        catalogue = QStringLiteral(BRISKLET_PSEUDO_CATALOGUE);
        // QTranslator loads the compiled .qm, while the checks read the .ts beside it. The
        // replacement changes each ".ts" in the path, so the folders above the file must not
        // contain one.
        if (!pseudo.load(QStringLiteral(BRISKLET_PSEUDO_CATALOGUE)
                             .replace(QStringLiteral(".ts"), QStringLiteral(".qm")))) {
            std::fprintf(stderr, "gallery: no pseudo-translation built\n");
            return 2;
        }
        QCoreApplication::installTranslator(&pseudo);
    } else if (!language.isEmpty()) {
        const QLocale locale(language);
        // Code that formats with a default-constructed QLocale follows the language too, as long
        // as this runs before the scenes.
        QLocale::setDefault(locale);
        translations.install(app, locale);
        // The comparison is exact: "de" passes only if the installed language is reported as "de".
        // Otherwise the run stops rather than render views in another language under the requested
        // one.
        if (translations.language() != language) {
            std::fprintf(stderr, "gallery: no catalogue for %s\n", qPrintable(language));
            return 2;
        }
        catalogue = QStringLiteral(BRISKLET_SOURCE_DIR "/translations/brisklet_") + language +
                    QStringLiteral(".ts");
    }
    const ViewChecks checks(catalogue);
    // With no English texts to look for, the language check would find nothing and seem to pass.
    // The test runs without --check as well, so a language always needs its readable .ts file.
    if (!catalogue.isEmpty() && checks.englishTextCount() == 0) {
        std::fprintf(stderr, "gallery: cannot read %s\n", qPrintable(catalogue));
        return 2;
    }
    // Problems are gathered over all scenes and printed at the end, so one run reports them all
    // instead of stopping at the first.
    QStringList problems;

    const QPalette light = QApplication::style()->standardPalette();
    // Corrected as the program corrects the desktop's palette at start.
    const std::pair<QString, QPalette> palettes[] = {
        {QStringLiteral("light"), ReadablePalette::corrected(light)},
        {QStringLiteral("dark"), ReadablePalette::corrected(darkPalette())},
        {QStringLiteral("kde-dark"), ReadablePalette::corrected(kdeBreezeDarkPalette())}};
    int written = 0;
    for (const auto &[name, palette] : palettes) {
        // The checks look at layouts and texts, which the palette does not change.
        if (check && name != QLatin1String("light")) {
            continue;
        }
        // Set before the scenes build their widgets, which then start out with these colours; a
        // scene may derive further colours from the palette as it builds.
        QApplication::setPalette(palette);
        for (const GalleryScene *scene : GalleryScene::all()) {
            // An empty list means every area. Names are compared whole and with case, so "--only
            // card" does not match "components".
            if (!only.isEmpty() && !only.contains(scene->area)) {
                continue;
            }
            // Each scene gets a context of its own, so its problems and written paths can be added
            // up below without counting those of an earlier scene. The picture name joins palette
            // and suffix, as in "kde-dark-2x"; without --check the context gets no checks.
            GalleryContext context(outputFolder, name + suffix, language,
                                   check ? &checks : nullptr);
            scene->body(context);
            problems << context.problems();
            for (const QString &path : context.written()) {
                std::printf("%s\n", qPrintable(path));
            }
            written += int(context.written().size());
            // Windows a scene left open go before the next scene draws.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                widget->close();
            }
            GalleryContext::wait(50);
        }
    }
    // Paths and the total go to stdout, problems to stderr, so a script can read the list of
    // pictures separately.
    std::printf("gallery: %d pictures in %s\n", written, qPrintable(outputFolder));
    for (const QString &problem : problems) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
    }
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "gallery: %d problems\n", int(problems.size()));
        return 1;
    }
    return 0;
}
