/*
 * Shows the store's figures in a scrolling column: cards, a bar chart per day, a bar chart per
 * activity and a CSV export. build() creates the widgets once, redraw() fills them from the store
 * and applyColors() tints them from the palette. Change signals lead to storeChanged(), which
 * redraws a visible view at once and marks a hidden one stale for showEvent(). The names and
 * totals beside the activity bars are separate labels, made anew by redrawActivities() and
 * positioned by placeActivityLabels() whenever the plot area moves.
 */
#include "views/StatisticsView.h"

#include "model/AgentActivityLog.h"
#include "model/CsvExport.h"
#include "model/Saturating.h"
#include "model/Store.h"
#include "views/RoundedPanel.h"
#include "views/components/Icons.h"
#include "views/components/PlainText.h"
#include "views/components/Theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>
#include <unicode/numfmt.h>

namespace {

constexpr int iconSize = 14;
// One bar row of the activity chart, and the room its axis needs.
constexpr int activityRowHeight = 34;
constexpr int activityChartPadding = 20;
constexpr int dailyChartHeight = 160;
constexpr int dayMarkStride = 5;

QLabel *label(const QString &text, Theme::TextStyle style, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont font = Theme::font(style);
    font.setBold(bold);
    l->setFont(font);
    l->setWordWrap(true);
    return l;
}

QColor tertiary(const QPalette &palette)
{
    // Half-way again from the secondary colour towards the window.
    const QColor secondary = Theme::secondary(palette);
    const QColor window = palette.color(QPalette::Window);
    return QColor::fromRgbF((secondary.redF() + window.redF()) / 2,
                            (secondary.greenF() + window.greenF()) / 2,
                            (secondary.blueF() + window.blueF()) / 2);
}

// The colour lands in the widget's own palette, where it overrides what the widget would inherit
// for these two roles. After a theme change it therefore has to be set again, which applyColors()
// does.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QChart *bareChart(int topMargin)
{
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, topMargin, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

QChartView *chartView(QChart *chart, QWidget *parent)
{
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::NoBrush);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return view;
}

void clearCategories(QCategoryAxis *axis)
{
    // categoriesLabels() returns a list of its own, so removing from the axis does not disturb the
    // loop. The axis must be emptied before refilling because append() ignores a label that is
    // already there.
    for (const QString &category : axis->categoriesLabels()) {
        axis->remove(category);
    }
}

} // namespace

