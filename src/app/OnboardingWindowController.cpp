#include "app/OnboardingWindowController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

OnboardingWindowController::OnboardingWindowController(ApplicationMode &mode,
                                                       std::function<void()> onCompleted,
                                                       QObject *parent)
    : KeptWindowController(mode, parent), m_onCompleted(std::move(onCompleted))
{}

OnboardingWindowController::~OnboardingWindowController()
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

QString OnboardingWindowController::title()
{
    return tr("Welcome to Brisklet");
}

void OnboardingWindowController::finish()
{
    if (QWidget *window = this->window()) {
        m_closeAllowed = true;
        window->close();
        m_closeAllowed = false;
    }
    // Later, so that a creator releasing this controller does not destroy the window inside the
    // click of its own button.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_onCompleted) {
                m_onCompleted();
            }
        },
        Qt::QueuedConnection);
}

void OnboardingWindowController::buildWindow()
{
    // A title bar without a close button, and a fixed size.
    QWidget *window =
        createWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint, title());
    window->setFixedSize(width, height);
    // Quitting asks every window to close and gives up when one refuses: let this one go then.
    QCoreApplication::instance()->installEventFilter(this);

    QWidget *content = nullptr;
    if (m_contentFactory) {
        QPointer<OnboardingWindowController> self(this);
        content = m_contentFactory(window, [self] {
            if (self) {
                self->finish();
            }
        });
    }
    setContent(content, title());
}

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application too, so this sees every event: the cheap test first.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        m_closeAllowed = true;
        return false;
    }
    if (watched == window() && event->type() == QEvent::Close && !m_closeAllowed) {
        // The window manager's close (Alt+F4, a task bar menu): the flow is not over yet.
        event->ignore();
        return true;
    }
    return KeptWindowController::eventFilter(watched, event);
}
