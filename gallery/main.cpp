// Renders every registered scene on a light and a dark palette into one folder of PNGs.
//
//     brisklet_gallery --out docs/gallery [--only <area>]...

#include "Gallery.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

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
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x7e));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x7e));
    return p;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brisklet"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QString outputFolder = QStringLiteral("docs/gallery");
    QStringList only;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--out") && i + 1 < args.size()) {
            outputFolder = args[++i];
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only << args[++i];
        } else {
            std::fprintf(stderr, "usage: brisklet_gallery [--out folder] [--only area]...\n");
            return 2;
        }
    }
    QDir().mkpath(outputFolder);

    const QPalette light = QApplication::style()->standardPalette();
    const std::pair<QString, QPalette> palettes[] = {{QStringLiteral("light"), light},
                                                     {QStringLiteral("dark"), darkPalette()}};
    int written = 0;
    for (const auto &[name, palette] : palettes) {
        QApplication::setPalette(palette);
        for (const GalleryScene *scene : GalleryScene::all()) {
            if (!only.isEmpty() && !only.contains(scene->area)) {
                continue;
            }
            GalleryContext context(outputFolder, name);
            scene->body(context);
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
    std::printf("gallery: %d pictures in %s\n", written, qPrintable(outputFolder));
    return 0;
}
