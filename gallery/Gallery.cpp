/*
 * Sets up a scene's own application core and turns widgets, images or the whole screen into PNG
 * files. A capture runs the event loop until the view has settled, then the optional checks, then
 * the grab, so checks and picture see the same state. Pictures that were saved and problems that
 * were found pile up in the context; a failed save only goes to stderr.
 */
#include "Gallery.h"

#include "ViewChecks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimeZone>
#include <QWidget>
#include <cstdio>

GalleryFixture::GalleryFixture()
    : clock(QDateTime(QDate(2026, 12, 18), QTime(10, 30), Qt::UTC)), dayFormatter(QTimeZone::utc())
{
    // Each object is built on the ones before it. The members are declared in the same order, so
    // they are destroyed in reverse and none outlives what it was given.
    store = std::make_unique<Store>(folder.path(), clock, dayFormatter);
    engine = std::make_unique<TriggerEngine>(*store);
    soundPlayer = std::make_unique<SoundPlayer>(soundOutput);
    feedback = std::make_unique<FeedbackCenter>(*store, *engine, *soundPlayer);
}

GalleryContext::GalleryContext(QString outputFolder, QString paletteName, QString language,
                               const ViewChecks *checks)
    : m_outputFolder(std::move(outputFolder)), m_paletteName(std::move(paletteName)),
      m_language(std::move(language)), m_checks(checks),
      m_fixture(std::make_unique<GalleryFixture>())
{}

void GalleryContext::wait(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QString GalleryContext::pathFor(const QString &name) const
{
    // "popover" with "de" and "dark" gives popover-de-dark.png; without a language it is
    // popover-dark.png.
    return QDir(m_outputFolder)
        .filePath(name + (m_language.isEmpty() ? QString() : QLatin1Char('-') + m_language) +
                  QLatin1Char('-') + m_paletteName + QStringLiteral(".png"));
}

void GalleryContext::capture(QWidget *widget, const QString &name, int settleMs)
{
    if (!widget->isVisible()) {
        widget->show();
    }
    wait(settleMs);
    if (m_checks) {
        m_problems << m_checks->check(widget, name);
    }
    const QString path = pathFor(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(path));
        return;
    }
    m_written << path;
}

void GalleryContext::save(const QImage &image, const QString &name)
{
    const QString path = pathFor(name);
    if (!image.save(path)) {
        std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(path));
        return;
    }
    m_written << path;
}

void GalleryContext::captureScreen(const QString &name, int settleMs)
{
    wait(settleMs);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "gallery: no screen for %s\n", qPrintable(name));
        return;
    }
    if (m_checks) {
        m_problems << m_checks->checkScreen(name);
    }
    save(screen->grabWindow(0).toImage(), name);
}

GalleryScene::GalleryScene(QString areaName, Body sceneBody)
    : area(std::move(areaName)), body(std::move(sceneBody))
{
    // The list holds the bare address, so a scene has to live as long as the list is used.
    all().push_back(this);
}

std::vector<const GalleryScene *> &GalleryScene::all()
{
    // Created on first use, so scenes in other source files can register during static
    // initialisation, in whatever order that runs.
    static std::vector<const GalleryScene *> scenes;
    return scenes;
}
