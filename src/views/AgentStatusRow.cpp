/*
 * Shows one agent as an icon, some texts and a status word, drawn from three pieces of state:
 * whether it was detected, an optional connection and a list of detail lines. The setters for
 * these store a value and call refresh() only when it differs, and refresh() derives symbol, word,
 * colours and detail labels from them again. The location is apart from this: its text goes
 * straight to its label. connectionDetails() only composes lines from a status; they appear once
 * they are passed to setDetails().
 */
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
    m_location = SettingsGroup::makeCaption(QString(), this);
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until setLocation() gets a path, so that an empty line takes no room below the name.
    m_location->hide();
    texts->addWidget(m_location);
    m_detailsLayout = new QVBoxLayout;
    m_detailsLayout->setSpacing(1);
    texts->addLayout(m_detailsLayout);
    // The stretch of 1 gives the texts the spare width, which pushes the status word to the
    // trailing edge.
    layout->addLayout(texts, 1);

    m_status = new QLabel(this);
    m_status->setFont(Theme::font(Theme::TextStyle::caption));
    layout->addWidget(m_status, 0, Qt::AlignTop);

    // Has to come last, as it writes to the labels and the layout made above.
    refresh();
}

QString AgentStatusRow::name() const
{
    return m_name->text();
}

void AgentStatusRow::setLocation(const QString &path)
{
    m_location->setText(path);
    m_location->setVisible(!path.isEmpty());
}

QString AgentStatusRow::location() const
{
    return m_location->text();
}

// The order is fixed: the error, then the trust line, then the agent's own note. An error does not
// end the list, so an unreadable file and a trust request can both be shown. For an agent that is
// not detected even an error is left out.
QList<AgentStatusRow::Detail> AgentStatusRow::connectionDetails(const AgentStatus &status,
                                                                const QString &agentName)
{
    using Connection = AgentStatus::Connection;
    using Trust = AgentStatus::Trust;
    // The connection itself is the row's status word (statusText()); these are the lines
    // below the name.
    QList<Detail> details;
    if (status.connection() == Connection::notDetected) {
        return details;
    }
    if (!status.error.isEmpty()) {
        details.append({status.error, Tone::warning});
    }
    switch (status.trust) {
    case Trust::notApplicable:
        break;
    case Trust::trusted:
        details.append({tr("Trusted in %1").arg(agentName), Tone::positive});
        break;
    // These three states ask the same action of the user, so they share one line.
    case Trust::unknown:
    case Trust::untrusted:
    case Trust::trustedForOlderCommand:
        details.append(
            {tr("Open %1 and run /hooks to trust Brisklet's hooks").arg(agentName), Tone::warning});
        break;
    }
    if (!status.trustNote.isEmpty()) {
        details.append({status.trustNote, Tone::neutral});
    }
    return details;
}

QString AgentStatusRow::statusText(bool detected)
{
    return detected ? tr("Detected") : tr("Not found");
}

QString AgentStatusRow::statusText(AgentStatus::Connection connection)
{
    using Connection = AgentStatus::Connection;
    switch (connection) {
    case Connection::notDetected:
        return statusText(false);
    case Connection::disconnected:
        return tr("Not connected");
    case Connection::outdated:
        // Our entries are in an earlier form or name another script: an install writes the
        // current ones.
        return tr("Needs reinstall");
    case Connection::connected:
        return tr("Connected");
    }
    return {};
}

void AgentStatusRow::setConnection(std::optional<AgentStatus::Connection> connection)
{
    // Without a connection the last known detection stays. After outdated, passing none leaves
    // detected true, and the status word goes from "Needs reinstall" to "Detected".
    const bool detected =
        connection ? *connection != AgentStatus::Connection::notDetected : m_detected;
    if (connection != m_connection || detected != m_detected) {
        m_connection = connection;
        m_detected = detected;
        refresh();
    }
}

QString AgentStatusRow::symbolName(bool detected)
{
    return detected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed");
}

// The connection stays as it is, and while one is set the status word still comes from it.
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
    QString symbol = symbolName(m_detected);
    QColor iconColor = m_detected ? Theme::success() : secondary;
    QString status = statusText(m_detected);
    QColor statusColor = secondary;
    // A known connection replaces the word. The symbol and icon colour chosen above stay for
    // connected and notDetected, since setConnection() has already brought m_detected in line with
    // them.
    if (m_connection) {
        using Connection = AgentStatus::Connection;
        status = statusText(*m_connection);
        if (*m_connection == Connection::disconnected || *m_connection == Connection::outdated) {
            // Found, but no nudge would come: a warning, never the check of "all is well".
            symbol = QStringLiteral("exclamationmark.triangle.fill");
            iconColor = Theme::warning();
            statusColor = Theme::readableOn(Theme::warning(), palette);
        }
    }
    // Kept for iconSymbol(), because the name cannot be read back from the pixmap.
    m_symbol = symbol;
    m_icon->setPixmap(Icons::pixmap(symbol, iconSize, iconColor, devicePixelRatioF()));
    // The icon has no text of its own, so a screen reader gets the status word for it.
    m_icon->setAccessibleName(status);
    m_status->setText(status);
    SettingsGroup::setTextColor(m_status, statusColor);
    SettingsGroup::setTextColor(m_location, secondary);

    // Labels are reused, and only the difference is deleted or added: going from three details to
    // one deletes the last two, and deleting a label also takes it out of the layout. Pointers
    // obtained earlier from detailLabels() may therefore be dangling after a refresh.
    while (m_detailLabels.size() > m_details.size()) {
        delete m_detailLabels.takeLast();
    }
    while (m_detailLabels.size() < m_details.size()) {
        QLabel *label = SettingsGroup::makeCaption(QString(), this);
        m_detailsLayout->addWidget(label);
        m_detailLabels.append(label);
    }
    // Both lists have the same length here, so the index is valid in each. The colour is set for
    // every tone, neutral too, because a reused label may still carry the colour of its former
    // line.
    for (qsizetype i = 0; i < m_details.size(); ++i) {
        const Detail &detail = m_details.at(i);
        QLabel *label = m_detailLabels.at(i);
        label->setText(detail.text);
        switch (detail.tone) {
        case Tone::neutral:
            SettingsGroup::setTextColor(label, secondary);
            break;
        case Tone::positive:
            SettingsGroup::setTextColor(label, Theme::readableOn(Theme::success(), palette));
            break;
        case Tone::warning:
            SettingsGroup::setTextColor(label, Theme::readableOn(Theme::warning(), palette));
            break;
        }
    }
}

void AgentStatusRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours were computed from the old palette and would stay as they were after a switch
    // between light and dark.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}