StatisticsView::StatisticsView(const Store &store, const AgentActivityLog *activityLog,
                               qint64 window, QWidget *parent)
    : QScrollArea(parent), m_store(store), m_log(activityLog), m_window(window),
      m_chartLocale(QLocale::system())
{
    m_chooser = [](QWidget *parentWidget, const QString &suggested) {
        // The name as the user picked it, link or not: the export decides what a link means.
        return QFileDialog::getSaveFileName(parentWidget, tr("Export CSV"), suggested,
                                            tr("CSV files (*.csv)"), nullptr,
                                            QFileDialog::DontResolveSymlinks);
    };
    setObjectName(QStringLiteral("statisticsView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setMinimumSize(460, 560);
    // The widgets must exist before applyColors(), which uses the chart sets and axes without null
    // checks, and before the signals below can lead to redraw().
    build();
    applyColors();

    connect(&m_store, &Store::stateChanged, this, [this] { storeChanged(); });
    if (m_log) {
        connect(m_log, &AgentActivityLog::changed, this, [this] { storeChanged(); });
    }
}

StatisticsView::~StatisticsView() = default;

// Builds the column from top to bottom. The empty card and m_figures are siblings, of which
// redraw() shows one and hides the other. Values, captions and icons stay blank here until
// redraw() and applyColors() fill them.
void StatisticsView::build()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("statisticsContent"));
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // Title, with the export at the trailing edge and its outcome below.
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(label(tr("Statistics"), Theme::TextStyle::title2, true, m_content), 1);
    m_exportButton = new QPushButton(tr("Export CSV…"), m_content);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(m_exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    titleRow->addWidget(m_exportButton, 0, Qt::AlignVCenter);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(6);
    titleBlock->addLayout(titleRow);
    m_exportStatus = label(QString(), Theme::TextStyle::caption, false, m_content);
    m_exportStatus->setObjectName(QStringLiteral("exportStatus"));
    // It names the file the user chose.
    m_exportStatus->setTextFormat(Qt::PlainText);
    m_exportStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_exportStatus->hide();
    titleBlock->addWidget(m_exportStatus);
    column->addLayout(titleBlock);

    // Without any enabled activity, only an invitation.
    m_emptyCard = new RoundedPanel(RoundedPanel::Fill::secondary, 0.08, 8, m_content);
    m_emptyCard->setObjectName(QStringLiteral("emptyCard"));
    {
        auto *rows = new QVBoxLayout(m_emptyCard);
        rows->setContentsMargins(12, 12, 12, 12);
        rows->setSpacing(8);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(6);
        m_emptyIcon = new QLabel(m_emptyCard);
        heading->addWidget(m_emptyIcon);
        heading->addWidget(
            label(tr("No activities yet"), Theme::TextStyle::callout, true, m_emptyCard), 1);
        rows->addLayout(heading);
        auto *hint = label(tr("Add some activities in Settings to start tracking your progress."),
                           Theme::TextStyle::caption, false, m_emptyCard);
        // A mark read by applyColors(): level 2 takes the secondary colour, level 3 the fainter
        // tertiary one, and a label without the property is left out of that pass.
        hint->setProperty("textLevel", 2);
        rows->addWidget(hint);
    }
    column->addWidget(m_emptyCard);

    m_figures = new QWidget(m_content);
    m_figures->setObjectName(QStringLiteral("figures"));
    auto *figures = new QVBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(20);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_currentStreak = makeCard(QStringLiteral("currentStreak"), QStringLiteral("flame.fill"),
                               tr("Current streak"));
    m_longestStreak = makeCard(QStringLiteral("longestStreak"), QStringLiteral("trophy.fill"),
                               tr("Longest streak"));
    m_daysTracked =
        makeCard(QStringLiteral("daysTracked"), QStringLiteral("calendar"), tr("Days tracked"));
    m_today = makeCard(QStringLiteral("today"), QStringLiteral("target"), tr("Today"));
    grid->addWidget(m_currentStreak.panel, 0, 0);
    grid->addWidget(m_longestStreak.panel, 0, 1);
    grid->addWidget(m_daysTracked.panel, 1, 0);
    grid->addWidget(m_today.panel, 1, 1);
    // Without a log these two cards are not created; redrawAgentCards() then returns early and
    // applyColors() passes over cards that have no icon.
    if (m_log) {
        m_agentTurns =
            makeCard(QStringLiteral("agentTurns"), QStringLiteral("terminal"), tr("Agent turns"));
        m_nudgesAnswered = makeCard(QStringLiteral("nudgesAnswered"), QStringLiteral("bell"),
                                    tr("Nudges answered"));
        grid->addWidget(m_agentTurns.panel, 2, 0);
        grid->addWidget(m_nudgesAnswered.panel, 2, 1);
    }
    figures->addLayout(grid);
    figures->addWidget(divider(m_figures));

    auto *daily = new QVBoxLayout;
    daily->setSpacing(6);
    daily->addWidget(
        label(tr("Last %1 days").arg(m_window), Theme::TextStyle::title3, true, m_figures));
    m_hitRate = label(QString(), Theme::TextStyle::caption, false, m_figures);
    m_hitRate->setObjectName(QStringLiteral("hitRate"));
    m_hitRate->setProperty("textLevel", 2);
    daily->addWidget(m_hitRate);
    m_dailyChart = makeDailyChart();
    daily->addWidget(m_dailyChart);
    figures->addLayout(daily);
    figures->addWidget(divider(m_figures));

    auto *activities = new QVBoxLayout;
    activities->setSpacing(6);
    activities->addWidget(label(tr("By activity"), Theme::TextStyle::title3, true, m_figures));
    m_noActivityTotals = label(tr("No completed activities in this period yet."),
                               Theme::TextStyle::caption, false, m_figures);
    m_noActivityTotals->setObjectName(QStringLiteral("noActivityTotals"));
    m_noActivityTotals->setProperty("textLevel", 2);
    activities->addWidget(m_noActivityTotals);
    m_activityChart = makeActivityChart();
    activities->addWidget(m_activityChart);
    figures->addLayout(activities);

    m_historyNote = new RoundedPanel(RoundedPanel::Fill::accent, 0.08, 8, m_figures);
    m_historyNote->setObjectName(QStringLiteral("historyNote"));
    {
        auto *row = new QHBoxLayout(m_historyNote);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        m_historyIcon = new QLabel(m_historyNote);
        row->addWidget(m_historyIcon, 0, Qt::AlignTop);
        auto *text = label(tr("Your history builds day by day. The charts fill in as you "
                              "complete daily goals — check back tomorrow to see trends."),
                           Theme::TextStyle::caption, false, m_historyNote);
        text->setProperty("textLevel", 2);
        row->addWidget(text, 1);
    }
    figures->addWidget(m_historyNote);

    column->addWidget(m_figures);
    column->addStretch(1);
    // setWidget() switches on the content's background fill, so the fill has to be turned off
    // again after it for the window to show through.
    setWidget(m_content);
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

// Builds an icon and title line, a large value and a small caption on a panel. Object names derive
// from the given one: "today" gives "todayTitle", "todayValue" and "todayCaption". The panel is
// parented to m_figures, which must therefore exist first; the symbol is kept so that
// applyColors() can draw the icon again in a new colour.
StatisticsView::Card StatisticsView::makeCard(const QString &objectName, const QString &symbol,
                                              const QString &title)
{
    Card card;
    card.symbol = symbol;
    card.panel = new RoundedPanel(RoundedPanel::Fill::secondary, 0.08, 8, m_figures);
    card.panel->setObjectName(objectName);
    auto *lines = new QVBoxLayout(card.panel);
    lines->setContentsMargins(12, 12, 12, 12);
    lines->setSpacing(4);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(4);
    card.icon = new QLabel(card.panel);
    heading->addWidget(card.icon);
    auto *titleLabel = label(title, Theme::TextStyle::caption, false, card.panel);
    titleLabel->setObjectName(objectName + QStringLiteral("Title"));
    titleLabel->setProperty("textLevel", 2);
    heading->addWidget(titleLabel, 1);
    lines->addLayout(heading);
    card.value = label(QString(), Theme::TextStyle::title2, true, card.panel);
    card.value->setObjectName(objectName + QStringLiteral("Value"));
    lines->addWidget(card.value);
    card.caption = label(QString(), Theme::TextStyle::caption2, false, card.panel);
    card.caption->setObjectName(objectName + QStringLiteral("Caption"));
    card.caption->setProperty("textLevel", 3);
    lines->addWidget(card.caption);
    return card;
}

QChartView *StatisticsView::makeDailyChart()
{
    // Room above the plot for the top mark's label, which is centred on its line.
    QChart *chart = bareChart(8);
    auto *series = new QStackedBarSeries(chart);
    series->setBarWidth(0.7);
    // Two sets stacked on one bar per day: a day is drawn in exactly one of them, green when
    // every goal was met, in the palette's highlight otherwise (applyColors()).
    m_metAllSet = new QBarSet(tr("Every goal met"), series);
    m_metAllSet->setColor(Theme::success());
    m_metAllSet->setBorderColor(Qt::transparent);
    m_partialSet = new QBarSet(tr("Completion"), series);
    m_partialSet->setBorderColor(Qt::transparent);
    series->append(m_metAllSet);
    series->append(m_partialSet);
    chart->addSeries(series);

    // The category axis serves as a number line here: bar i is centred on x = i and labels sit at
    // the values they are given, so the marks can be sparser than the days.
    m_dayAxis = new QCategoryAxis(chart);
    m_dayAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dayAxis->setTitleText(tr("Day"));
    m_dayAxis->setTitleVisible(false);
    m_dayAxis->setLabelsFont(Theme::font(Theme::TextStyle::caption2));
    m_completionAxis = new QCategoryAxis(chart);
    m_completionAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_completionAxis->setRange(0, 1);
    m_completionAxis->setTitleText(tr("Completion"));
    m_completionAxis->setTitleVisible(false);
    m_completionAxis->setLabelsFont(Theme::font(Theme::TextStyle::caption2));
    chart->addAxis(m_dayAxis, Qt::AlignBottom);
    chart->addAxis(m_completionAxis, Qt::AlignRight);
    series->attachAxis(m_dayAxis);
    series->attachAxis(m_completionAxis);
    // Writes the percent marks for the first time. m_dailyChart is not assigned until this method
    // returns and redrawDaily() uses it, so m_stale must be true at this point.
    setChartLocale(m_chartLocale);

    QChartView *view = chartView(chart, m_figures);
    view->setObjectName(QStringLiteral("dailyChart"));
    view->setAccessibleName(tr("Daily completion, last %1 days").arg(m_window));
    view->setFixedHeight(dailyChartHeight);
    return view;
}

QChartView *StatisticsView::makeActivityChart()
{
    QChart *chart = bareChart(0);
    auto *series = new QHorizontalBarSeries(chart);
    series->setBarWidth(0.6);
    m_activitySet = new QBarSet(tr("Total"), series);
    m_activitySet->setBorderColor(Qt::transparent);
    series->append(m_activitySet);
    chart->addSeries(series);
    m_activitySeries = series;

    m_activityAxis = new QBarCategoryAxis(chart);
    m_activityAxis->setTitleText(tr("Activity"));
    m_activityAxis->setTitleVisible(false);
    m_activityAxis->setGridLineVisible(false);
    m_activityAxis->setLineVisible(false);
    // The names and the totals are labels of their own beside the bars (placeActivityLabels()):
    // readable by a screen reader, and never elided by the chart in a short plot.
    m_activityAxis->setLabelsVisible(false);
    m_totalAxis = new QValueAxis(chart);
    m_totalAxis->setTitleText(tr("Total"));
    m_totalAxis->setVisible(false);
    chart->addAxis(m_activityAxis, Qt::AlignLeft);
    chart->addAxis(m_totalAxis, Qt::AlignBottom);
    series->attachAxis(m_activityAxis);
    series->attachAxis(m_totalAxis);

    QChartView *view = chartView(chart, m_figures);
    view->setObjectName(QStringLiteral("activityChart"));
    view->setAccessibleName(tr("Total per activity"));
    // Resizing and margin changes move the bars, and the labels are ordinary widgets the chart
    // does not lay out, so they are placed again each time.
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeActivityLabels(); });
    return view;
}

