#include "app/KeptWindowController.h"

#include "app/ApplicationMode.h"
#include "app/FreeMemory.h"
#include "app/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

KeptWindowController::KeptWindowController(ApplicationMode &mode, QObject *parent)
    : QObject(parent), m_mode(mode)
{}

KeptWindowController::~KeptWindowController() = default;

void KeptWindowController::show()
{
    m_mode.setMode(ApplicationMode::Mode::regular);
    if (!m_window) {
        buildWindow();
        fitIntoScreen();
        // Where the user left it last time, or in the middle of the screen the first time.
        if (m_geometry.isEmpty() || !m_window->restoreGeometry(m_geometry)) {
            WindowPlacement::centre(m_window.get());
        }
    }
    ApplicationMode::bringToFront(m_window.get());
}

void KeptWindowController::release()
{
    // Shown again before the event loop came here: it stays.
    if (!m_window || m_window->isVisible()) {
        return;
    }
    m_geometry = m_window->saveGeometry();
    m_content = nullptr;
    m_window.reset();
    // What the window, its content and its backing store used is free now; the heap keeps it
    // otherwise.
    FreeMemory::giveBack();
}

void KeptWindowController::fitIntoScreen()
{
    // A window taller than the screen (a 2x screen of 1080 pixels has 540 to give) hides its
    // buttons below the edge; it takes what there is and its content scrolls.
    QWidget *window = m_window.get();
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QSize size = WindowPlacement::fitted(window, window->size());
    if (size == window->size()) {
        return;
    }
    if (fixed) {
        window->setFixedSize(size);
    } else {
        window->resize(size);
    }
}

QWidget *KeptWindowController::createWindow(Qt::WindowFlags flags, const QString &title)
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowFlags(flags);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setWindowTitle(title);
    m_window->installEventFilter(this);
    return m_window.get();
}

void KeptWindowController::setContent(QWidget *content, const QString &placeholder,
                                      Scrolling scrolling)
{
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (!content) {
        auto *label = new QLabel(placeholder, m_window.get());
        label->setAlignment(Qt::AlignCenter);
        content = label;
    }
    m_content = content;
    if (scrolling == Scrolling::byWindow) {
        // The content keeps its own size and scrolls where the window is smaller.
        auto *scroll = new QScrollArea(m_window.get());
        scroll->setFrameShape(QFrame::NoFrame);
        // The area itself is no stop of the Tab chain: it would take the focus and show none.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(m_content);
        layout->addWidget(scroll);
        return;
    }
    layout->addWidget(m_content);
}

bool KeptWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        m_mode.setMode(ApplicationMode::Mode::accessory);
        // A closed window costs its memory all day long for a rebuild that takes a few
        // milliseconds: it goes once the close has been handled, and the next show() builds it
        // again.
        QMetaObject::invokeMethod(this, &KeptWindowController::release, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
