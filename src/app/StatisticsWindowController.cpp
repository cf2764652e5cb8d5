#include "app/StatisticsWindowController.h"

#include "app/ApplicationMode.h"
#include "app/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

StatisticsWindowController::StatisticsWindowController(Store &store, ApplicationMode &mode,
                                                       QObject *parent)
    : QObject(parent), m_store(store), m_mode(mode)
{}

StatisticsWindowController::~StatisticsWindowController() = default;

QString StatisticsWindowController::title()
{
    return tr("Brisklet Statistics");
}

void StatisticsWindowController::show()
{
    m_mode.setMode(ApplicationMode::Mode::regular);
    if (!m_window) {
        buildWindow();
        WindowPlacement::centre(m_window.get());
    }
    ApplicationMode::bringToFront(m_window.get());
}

void StatisticsWindowController::buildWindow()
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    m_window->setWindowTitle(title());
    m_window->installEventFilter(this);

    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_contentFactory) {
        m_content = m_contentFactory(m_window.get());
    }
    if (!m_content) {
        auto *placeholder = new QLabel(tr("Statistics"), m_window.get());
        placeholder->setAlignment(Qt::AlignCenter);
        m_content = placeholder;
    }
    layout->addWidget(m_content);
    m_window->resize(initialWidth, initialHeight);
}

bool StatisticsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close) {
        m_mode.setMode(ApplicationMode::Mode::accessory);
    }
    return QObject::eventFilter(watched, event);
}