// Sets each name to the left of the plot and each total just past its bar's end, both centred on
// the bar. Relies on m_activityNames, m_activityTotals and m_activitySet having matching rows, the
// first two from the top and the set from the bottom.
void StatisticsView::placeActivityLabels()
{
    QChart *chart = m_activityChart->chart();
    const QRectF plot = chart->plotArea();
    const qsizetype rows = m_activityNames.size();
    for (qsizetype i = 0; i < rows; ++i) {
        // Row i from the top is category rows - 1 - i (the chart counts from the bottom).
        const auto category = static_cast<qreal>(rows - 1 - i);
        const qreal value = m_activitySet->at(static_cast<int>(rows - 1 - i));
        // A horizontal bar's end is the point (value, category), with the value running along x,
        // which is why the pair looks swapped.
        const QPoint end = m_activityChart->mapFromScene(
            chart->mapToPosition(QPointF(value, category), m_activitySeries));
        QLabel *name = m_activityNames.at(i);
        QLabel *total = m_activityTotals.at(i);
        name->adjustSize();
        total->adjustSize();
        const int left = static_cast<int>(plot.left());
        // With the plot starting at 120, a name 80 wide goes to x = 32, which leaves a gap of 8; a
        // name wider than the space is held at 0 rather than cut off on the left.
        name->move(std::max(0, left - 8 - name->width()), end.y() - name->height() / 2);
        total->move(std::max(end.x(), left) + 6, end.y() - total->height() / 2);
    }
}

