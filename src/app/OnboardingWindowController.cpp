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

OnboardingWindowController::~OnboardingWindowController() = default;

QString OnboardingWindowController::title()
{
    return tr("Welcome to Brisklet");
}

void OnboardingWindowController::finish()
{
    if (QWidget *window = this->window()) {
        window->close();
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
    // A title bar with a close button (finish later), and a fixed size.
    QWidget *window = createWindow(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint,
                                   title());
    window->setFixedSize(width, height);

    QWidget *content = nullptr;
    if (m_contentFactory) {
        QPointer<OnboardingWindowController> self(this);
        content = m_contentFactory(window, [self] {
            if (self) {
                self->finish();
            }
        });
    }
    setContent(content, title(), Scrolling::byWindow);
}
