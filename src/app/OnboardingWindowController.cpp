#include "app/OnboardingWindowController.h"

#include "app/ApplicationMode.h"
#include "app/WindowPlacement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

OnboardingWindowController::OnboardingWindowController(Store &store, ApplicationMode &mode,
                                                       std::function<void()> onCompleted,
                                                       QObject *parent)
    : QObject(parent), m_store(store), m_mode(mode), m_onCompleted(std::move(onCompleted))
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

void OnboardingWindowController::show()
{
    m_mode.setMode(ApplicationMode::Mode::regular);
    if (!m_window) {
        buildWindow();
        WindowPlacement::centre(m_window.get());
    }
    ApplicationMode::bringToFront(m_window.get());
}

void OnboardingWindowController::finish()
{
    if (m_window) {
        m_closeAllowed = true;
        m_window->close();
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
    m_window = std::make_unique<QWidget>();
    // A title bar without a close button, and a fixed size.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setWindowTitle(title());
    m_window->setFixedSize(width, height);
    m_window->installEventFilter(this);
    // Quitting asks every window to close and gives up when one refuses: let this one go then.
    QCoreApplication::instance()->installEventFilter(this);

    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_contentFactory) {
        QPointer<OnboardingWindowController> self(this);
        m_content = m_contentFactory(m_window.get(), [self] {
            if (self) {
                self->finish();
            }
        });
    }
    if (!m_content) {
        auto *placeholder = new QLabel(title(), m_window.get());
        placeholder->setAlignment(Qt::AlignCenter);
        m_content = placeholder;
    }
    layout->addWidget(m_content);
}

bool OnboardingWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application too, so this sees every event: the cheap test first.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        m_closeAllowed = true;
        return false;
    }
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        if (!m_closeAllowed) {
            // The window manager's close (Alt+F4, a task bar menu): the flow is not over yet.
            event->ignore();
            return true;
        }
        m_mode.setMode(ApplicationMode::Mode::accessory);
    }
    return QObject::eventFilter(watched, event);
}
