#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class Store;

/// Counts, per day, how the agents kept the user moving: how many agent turns started, how many
/// nudges were raised and how many of them were answered with "done". The counts live in a small
/// file of their own, "activity.json" beside the state file, so the state file keeps its format.
///
/// Days are the store's day keys (its formatter and reset hour). At most a year of days is kept.
/// An unreadable file is set aside under a new name before a fresh one is written, as the store
/// does with its state file. Without a data folder the counts live in memory only.
class AgentActivityLog : public QObject
{
    Q_OBJECT

public:
    struct DayCounts
    {
        QString date;
        qint64 turns = 0;
        qint64 nudges = 0;
        qint64 answered = 0;
        bool operator==(const DayCounts &other) const = default;
    };

    /// Sums over a range of days.
    struct Totals
    {
        qint64 turns = 0;
        qint64 nudges = 0;
        qint64 answered = 0;
        bool operator==(const Totals &other) const = default;
    };

    static constexpr qsizetype dayLimit = 365;

    /// Reads the counts file beside the store's state file. The store must outlive the log.
    explicit AgentActivityLog(const Store &store, QObject *parent = nullptr);

    void recordTurn();
    void recordNudge();
    void recordAnswered();
    /// Forgets every day. The store's reset of activities and progress does it too.
    void clear();

    /// Every kept day, oldest first.
    const QList<DayCounts> &days() const { return m_days; }
    /// The sums of the days from `firstDay` to `lastDay` (day keys, both included).
    Totals totals(const QString &firstDay, const QString &lastDay) const;

    /// Empty when there is no data folder.
    QString filePath() const { return m_filePath; }
    std::optional<QString> unreadableFileBackup() const { return m_unreadableBackup; }
    bool lastSaveSucceeded() const { return m_lastSaveError.isEmpty(); }
    QString lastSaveError() const { return m_lastSaveError; }

    static QByteArray encode(const QList<DayCounts> &days);
    /// None when the bytes are not a counts file.
    static std::optional<QList<DayCounts>> decode(const QByteArray &bytes);

signals:
    void changed();

private:
    void load();
    void preserveUnreadableFile();
    void count(qint64 DayCounts::*field);
    void save();

    const Store &m_store;
    QString m_filePath;
    QList<DayCounts> m_days;
    std::optional<QString> m_unreadableBackup;
    bool m_writesBlocked = false;
    QString m_lastSaveError;
};
