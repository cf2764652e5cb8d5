#include "AgentHome.h"
#include "Gallery.h"
#include "agents/HookInstaller.h"
#include "app/ApplicationMode.h"
#include "app/SettingsWindowController.h"
#include "model/LaunchAtLogin.h"
#include "views/ActivitiesEditor.h"
#include "views/ActivitiesSettingsView.h"
#include "views/Dialogs.h"
#include "views/GeneralSettingsView.h"
#include "views/HooksSettingsView.h"
#include "views/LaunchAtLoginSwitch.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

// The settings window: its three tabs, the two confirmations, an activity that cannot be saved,
// and the Hooks tab in each state an agent can be in.

namespace {

struct SettingsScene
{
    explicit SettingsScene(GalleryContext &context)
        : fixture(context.fixture()), installer(home.path(), fixture.folder.path()),
          launchAtLogin(config.path(), QStringLiteral("/usr/bin/brisklet")),
          controller({*fixture.store, *fixture.engine, installer, [this] { return problem; },
                      dialogs, mode})
    {
        // A fixed port, so that the pictures do not change from run to run.
        fixture.store->update([](AppState &state) { state.settings.serverPort = 51900; });
    }

    HooksSettingsView *hooks() const
    {
        return static_cast<HooksSettingsView *>(
            controller.page(SettingsWindowController::Tab::hooks));
    }

    GalleryFixture &fixture;
    QTemporaryDir home;
    HookInstaller installer;
    QTemporaryDir config;
    LaunchAtLogin launchAtLogin;
    Dialogs dialogs;
    ApplicationMode mode;
    QString problem;
    SettingsWindowController controller;
};

void captureHooks(GalleryContext &context, SettingsScene &scene, const QString &name)
{
    scene.controller.selectTab(SettingsWindowController::Tab::hooks);
    scene.hooks()->refresh();
    context.capture(scene.controller.window(), name);
}

const GalleryScene scene("settings", [](GalleryContext &context) {
    SettingsScene scene(context);
    scene.controller.show();
    // The row the application adds to the General tab when it opens the window.
    LaunchAtLoginSwitch::addRow(*static_cast<GeneralSettingsView *>(
                                    scene.controller.page(SettingsWindowController::Tab::general)),
                                scene.launchAtLogin);
    QMainWindow *window = scene.controller.window();
    context.capture(window, QStringLiteral("settings-general"));

    scene.controller.selectTab(SettingsWindowController::Tab::activities);
    auto *activities = static_cast<ActivitiesSettingsView *>(
        scene.controller.page(SettingsWindowController::Tab::activities));
    context.capture(window, QStringLiteral("settings-activities"));

    // An edit that cannot be saved: the goal below the amount of one nudge.
    ActivitiesEditor *editor = activities->editor();
    editor->addButton()->click();
    editor->nameField()->setText(QStringLiteral("Water"));
    emit editor->nameField()->textEdited(QStringLiteral("Water"));
    // Closing the window now asks what becomes of the new activity.
    const std::unique_ptr<QMessageBox> unsaved =
        Dialogs::build(window, activities->unsavedChangesQuestion());
    context.capture(unsaved.get(), QStringLiteral("settings-activities-unsaved"));
    unsaved->hide();
    editor->dailyGoalField()->setText(QStringLiteral("5"));
    emit editor->dailyGoalField()->textEdited(QStringLiteral("5"));
    context.capture(window, QStringLiteral("settings-activities-invalid"));
    const std::unique_ptr<QMessageBox> unsavedInvalid =
        Dialogs::build(window, activities->unsavedChangesQuestion());
    context.capture(unsavedInvalid.get(), QStringLiteral("settings-activities-unsaved-invalid"));
    unsavedInvalid->hide();

    // The two confirmations, as they open over the window.
    const std::unique_ptr<QMessageBox> reset = Dialogs::build(
        window, {QCoreApplication::translate("GeneralSettingsView", "Reset activities & progress?"),
                 QCoreApplication::translate(
                     "GeneralSettingsView",
                     "This restores the default activities and clears your progress, "
                     "your streak and your history. Your preferences are kept. This "
                     "cannot be undone."),
                 QCoreApplication::translate("GeneralSettingsView", "Reset")});
    context.capture(reset.get(), QStringLiteral("settings-reset-confirm"));
    reset->hide();
    const std::unique_ptr<QMessageBox> restore = Dialogs::build(
        window,
        {QCoreApplication::translate("ActivitiesSettingsView", "Restore default activities?"),
         QCoreApplication::translate(
             "ActivitiesSettingsView",
             "Your unsaved custom activities will be replaced by the default (Push-ups)."),
         QCoreApplication::translate("ActivitiesSettingsView", "Restore")});
    context.capture(restore.get(), QStringLiteral("settings-restore-confirm"));
    restore->hide();

    // Hooks: nothing installed anywhere, and the event server could not listen.
    const QString home = scene.home.path();
    scene.problem = QStringLiteral("The bound address is already in use");
    captureHooks(context, scene, QStringLiteral("settings-hooks-none"));
    scene.problem.clear();

    // Every agent present, never connected.
    for (const char *folder :
         {".claude", ".codex", ".gemini", ".copilot", ".config/opencode", ".qwen"}) {
        AgentHome::addAgent(home, QString::fromLatin1(folder));
    }
    captureHooks(context, scene, QStringLiteral("settings-hooks-disconnected"));

    // Installed from this tab: connected, Codex waiting for the user's trust.
    scene.hooks()->installButton()->click();
    captureHooks(context, scene, QStringLiteral("settings-hooks-connected"));

    // Codex trusts them; Claude Code dropped our entries.
    AgentHome::trustCodex(scene.installer);
    AgentHome::strip(scene.installer.configPath(AgentId::claudeCode));
    captureHooks(context, scene, QStringLiteral("settings-hooks-trusted-stripped"));

    // Entries in an earlier version's form: both need a reinstall.
    AgentHome::writeEarlierForm(scene.installer, scene.installer.configPath(AgentId::claudeCode));
    AgentHome::writeEarlierForm(scene.installer, scene.installer.configPath(AgentId::codex));
    captureHooks(context, scene, QStringLiteral("settings-hooks-stale"));
});

} // namespace
