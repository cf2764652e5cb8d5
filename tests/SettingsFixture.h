#pragma once

#include "FakeClock.h"
#include "agents/HookInstaller.h"
#include "app/ApplicationMode.h"
#include "app/SettingsWindowController.h"
#include "engine/TriggerEngine.h"
#include "model/DayFormatter.h"
#include "model/Store.h"
#include "views/Dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

/// What the settings window and its pages work on, in a temporary folder: a home folder for the
/// agents, the application folder, a store on a clock that stands still, and the engine on it.
struct SettingsFixture
{
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    DayFormatter dayFormatter{QTimeZone(QByteArrayLiteral("UTC"))};
    Store store{appFolder(), clock, dayFormatter};
    TriggerEngine engine{store};
    HookInstaller installer{homeFolder(), appFolder()};
    Dialogs dialogs;
    ApplicationMode mode;
    QString serverProblem;

    QString homeFolder() const { return dir.filePath(QStringLiteral("home")); }
    QString appFolder() const { return dir.filePath(QStringLiteral("Brisklet")); }

    SettingsWindowController::Dependencies dependencies()
    {
        return {store, engine, installer, [this] { return serverProblem; }, dialogs, mode};
    }

    /// Makes an agent present: its configuration folder in the home folder.
    void addAgentFolder(const QString &folder) { QDir(homeFolder()).mkpath(folder); }
};