// Rewrites the percent marks at 0, 50 and 100 percent in the locale's own form, then the dates,
// whose labels also depend on it. A stale view skips the dates because its next redraw() writes
// them anyway.
void StatisticsView::setChartLocale(const QLocale &locale)
{
    m_chartLocale = locale;
    clearCategories(m_completionAxis);
    m_completionAxis->setStartValue(0);
    for (const double mark : {0.0, 0.5, 1.0}) {
        m_completionAxis->append(percentMark(mark, locale), mark);
    }
    if (!m_stale) {
        redrawDaily();
    }
}

void StatisticsView::storeChanged()
{
    // Nobody sees a hidden window: its next showing draws the latest state once.
    if (isVisible()) {
        redraw();
    } else {
        m_stale = true;
    }
}

void StatisticsView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_stale) {
        redraw();
    }
}

void StatisticsView::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // applyColors() writes to the palettes of child widgets, not to this view's, so it does
        // not trigger this event again.
        applyColors();
    }
}

void StatisticsView::redraw()
{
    m_stale = false;
    ++m_redrawCount;
    const bool anyEnabled = !m_store.enabledExercises().isEmpty();
    m_emptyCard->setVisible(!anyEnabled);
    m_figures->setVisible(anyEnabled);
    // The hidden figures may keep old contents, since the redraw that shows them again also
    // refills them.
    if (!anyEnabled) {
        return;
    }

    const Streak &streak = m_store.state().streak;
    m_currentStreak.value->setText(QLocale().toString(streak.current));
    m_currentStreak.caption->setText(dayCaption(streak.current));
    m_longestStreak.value->setText(QLocale().toString(streak.longest));
    m_longestStreak.caption->setText(dayCaption(streak.longest));
    m_daysTracked.value->setText(QLocale().toString(m_store.trackedDayCount()));
    m_daysTracked.caption->setText(tr("with activity"));
    m_today.value->setText(percentText(m_store.currentDayRecord().completionFraction()));
    m_today.caption->setText(tr("of goals"));

    m_hitRate->setText(
        tr("%1 of tracked days hit every goal").arg(percentText(m_store.goalHitRate(m_window))));
    redrawDaily();
    redrawActivities();
    redrawAgentCards();
    m_historyNote->setVisible(m_store.state().historyOrEmpty().isEmpty());
}

