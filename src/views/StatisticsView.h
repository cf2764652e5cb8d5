#pragma once

#include <QList>
#include <QLocale>
#include <QScrollArea>
#include <QString>
#include <functional>

class AgentActivityLog;
class QBarSet;
class QHorizontalBarSeries;
class QChartView;
class QCategoryAxis;
class QBarCategoryAxis;
class QValueAxis;
class QLabel;
class QPushButton;
class QWidget;
class RoundedPanel;
class Store;

/// The content of the statistics window: the streaks and today's completion as cards, the agent
/// figures, a chart of the daily completion over the last `window` days and one of the amount
/// done per activity, with the empty states; and an export of the whole history as CSV.
///
/// It only reads the store (and the agent counts). It redraws on every change while it is
/// shown; changes while it is hidden are drawn once, when it is shown again.
class StatisticsView : public QScrollArea
{
    Q_OBJECT
    // For what reaches the view through the statistics module only.
    Q_PROPERTY(int redrawCount READ redrawCount)

public:
    /// Asks the user where to save the export; an empty answer means cancelled.
    using SavePathChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

    /// `store` (and `activityLog`, when given) must outlive the view. Without a log the agent
    /// cards are left out.
    StatisticsView(const Store &store, const AgentActivityLog *activityLog, qint64 window,
                   QWidget *parent = nullptr);
    ~StatisticsView() override;

    /// Replaces the file dialog (tests, the gallery).
    void setSavePathChooser(SavePathChooser chooser) { m_chooser = std::move(chooser); }
    /// The locale of the chart's percent marks and date labels; the user's by default.
    void setChartLocale(const QLocale &locale);

    /// Asks for a file and writes the CSV there; the outcome is shown under the title.
    void exportCsv();

    /// The value × 100, rounded half away from zero, with the percent sign where the user's
    /// locale puts it (0.125 gives 13% in English).
    static QString percentText(double fraction);
    /// How the charts write a day ("MMM d" in English).
    static QString dayFormat();
    /// "day" for 1, "days" otherwise.
    static QString dayCaption(qint64 count);
    /// A mark of the daily chart's completion axis (0, 0.5, 1) in `locale`.
    static QString percentMark(double fraction, const QLocale &locale);

    // What is on screen, for tests.
    int redrawCount() const { return m_redrawCount; }
    QBarSet *metAllBars() const { return m_metAllSet; }
    QBarSet *partialBars() const { return m_partialSet; }
    QBarSet *activityBars() const { return m_activitySet; }
    QCategoryAxis *dayAxis() const { return m_dayAxis; }
    QCategoryAxis *completionAxis() const { return m_completionAxis; }
    QBarCategoryAxis *activityAxis() const { return m_activityAxis; }
    /// The names and totals beside the bars, top to bottom.
    const QList<QLabel *> &activityNameLabels() const { return m_activityNames; }
    const QList<QLabel *> &activityTotalLabels() const { return m_activityTotals; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Card
    {
        RoundedPanel *panel = nullptr;
        QLabel *icon = nullptr;
        QLabel *value = nullptr;
        QLabel *caption = nullptr;
        QString symbol;
    };

    void build();
    Card makeCard(const QString &objectName, const QString &symbol, const QString &title);
    QChartView *makeDailyChart();
    QChartView *makeActivityChart();
    void storeChanged();
    void redraw();
    void redrawDaily();
    void redrawActivities();
    void placeActivityLabels();
    void redrawAgentCards();
    void applyColors();

    const Store &m_store;
    const AgentActivityLog *m_log;
    const qint64 m_window;
    SavePathChooser m_chooser;
    QLocale m_chartLocale;
    bool m_stale = true;
    int m_redrawCount = 0;

    QWidget *m_content = nullptr;
    QPushButton *m_exportButton = nullptr;
    QLabel *m_exportStatus = nullptr;
    bool m_exportFailed = false;
    RoundedPanel *m_emptyCard = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QWidget *m_figures = nullptr;
    Card m_currentStreak;
    Card m_longestStreak;
    Card m_daysTracked;
    Card m_today;
    Card m_agentTurns;
    Card m_nudgesAnswered;
    QLabel *m_hitRate = nullptr;
    QChartView *m_dailyChart = nullptr;
    QBarSet *m_metAllSet = nullptr;
    QBarSet *m_partialSet = nullptr;
    QCategoryAxis *m_dayAxis = nullptr;
    QCategoryAxis *m_completionAxis = nullptr;
    QLabel *m_noActivityTotals = nullptr;
    QChartView *m_activityChart = nullptr;
    QBarSet *m_activitySet = nullptr;
    QHorizontalBarSeries *m_activitySeries = nullptr;
    QList<QLabel *> m_activityNames;
    QList<QLabel *> m_activityTotals;
    QBarCategoryAxis *m_activityAxis = nullptr;
    QValueAxis *m_totalAxis = nullptr;
    RoundedPanel *m_historyNote = nullptr;
    QLabel *m_historyIcon = nullptr;
};
