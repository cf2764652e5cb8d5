#pragma once

#include "FakeClock.h"
#include "SilentOutput.h"
#include "engine/FeedbackCenter.h"
#include "engine/SoundPlayer.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class ViewChecks;

/// A fresh application core for one scene: a state file in a temporary folder, a clock that
/// stands still at a fixed morning, the engine and the feedback centre on them. Scenes change
/// the state through the store and the engine, exactly as the views do.
class GalleryFixture
{
public:
    GalleryFixture();

    FakeClock clock;
    DayFormatter dayFormatter;
    QTemporaryDir folder;
    /// The gallery takes pictures, it makes no noise.
    SilentOutput soundOutput;
    std::unique_ptr<Store> store;
    std::unique_ptr<TriggerEngine> engine;
    std::unique_ptr<SoundPlayer> soundPlayer;
    std::unique_ptr<FeedbackCenter> feedback;
};

/// What a scene gets to work with: its own fixture and the means to save pictures.
class GalleryContext
{
public:
    /// `language` ("de"), when not empty, is part of every picture's name; `checks`, when
    /// given, run on every captured view.
    GalleryContext(QString outputFolder, QString paletteName, QString language = {},
                   const ViewChecks *checks = nullptr);

    GalleryFixture &fixture() { return *m_fixture; }
    /// "light" or "dark"; the application palette is already set to it.
    const QString &palette() const { return m_paletteName; }

    /// Shows the widget (as a window if it has no parent), lets layouts and animations settle
    /// for `settleMs`, and saves what it draws to <name>-<palette>.png.
    void capture(QWidget *widget, const QString &name, int settleMs = 700);
    /// Saves an image made by the scene itself (an icon at a given size, say).
    void save(const QImage &image, const QString &name);
    /// Saves the whole screen: windows as the window manager placed them.
    void captureScreen(const QString &name, int settleMs = 700);
    /// Runs the event loop for `ms` milliseconds: timers fire, animations move.
    static void wait(int ms);

    /// The files written so far.
    const QStringList &written() const { return m_written; }
    /// What the checks found in the views captured so far.
    const QStringList &problems() const { return m_problems; }

private:
    QString pathFor(const QString &name) const;

    QString m_outputFolder;
    QString m_paletteName;
    QString m_language;
    const ViewChecks *m_checks;
    std::unique_ptr<GalleryFixture> m_fixture;
    QStringList m_written;
    QStringList m_problems;
};

/// One area's pictures. Declare one at namespace scope in the area's own file:
///     static const GalleryScene scene("popover", [](GalleryContext &ctx) { ... });
/// The area name is what `--only` selects; picture names should start with it.
class GalleryScene
{
public:
    using Body = std::function<void(GalleryContext &)>;

    GalleryScene(QString area, Body body);

    QString area;
    Body body;

    static std::vector<const GalleryScene *> &all();
};