// Fills both bar sets with one value per day, so that their indexes agree. A day at 0.5 with goals
// missed and a day at 1.0 with all met give a partial set of 0.5, 0 and a met set of 0, 1. The
// same pass collects each date and percentage for the accessible description, since the bars alone
// say nothing to a screen reader.
void StatisticsView::redrawDaily()
{
    const QList<Store::DailyPoint> points = m_store.dailyPoints(m_window);
    QList<qreal> met;
    QList<qreal> partial;
    met.reserve(points.size());
    partial.reserve(points.size());
    QStringList description;
    for (const Store::DailyPoint &point : points) {
        met.append(point.metAll ? point.fraction : 0);
        partial.append(point.metAll ? 0 : point.fraction);
        description.append(m_chartLocale.toString(point.day.date(), dayFormat()) +
                           QStringLiteral(": ") + percentText(point.fraction));
    }
    m_metAllSet->remove(0, m_metAllSet->count());
    m_metAllSet->append(met);
    m_partialSet->remove(0, m_partialSet->count());
    m_partialSet->append(partial);

    // A mark with its grid line and date every five days, counted back from today so that
    // today always has one.
    clearCategories(m_dayAxis);
    const qsizetype n = points.size();
    m_dayAxis->setStartValue(-0.5);
    // For 30 days the first mark is at 29 % 5 = 4, then 9, 14 and so on up to 29; for 14 days the
    // marks are 3, 8 and 13. The list must hold at least one point, as the start is worked out
    // from its last index.
    for (qsizetype i = (n - 1) % dayMarkStride; i < n; i += dayMarkStride) {
        m_dayAxis->append(m_chartLocale.toString(points.at(i).day.date(), dayFormat()),
                          static_cast<qreal>(i));
    }
    // Half a unit at each end gives the first and last bars their full width: 30 days span -0.5 to
    // 29.5.
    m_dayAxis->setRange(-0.5, static_cast<qreal>(n) - 0.5);
    m_dailyChart->setAccessibleDescription(description.join(QStringLiteral(", ")));
}

