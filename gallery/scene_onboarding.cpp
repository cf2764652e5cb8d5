// The first-run flow: each of its four steps, the hooks step after an install on a machine
// without agents, and the closing step while its confetti flies.
#include "Gallery.h"
#include "agents/HookInstaller.h"
#include "views/OnboardingView.h"
#include "views/components/ReducedMotion.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

namespace {

constexpr int windowWidth = 520;
constexpr int windowHeight = 600;

const GalleryScene scene(QStringLiteral("onboarding"), [](GalleryContext &ctx) {
    GalleryFixture &f = ctx.fixture();
    const QString home = QDir(f.folder.path()).filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    HookInstaller installer(home, f.folder.path());
    // Still pictures: every transition lands at once.
    ReducedMotion motion(ReducedMotion::Readers{});
    motion.setOverride(true);

    using Step = OnboardingView::Step;
    auto make = [&] {
        auto view = std::make_unique<OnboardingView>(*f.store, installer, *f.feedback, motion,
                                                     OnboardingView::Callbacks{[] {}, [] {}});
        view->setWindowTitle(
            QCoreApplication::translate("OnboardingWindowController", "Welcome to Brisklet"));
        view->resize(windowWidth, windowHeight);
        return view;
    };

    auto view = make();
    ctx.capture(view.get(), QStringLiteral("onboarding-1-welcome"));
    view->goTo(Step::hooks);
    ctx.capture(view.get(), QStringLiteral("onboarding-2-hooks"));
    if (auto *install = view->findChild<QPushButton *>(QStringLiteral("installHooksButton"))) {
        install->click();
    }
    ctx.capture(view.get(), QStringLiteral("onboarding-2-hooks-installed"));
    // A machine with several agents, connected from this step.
    for (const char *folder : {".claude", ".codex", ".gemini", ".qwen"}) {
        QDir().mkpath(home + QLatin1Char('/') + QString::fromLatin1(folder));
    }
    if (auto *install = view->findChild<QPushButton *>(QStringLiteral("installHooksButton"))) {
        install->click();
    }
    ctx.capture(view.get(), QStringLiteral("onboarding-2-hooks-agents-connected"));
    view->goTo(Step::activities);
    ctx.capture(view.get(), QStringLiteral("onboarding-3-activities"));
    view->setWorkingExercises({});
    ctx.capture(view.get(), QStringLiteral("onboarding-3-activities-empty"));
    view->setWorkingExercises(Store::defaultExercises());
    view->goTo(Step::done);
    ctx.capture(view.get(), QStringLiteral("onboarding-4-done"));

    // The celebration in flight: motion on, a fresh flow moved to its last step.
    motion.setOverride(false);
    auto flying = make();
    flying->show();
    GalleryContext::wait(300);
    flying->goTo(Step::done);
    ctx.capture(flying.get(), QStringLiteral("onboarding-4-done-confetti"), 450);
});

} // namespace
