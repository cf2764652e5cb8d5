#include "views/AgentStatusRow.h"

#include "views/SettingsGroup.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int iconSize = 16;

} // namespace

AgentStatusRow::AgentStatusRow(const QString &name, bool detected, QWidget *parent)
    : QWidget(parent), m_detected(detected)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(iconSize, iconSize);
    layout->addWidget(m_icon, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(name, this);
    texts->addWidget(m_name);
    m_detailsLayout = new QVBoxLayout;
    m_detailsLayout->setSpacing(1);
    texts->addLayout(m_detailsLayout);
    layout->addLayout(texts, 1);

    m_status = new QLabel(this);
    m_status->setFont(Theme::font(Theme::TextStyle::caption));
    layout->addWidget(m_status, 0, Qt::AlignTop);

    refresh();
}

QString AgentStatusRow::name() const
{
    return m_name->text();
}

QString AgentStatusRow::statusText(bool detected)
{
    return detected ? tr("Detected") : tr("Not found");
}

QString AgentStatusRow::symbolName(bool detected)
{
    return detected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed");
}

void AgentStatusRow::setDetected(bool detected)
{
    if (detected != m_detected) {
        m_detected = detected;
        refresh();
    }
}

void AgentStatusRow::setDetails(const QList<Detail> &details)
{
    if (details == m_details) {
        return;
    }
    m_details = details;
    refresh();
}

void AgentStatusRow::refresh()
{
    const QPalette &palette = this->palette();
    const QColor secondary = Theme::secondary(palette);
    const QColor iconColor = m_detected ? Theme::success() : secondary;
    m_icon->setPixmap(
        Icons::pixmap(symbolName(m_detected), iconSize, iconColor, devicePixelRatioF()));
    m_icon->setAccessibleName(statusText(m_detected));
    m_status->setText(statusText(m_detected));
    SettingsGroup::setTextColor(m_status, secondary);

    while (m_detailLabels.size() > m_details.size()) {
        delete m_detailLabels.takeLast();
    }
    while (m_detailLabels.size() < m_details.size()) {
        QLabel *label = SettingsGroup::makeCaption(QString(), this);
        m_detailsLayout->addWidget(label);
        m_detailLabels.append(label);
    }
    for (qsizetype i = 0; i < m_details.size(); ++i) {
        const Detail &detail = m_details.at(i);
        QLabel *label = m_detailLabels.at(i);
        label->setText(detail.text);
        switch (detail.tone) {
        case Tone::neutral:
            SettingsGroup::setTextColor(label, secondary);
            break;
        case Tone::positive:
            SettingsGroup::setTextColor(label, Theme::success());
            break;
        case Tone::warning:
            SettingsGroup::setTextColor(label, Theme::warning());
            break;
        }
    }
}

void AgentStatusRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}