// Replaces the whole chart content: old values, categories and labels go first, even when there is
// nothing to show. Margin, scale and height are set after the loop, when the widest name and the
// largest total are known.
void StatisticsView::redrawActivities()
{
    const QList<Store::ActivityTotal> totals = m_store.activityTotals(m_window);
    m_noActivityTotals->setVisible(totals.isEmpty());
    m_activityChart->setVisible(!totals.isEmpty());
    m_activitySet->remove(0, m_activitySet->count());
    m_activityAxis->clear();
    // The lists hold plain pointers, so the labels are deleted and the lists cleared together; a
    // dangling pointer left here would be used by applyColors() and placeActivityLabels().
    qDeleteAll(m_activityNames);
    qDeleteAll(m_activityTotals);
    m_activityNames.clear();
    m_activityTotals.clear();
    if (totals.isEmpty()) {
        return;
    }
    // A horizontal bar chart puts its first category at the bottom: the rows go in reversed, so
    // that they read from top to bottom in the activities' order. Names are categories, which
    // must differ: a repeated name gets invisible zero-width spaces to tell it apart.
    QStringList categories;
    QList<qreal> values;
    QStringList description;
    qint64 largest = 0;
    const QFont nameFont = Theme::font(Theme::TextStyle::callout);
    const QFontMetrics nameMetrics(nameFont);
    // Long names give way to the bars: at most a third of the width, elided.
    const int nameLimit = std::max(60, m_activityChart->width() / 3);
    int nameWidth = 0;
    const QColor secondary = Theme::secondary(palette());
    for (const Store::ActivityTotal &total : totals) {
        QString name = total.name;
        // A third "Run" ends up with two of these characters, as the loop goes on until the name
        // is free. Only the category is altered; the label and the description use total.name.
        while (categories.contains(name)) {
            name += QChar(0x200B);
        }
        // Totals A, B, C become categories C, B, A, with the values turned round the same way,
        // while the label lists below keep A, B, C.
        categories.prepend(name);
        values.prepend(static_cast<qreal>(total.total));
        // Sets the scale after the loop: a largest total of 50 makes the axis run to 60, which
        // leaves a sixth of the width free. If no total is above zero it runs to 1 instead, so
        // that the range is not empty.
        largest = std::max(largest, total.total);
        description.append(total.name + QStringLiteral(": ") + QLocale().toString(total.total));

        auto *nameLabel = new QLabel(nameMetrics.elidedText(total.name, Qt::ElideRight, nameLimit),
                                     m_activityChart);
        nameLabel->setFont(nameFont);
        nameLabel->setTextFormat(Qt::PlainText);
        nameLabel->setToolTip(PlainText::forToolTip(total.name));
        nameWidth = std::max(nameWidth, nameLabel->sizeHint().width());
        auto *totalLabel = new QLabel(QLocale().toString(total.total), m_activityChart);
        totalLabel->setFont(Theme::font(Theme::TextStyle::caption2));
        setTextColor(totalLabel, secondary);
        // A child created after its parent was shown stays hidden until it is shown itself.
        nameLabel->show();
        totalLabel->show();
        m_activityNames.append(nameLabel);
        m_activityTotals.append(totalLabel);
    }
    m_activityAxis->append(categories);
    m_activitySet->append(values);
    // Changing the margins can move the plot area and so run placeActivityLabels() at once; the
    // values and the label lists are therefore complete before this line.
    m_activityChart->chart()->setMargins(QMargins(nameWidth + 8, 0, 0, 0));
    // Room at the bars' ends for the totals.
    m_totalAxis->setRange(0, largest > 0 ? static_cast<qreal>(largest) * 1.2 : 1.0);
    // Three activities give 34 * 3 + 20 = 122 pixels, so the bars keep their thickness however
    // many there are.
    m_activityChart->setFixedHeight(activityRowHeight * static_cast<int>(totals.size()) +
                                    activityChartPadding);
    // Called outright because new values can leave the plot area unchanged, and then no signal
    // would place the new labels.
    placeActivityLabels();
    m_activityChart->setAccessibleDescription(description.join(QStringLiteral(", ")));
}

