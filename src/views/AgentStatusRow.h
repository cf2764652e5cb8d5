#pragma once

#include "agents/AgentStatus.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;

/// One coding agent and whether it was found on this machine: an icon, the agent's name, and the
/// status word ("Detected" or "Not found") at the trailing edge. Where the connection is known
/// the icon and the word tell it instead ("Connected", "Not connected", "Needs reinstall"), so a
/// green check never stands beside an agent that would not reach Brisklet. Lines below the name
/// tell what else the user must know (a file that cannot be read, the trust an agent asks for).
class AgentStatusRow : public QWidget
{
    Q_OBJECT

public:
    /// How a detail line reads: plain, good news, or something the user should act on.
    enum class Tone
    {
        neutral,
        positive,
        warning
    };

    struct Detail
    {
        QString text;
        Tone tone = Tone::neutral;
        bool operator==(const Detail &other) const = default;
    };

    AgentStatusRow(const QString &name, bool detected, QWidget *parent = nullptr);

    QString name() const;
    bool isDetected() const { return m_detected; }
    void setDetected(bool detected);
    /// Tells the connection from now on (detected follows from it); none goes back to telling
    /// only whether the agent was found.
    void setConnection(std::optional<AgentStatus::Connection> connection);
    std::optional<AgentStatus::Connection> connection() const { return m_connection; }

    /// The lines shown below the name, in order; none by default.
    void setDetails(const QList<Detail> &details);
    const QList<Detail> &details() const { return m_details; }

    /// The file the agent's entries live in, shown under the name (the Hooks tab); none by
    /// default.
    void setLocation(const QString &path);
    QString location() const;

    /// The lines that say what an agent's files hold of Brisklet: connected or not, why the
    /// file could not be read, and whether the agent will run the entries (Codex's trust, a
    /// rule of the agent's own such as Gemini CLI's trusted folders). None for an agent that is
    /// not here.
    static QList<Detail> connectionDetails(const AgentStatus &status, const QString &agentName);

    /// "Detected" or "Not found".
    static QString statusText(bool detected);
    /// "Not found", "Not connected", "Needs reinstall" or "Connected".
    static QString statusText(AgentStatus::Connection connection);
    /// The symbol of the icon: "checkmark.circle.fill" or "circle.dashed".
    static QString symbolName(bool detected);

    QLabel *statusLabel() const { return m_status; }
    /// The symbol the icon shows now.
    QString iconSymbol() const { return m_symbol; }
    QList<QLabel *> detailLabels() const { return m_detailLabels; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    bool m_detected = false;
    std::optional<AgentStatus::Connection> m_connection;
    QString m_symbol;
    QList<Detail> m_details;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_location = nullptr;
    QVBoxLayout *m_detailsLayout = nullptr;
    QList<QLabel *> m_detailLabels;
};