void StatisticsView::redrawAgentCards()
{
    if (!m_log) {
        return;
    }
    // The points are fetched only for their first and last dates, so that the totals cover the
    // same days as the chart. first() and last() need a list that is not empty.
    const QList<Store::DailyPoint> points = m_store.dailyPoints(m_window);
    const AgentActivityLog::Totals totals = m_log->totals(points.first().date, points.last().date);
    m_agentTurns.value->setText(QLocale().toString(totals.turns));
    m_agentTurns.caption->setText(tr("started by your agents"));
    m_nudgesAnswered.value->setText(QLocale().toString(totals.answered));
    if (totals.nudges == 0) {
        m_nudgesAnswered.caption->setText(tr("no nudges yet"));
    } else {
        const double share =
            static_cast<double>(totals.answered) / static_cast<double>(totals.nudges);
        // The count given to tr() only picks the plural form; the number shown is the formatted
        // %2. Both values go in through one arg() call, so that a percent sign in the first cannot
        // be taken for a placeholder. With 3 of 4 nudges answered the share is 0.75.
        m_nudgesAnswered.caption->setText(
            tr("%1 of %2 nudge(s)", nullptr, Saturating::pluralCount(totals.nudges))
                .arg(percentText(share), QLocale().toString(totals.nudges)));
    }
}

// Derives the view's colours from the current palette. It runs after build(), on a palette change
// and after an export, and has to cover whatever does not follow the palette by itself: marked
// labels, icons rendered as pixmaps, bar sets and chart axes.
void StatisticsView::applyColors()
{
    const QPalette &pal = palette();
    const QColor secondary = Theme::secondary(pal);
    const QColor dim = tertiary(pal);
    for (QLabel *l : m_content->findChildren<QLabel *>()) {
        const int level = l->property("textLevel").toInt();
        if (level == 2) {
            setTextColor(l, secondary);
        } else if (level == 3) {
            setTextColor(l, dim);
        }
    }
    // The message keeps the colour of its outcome, orange for a failure, across later theme
    // changes because m_exportFailed is remembered.
    if (m_exportStatus->isVisible() || !m_exportStatus->text().isEmpty()) {
        setTextColor(m_exportStatus, m_exportFailed ? QColor(0xE0, 0x6C, 0x00) : secondary);
    }
    const qreal dpr = devicePixelRatioF();
    for (Card *card : {&m_currentStreak, &m_longestStreak, &m_daysTracked, &m_today, &m_agentTurns,
                       &m_nudgesAnswered}) {
        if (card->icon) {
            card->icon->setPixmap(Icons::pixmap(card->symbol, iconSize, secondary, dpr));
        }
    }
    m_emptyIcon->setPixmap(Icons::pixmap(QStringLiteral("list.bullet"), iconSize,
                                         pal.color(QPalette::WindowText), dpr));
    m_historyIcon->setPixmap(
        Icons::pixmap(QStringLiteral("clock.arrow.circlepath"), iconSize, secondary, dpr));

    // The desktop's accent for partial days and the activity bars; green stays for the days
    // that met every goal.
    m_partialSet->setColor(pal.color(QPalette::Active, QPalette::Highlight));
    m_activitySet->setColor(pal.color(QPalette::Active, QPalette::Highlight));

    const QColor text = pal.color(QPalette::WindowText);
    QColor grid = secondary;
    grid.setAlphaF(0.35f);
    for (QAbstractAxis *axis :
         {static_cast<QAbstractAxis *>(m_dayAxis), static_cast<QAbstractAxis *>(m_completionAxis),
          static_cast<QAbstractAxis *>(m_activityAxis)}) {
        axis->setLabelsColor(axis == m_activityAxis ? text : secondary);
        axis->setGridLineColor(grid);
        axis->setLinePenColor(grid);
    }
    for (QLabel *total : std::as_const(m_activityTotals)) {
        setTextColor(total, secondary);
    }
}

// Asks for a path, writes the records and reports the outcome under the title. A cancelled dialog
// gives an empty path and returns before anything is touched, so the message of an earlier export
// stays.
void StatisticsView::exportCsv()
{
    const QString suggested =
        QDir::home().filePath(QStringLiteral("brisklet-statistics-%1.csv").arg(m_store.todayKey()));
    const QString path = m_chooser(this, suggested);
    if (path.isEmpty()) {
        return;
    }
    QHash<QString, QString> names;
    for (const Exercise &exercise : m_store.state().exercises) {
        names.insert(exercise.id, exercise.name);
    }
    const QString error = CsvExport::write(path, m_store.allRecords(), names);
    // An empty error string means success. The flag and the text are set before applyColors(),
    // which reads both to colour the message.
    m_exportFailed = !error.isEmpty();
    m_exportStatus->setText(m_exportFailed ? tr("Couldn't export the statistics: %1").arg(error)
                                           : tr("Exported to %1").arg(path));
    m_exportStatus->show();
    applyColors();
}

// Figures and descriptions follow the application's default locale, while the chart's own marks
// use m_chartLocale.
QString StatisticsView::percentText(double fraction)
{
    return percentMark(fraction, QLocale());
}

QString StatisticsView::dayFormat()
{
    //: How a day of the chart is written (QDate's format: month abbreviated, day).
    return tr("MMM d");
}

QString StatisticsView::dayCaption(qint64 count)
{
    return count == 1 ? tr("day") : tr("days");
}

// Rounds to a whole percentage before formatting, so that both paths below agree: 0.125 becomes
// 0.13 and reads as 13 percent, where ICU's default half-even rounding would give 12.
QString StatisticsView::percentMark(double fraction, const QLocale &locale)
{
    // Where the sign goes and what stands between it and the number is the locale's ("50 %" in
    // French, "%50" in Turkish); Qt knows the sign but not the pattern, ICU (which Qt itself
    // uses) knows both.
    const double whole = std::round(fraction * 100) / 100;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(
        icu::Locale(locale.bcp47Name().toLatin1().constData()), status));
    if (U_SUCCESS(status) && format) {
        format->setMaximumFractionDigits(0);
        icu::UnicodeString text;
        format->format(whole, text);
        // ICU text is UTF-16 like QString's but need not end in a null, so the length is passed;
        // the QString copies the characters before text goes out of scope.
        return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }
    return locale.toString(static_cast<qint64>(std::round(fraction * 100))) + locale.percent();
}
