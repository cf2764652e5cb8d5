/*
 * Checks a statistics view built on a store in a temporary folder, with a fake clock starting at
 * noon on 2025-03-04. The tests that need a view put state into the store, call show(), then find
 * labels by object name and read bars and axes through the view's accessors. The view draws only
 * while shown, so state set beforehand appears with show(), and later store changes are expected
 * in the labels straight away, with no event loop run in between. Expected figures follow from a
 * 30-day window ending on the clock's day, which makes 2025-02-03 its first day.
 */
#include "FakeClock.h"
#include "app/Translations.h"
#include "model/AgentActivityLog.h"
#include "model/Store.h"
#include "views/RoundedPanel.h"
#include "views/StatisticsView.h"
#include "views/components/Theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The statistics window's content read back as the user sees it: the texts of the cards, which
// sections are there, and the bars and colours of the two charts.

namespace {

// A fixed zone keeps the day keys the same on every machine: the fake clock's noon falls on
// 2025-03-04 whatever the local time zone is.
const QTimeZone utc(QByteArrayLiteral("UTC"));

Exercise activity(const QString &id, const QString &name, qint64 goal, bool enabled = true)
{
    return Exercise{id, name, Exercise::Kind::reps, 10, goal, enabled, std::nullopt};
}

// The three maps are keyed by activity id, not by name. Whether the day met its goals is passed in
// rather than worked out here, so a caller must keep it in step with the amounts and goals.
DayRecord record(const QString &date, const QMap<QString, qint64> &done,
                 const QMap<QString, qint64> &goals, const QMap<QString, QString> &names, bool met)
{
    return DayRecord{date, done, goals, names, met};
}

// Member order matters. Each member is built from those above it, and destruction runs in reverse,
// so the view goes before the log and store it points to, and the folder goes last.
struct Fixture
{
    QTemporaryDir dir;
    FakeClock clock{QDateTime(QDate(2025, 3, 4), QTime(12, 0), Qt::UTC)};
    DayFormatter formatter{utc};
    Store store{dir.filePath(QStringLiteral("Brisklet")), clock, formatter};
    AgentActivityLog log{store};
    StatisticsView view{store, &log, 30};

    // The C locale pins month names and percent marks such as "Feb 7" and "50%" for the tests that
    // compare them literally. The view is left hidden, so a test can prepare state first and
    // decide itself when the first drawing happens.
    Fixture()
    {
        view.setChartLocale(QLocale::c());
        view.resize(480, 600);
    }

    // A missing label yields a text such as "<no todayValue>" instead of a null dereference, so
    // the failed comparison names the object that was not found.
    QString text(const QString &objectName) const
    {
        auto *label = view.findChild<QLabel *>(objectName);
        return label ? label->text() : QStringLiteral("<no %1>").arg(objectName);
    }
    // Visibility is asked relative to the view, so the answer reflects which sections the view has
    // hidden and does not depend on the view itself being on screen. A missing widget counts as
    // not shown.
    bool shown(const QString &objectName) const
    {
        auto *widget = view.findChild<QWidget *>(objectName);
        return widget && widget->isVisibleTo(&view);
    }
    // Writes straight into the state, so nothing derives the related fields for the test: a day's
    // met flag or a streak has to be set by hand along with the amounts.
    void setState(const std::function<void(AppState &)> &change) { store.update(change); }
};

QStringList texts(const QList<QLabel *> &labels)
{
    QStringList list;
    for (const QLabel *label : labels) {
        list.append(label->text());
    }
    return list;
}

QList<qreal> values(const QBarSet *set)
{
    QList<qreal> list;
    for (int i = 0; i < set->count(); ++i) {
        list.append(set->at(i));
    }
    return list;
}

} // namespace

// Each test makes its own store and view, so the tests share no progress or history and can run
// singly. Only the translations are shared: they are a member so that they live on after
// initTestCase returns.
class StatisticsViewTest : public QObject
{
    Q_OBJECT

private slots:
    // As the program does at start: the captions that count nudges take their English forms.
    void initTestCase() { QVERIFY(m_translations.install(*QCoreApplication::instance())); }
    void percentText_data();
    void percentText();
    void freshState();
    void aMonthOfHistory();
    void todayOfTwoGoals();
    void streakCaptions_data();
    void streakCaptions();
    void withoutEnabledActivitiesOnlyTheInvitation();
    void activityChartRowsInOrderWithTotals();
    void agentCardsForTheSameDays();
    void redrawsOnlyWhileShown();
    void exportWritesTheFileOrSaysWhyNot();
    void completionMarksInTheUsersLocale();

private:
    Translations m_translations;
};

void StatisticsViewTest::percentText_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0%");
    // 0.125 is exact in binary, so 12.5 is a true tie: rounding half to even would give 12% here.
    QTest::newRow("an eighth rounds half up") << 0.125 << QStringLiteral("13%");
    QTest::newRow("three quarters") << 0.75 << QStringLiteral("75%");
    QTest::newRow("two thirds") << 2.0 / 3.0 << QStringLiteral("67%");
    QTest::newRow("whole") << 1.0 << QStringLiteral("100%");
}

void StatisticsViewTest::percentText()
{
    QFETCH(double, fraction);
    QFETCH(QString, text);
    QCOMPARE(StatisticsView::percentText(fraction), text);
}

// An empty folder gives the store its starting state, one activity named Push-ups with a goal of
// 40. Today counts as a tracked day although nothing is done yet, and with no nudges the caption
// is a sentence rather than a percentage of zero.
void StatisticsViewTest::freshState()
{
    Fixture f;
    f.view.show();
    QCOMPARE(f.text("currentStreakValue"), QStringLiteral("0"));
    QCOMPARE(f.text("currentStreakCaption"), QStringLiteral("days"));
    QCOMPARE(f.text("longestStreakValue"), QStringLiteral("0"));
    QCOMPARE(f.text("longestStreakCaption"), QStringLiteral("days"));
    QCOMPARE(f.text("daysTrackedValue"), QStringLiteral("1"));
    QCOMPARE(f.text("daysTrackedCaption"), QStringLiteral("with activity"));
    QCOMPARE(f.text("todayValue"), QStringLiteral("0%"));
    QCOMPARE(f.text("todayCaption"), QStringLiteral("of goals"));
    QCOMPARE(f.text("hitRate"), QStringLiteral("0% of tracked days hit every goal"));
    QCOMPARE(values(f.view.metAllBars()), QList<qreal>(30, 0));
    QCOMPARE(values(f.view.partialBars()), QList<qreal>(30, 0));
    QCOMPARE(values(f.view.activityBars()), QList<qreal>{0});
    QCOMPARE(f.view.activityAxis()->categories(), QStringList{QStringLiteral("Push-ups")});
    QCOMPARE(texts(f.view.activityNameLabels()), QStringList{QStringLiteral("Push-ups")});
    QCOMPARE(texts(f.view.activityTotalLabels()), QStringList{QStringLiteral("0")});
    QVERIFY(f.shown("activityChart"));
    QVERIFY(!f.shown("noActivityTotals"));
    QVERIFY(f.shown("historyNote"));
    QVERIFY(!f.shown("emptyCard"));
    QVERIFY(f.shown("agentTurns"));
    QCOMPARE(f.text("agentTurnsValue"), QStringLiteral("0"));
    QCOMPARE(f.text("nudgesAnsweredCaption"), QStringLiteral("no nudges yet"));
}

// The history is one day longer than the window. Its oldest record, 2025-02-02, met the goal, so
// wrongly including it would change the hit rate and the activity total.
void StatisticsViewTest::aMonthOfHistory()
{
    Fixture f;
    const QString id = f.store.state().exercises.first().id;
    const QMap<QString, qint64> goals{{id, 40}};
    const QMap<QString, QString> names{{id, QStringLiteral("Push-ups")}};
    f.setState([&](AppState &state) {
        QList<DayRecord> history;
        // 2025-02-02 … 2025-03-03: every third day met, the others at a quarter.
        for (int d = 30; d >= 1; --d) {
            const bool met = d % 3 == 0;
            history.append(record(QDate(2025, 3, 4).addDays(-d).toString(Qt::ISODate),
                                  {{id, met ? 40 : 10}}, goals, names, met));
        }
        state.history = history;
        // Set by hand and deliberately unlike the history, where met days never adjoin: the
        // longest streak of 4 can only come from this stored value, not from counting records.
        state.streak = Streak{1, 4, QStringLiteral("2025-03-03")};
        state.progress.completed = {{id, 20}};
    });
    f.view.show();

    QCOMPARE(f.text("currentStreakValue"), QStringLiteral("1"));
    QCOMPARE(f.text("currentStreakCaption"), QStringLiteral("day"));
    QCOMPARE(f.text("longestStreakValue"), QStringLiteral("4"));
    // Days tracked spans the whole history, not just the window: 30 records plus today.
    QCOMPARE(f.text("daysTrackedValue"), QStringLiteral("31"));
    QCOMPARE(f.text("todayValue"), QStringLiteral("50%"));
    // The window of 30 records: 2025-02-03 … today, of which 9 met every goal.
    QCOMPARE(f.text("hitRate"), QStringLiteral("30% of tracked days hit every goal"));
    QVERIFY(!f.shown("historyNote"));

    // 30 calendar days ending today (2025-02-03 … 2025-03-04); bar i is day 2025-02-03 + i.
    const QList<qreal> met = values(f.view.metAllBars());
    const QList<qreal> partial = values(f.view.partialBars());
    QCOMPARE(met.size(), 30);
    for (int i = 0; i < 30; ++i) {
        // Bar 0 is 29 days back and bar 29 is today. Bar 2, for example, has d = 27, a met day, so
        // it stands at 1.0 in the met set and 0 in the partial set. A day has height in only one
        // of the two sets.
        const int d = 29 - i; // days before today
        const bool metAll = d > 0 && d % 3 == 0;
        const qreal fraction = d == 0 ? 0.5 : (metAll ? 1.0 : 0.25);
        QCOMPARE(met.at(i), metAll ? fraction : 0.0);
        QCOMPARE(partial.at(i), metAll ? 0.0 : fraction);
    }
    QCOMPARE(f.view.metAllBars()->color(), Theme::success());
    // The desktop's accent: the palette's highlight, as it changes.
    QCOMPARE(f.view.partialBars()->color(), f.view.palette().color(QPalette::Highlight));
    // Setting the palette must recolour both accent-coloured bar sets at once, with no redraw
    // asked for. The bars of met days keep the success colour, whatever the highlight is.
    QPalette purple = f.view.palette();
    purple.setColor(QPalette::Highlight, QColor(0x80, 0x40, 0xc0));
    f.view.setPalette(purple);
    QCOMPARE(f.view.partialBars()->color(), QColor(0x80, 0x40, 0xc0));
    QCOMPARE(f.view.activityBars()->color(), QColor(0x80, 0x40, 0xc0));
    QCOMPARE(f.view.metAllBars()->color(), Theme::success());

    // A mark every 5 days, today's included, labelled with month and day.
    QCOMPARE(
        f.view.dayAxis()->categoriesLabels(),
        (QStringList{QStringLiteral("Feb 7"), QStringLiteral("Feb 12"), QStringLiteral("Feb 17"),
                     QStringLiteral("Feb 22"), QStringLiteral("Feb 27"), QStringLiteral("Mar 4")}));
    // A category's end value is where its mark stands, on the same scale as the bar index: today
    // is bar 29, and 2025-02-07 is bar 4, four days after the window's start.
    QCOMPARE(f.view.dayAxis()->endValue(QStringLiteral("Mar 4")), 29.0);
    QCOMPARE(f.view.dayAxis()->endValue(QStringLiteral("Feb 7")), 4.0);
    QVERIFY(f.view.dayAxis()->isGridLineVisible());
    // Nine met days at 40, twenty others at 10 and today's 20 make 580. The 40 done on 2025-02-02
    // lies outside the window and is left out.
    QCOMPARE(values(f.view.activityBars()), QList<qreal>{9 * 40 + 20 * 10 + 20});
}

void StatisticsViewTest::todayOfTwoGoals()
{
    Fixture f;
    f.store.replaceExercises({activity(QStringLiteral("A"), QStringLiteral("Squats"), 40),
                              activity(QStringLiteral("B"), QStringLiteral("Water"), 10)});
    f.setState([](AppState &state) {
        state.progress.completed = {{QStringLiteral("A"), 20}, {QStringLiteral("B"), 15}};
    });
    f.view.show();
    // Each activity's share is capped at its goal before averaging: A is 20 of 40, or 0.5, and B
    // is 15 of 10, counted as 1, so the mean is 0.75. Without the cap it would be 100%, and
    // pooling the amounts would give 70%.
    QCOMPARE(f.text("todayValue"), QStringLiteral("75%"));
    QCOMPARE(values(f.view.partialBars()).last(), 0.75);
    QCOMPARE(values(f.view.metAllBars()).last(), 0.0);
}

void StatisticsViewTest::streakCaptions_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("caption");
    QTest::newRow("0") << qint64(0) << QStringLiteral("days");
    QTest::newRow("1") << qint64(1) << QStringLiteral("day");
    QTest::newRow("2") << qint64(2) << QStringLiteral("days");
}

// One count feeds both streaks, so both captions must choose the same form, with zero taking the
// plural.
void StatisticsViewTest::streakCaptions()
{
    QFETCH(qint64, count);
    QFETCH(QString, caption);
    Fixture f;
    f.setState([&](AppState &state) { state.streak = Streak{count, count, std::nullopt}; });
    f.view.show();
    QCOMPARE(f.text("currentStreakCaption"), caption);
    QCOMPARE(f.text("longestStreakCaption"), caption);
}

// The recorded day met its goal, yet the invitation still replaces the figures: what decides is
// whether an activity is enabled now, not whether there is history.
void StatisticsViewTest::withoutEnabledActivitiesOnlyTheInvitation()
{
    Fixture f;
    f.store.replaceExercises({activity(QStringLiteral("A"), QStringLiteral("Squats"), 40, false)});
    f.setState([](AppState &state) {
        state.history = QList<DayRecord>{record(
            QStringLiteral("2025-03-03"), {{QStringLiteral("A"), 40}}, {{QStringLiteral("A"), 40}},
            {{QStringLiteral("A"), QStringLiteral("Squats")}}, true)};
    });
    f.view.show();
    QVERIFY(f.shown("emptyCard"));
    QVERIFY(!f.shown("figures"));
    // Only labels inside the card are gathered, so the same words elsewhere in the view would not
    // satisfy the checks. The check above that the card is shown also guarantees that it exists
    // before it is searched.
    const QStringList texts = [&] {
        QStringList list;
        for (QLabel *label : f.view.findChild<QWidget *>("emptyCard")->findChildren<QLabel *>()) {
            list.append(label->text());
        }
        return list;
    }();
    QVERIFY(texts.contains(QStringLiteral("No activities yet")));
    QVERIFY(texts.contains(
        QStringLiteral("Add some activities in Settings to start tracking your progress.")));

    // An empty list as well; enabling one brings the figures back.
    f.store.replaceExercises({});
    QVERIFY(f.shown("emptyCard"));
    f.store.replaceExercises({activity(QStringLiteral("A"), QStringLiteral("Squats"), 40)});
    QVERIFY(!f.shown("emptyCard"));
    QVERIFY(f.shown("figures"));
}

// Rows follow the activity list, then come activities known only from records. Totals add the
// window's records to today's progress: A has 30 + 10 = 40, B has 0 and the deleted Z has 7.
void StatisticsViewTest::activityChartRowsInOrderWithTotals()
{
    Fixture f;
    f.store.replaceExercises({activity(QStringLiteral("A"), QStringLiteral("Squats"), 40),
                              activity(QStringLiteral("B"), QStringLiteral("Squats"), 10)});
    f.setState([](AppState &state) {
        // A deleted activity the window's records still name.
        state.history = QList<DayRecord>{record(
            QStringLiteral("2025-03-03"), {{QStringLiteral("A"), 30}, {QStringLiteral("Z"), 7}},
            {{QStringLiteral("A"), 40}, {QStringLiteral("Z"), 5}},
            {{QStringLiteral("A"), QStringLiteral("Squats")},
             {QStringLiteral("Z"), QStringLiteral("Stretch")}},
            false)};
        state.progress.completed = {{QStringLiteral("A"), 10}};
    });
    f.view.show();
    // Bottom to top in the chart, which reads top to bottom A, B, Z; the repeated name is kept
    // apart by an invisible mark.
    const QStringList categories = f.view.activityAxis()->categories();
    QCOMPARE(categories.size(), 3);
    QCOMPARE(categories.at(0), QStringLiteral("Stretch"));
    // A bar category axis keeps equal categories only once, so without the zero-width space B
    // would lose its row. The visible name labels checked below carry the plain name.
    QCOMPARE(categories.at(1), QStringLiteral("Squats") + QChar(0x200B));
    QCOMPARE(categories.at(2), QStringLiteral("Squats"));
    QCOMPARE(values(f.view.activityBars()), (QList<qreal>{7, 0, 40}));
    QCOMPARE(f.view.activityBars()->color(), f.view.palette().color(QPalette::Highlight));
    QCOMPARE(texts(f.view.activityNameLabels()),
             (QStringList{QStringLiteral("Squats"), QStringLiteral("Squats"),
                          QStringLiteral("Stretch")}));
    QCOMPARE(texts(f.view.activityTotalLabels()),
             (QStringList{QStringLiteral("40"), QStringLiteral("0"), QStringLiteral("7")}));
    // Each total sits at the end of its bar, the longest bar's furthest right.
    const QList<QLabel *> totalLabels = f.view.activityTotalLabels();
    // With totals of 40, 7 and 0, the labels' x positions must fall in the order A, Z, B. Their y
    // positions follow the row order instead, growing downwards from A to B.
    QVERIFY(totalLabels.at(0)->x() > totalLabels.at(2)->x());
    QVERIFY(totalLabels.at(2)->x() > totalLabels.at(1)->x());
    QVERIFY(totalLabels.at(0)->y() < totalLabels.at(1)->y());
    auto *chart = f.view.findChild<QChartView *>(QStringLiteral("activityChart"));
    // The height grows with the rows: 34 for each of the three, plus a fixed 20, gives 122.
    QCOMPARE(chart->height(), 34 * 3 + 20);
    QCOMPARE(chart->accessibleDescription(), QStringLiteral("Squats: 40, Squats: 0, Stretch: 7"));
}

void StatisticsViewTest::agentCardsForTheSameDays()
{
    Fixture f;
    using Day = AgentActivityLog::DayCounts;
    // Written before the log reads it: one day too old for the window, then two inside it.
    QFile file(f.log.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AgentActivityLog::encode({Day{QStringLiteral("2025-02-02"), 50, 50, 0},
                                         Day{QStringLiteral("2025-02-03"), 4, 3, 2},
                                         Day{QStringLiteral("2025-03-04"), 5, 1, 1}}));
    file.close();
    // The fixture's own log was constructed before the file was written, so a second log on the
    // same store is needed to read it. It is declared before the view that points to it, and so
    // outlives it.
    AgentActivityLog log(f.store);
    StatisticsView view(f.store, &log, 30);
    view.show();
    auto text = [&](const char *name) { return view.findChild<QLabel *>(name)->text(); };
    // Turns are 4 + 5 = 9. Answered nudges are 2 + 1 = 3 out of 3 + 1 = 4, hence 75%. Counting
    // 2025-02-02 would have made it 59 turns and 54 nudges.
    QCOMPARE(text("agentTurnsValue"), QStringLiteral("9"));
    QCOMPARE(text("agentTurnsCaption"), QStringLiteral("started by your agents"));
    QCOMPARE(text("nudgesAnsweredValue"), QStringLiteral("3"));
    QCOMPARE(text("nudgesAnsweredCaption"), QStringLiteral("75% of 4 nudges"));
    QCOMPARE(view.findChild<QLabel *>("agentTurnsTitle")->text(), QStringLiteral("Agent turns"));
    QCOMPARE(view.findChild<QLabel *>("nudgesAnsweredTitle")->text(),
             QStringLiteral("Nudges answered"));

    // A count while the window is open shows at once.
    log.recordNudge();
    QCOMPARE(text("nudgesAnsweredCaption"), QStringLiteral("60% of 5 nudges"));

    // Without a log there are no agent cards.
    StatisticsView bare(f.store, nullptr, 30);
    bare.show();
    QVERIFY(!bare.findChild<QWidget *>(QStringLiteral("agentTurns")));
}

// The redraw count tells a view that really stayed idle from one that drew the same thing again.
// Each completion adds 10 to the goal of 40, which gives the steps of 25%.
void StatisticsViewTest::redrawsOnlyWhileShown()
{
    Fixture f;
    const Exercise pushUps = f.store.state().exercises.first();
    f.store.recordCompletion(pushUps);
    QCOMPARE(f.view.redrawCount(), 0);

    f.view.show();
    QCOMPARE(f.view.redrawCount(), 1);
    QCOMPARE(f.text("todayValue"), QStringLiteral("25%"));
    f.store.recordCompletion(pushUps);
    QCOMPARE(f.view.redrawCount(), 2);
    QCOMPARE(f.text("todayValue"), QStringLiteral("50%"));

    f.view.hide();
    f.store.recordCompletion(pushUps);
    f.store.recordCompletion(pushUps);
    f.log.recordTurn();
    QCOMPARE(f.view.redrawCount(), 2);
    QCOMPARE(f.text("todayValue"), QStringLiteral("50%"));
    f.view.show();
    // Two completions and an agent turn arrived while hidden, yet showing the view costs a single
    // redraw that catches up with all of them. The goal is now reached, so today's bar moves to
    // the met set.
    QCOMPARE(f.view.redrawCount(), 3);
    QCOMPARE(f.text("todayValue"), QStringLiteral("100%"));
    QCOMPARE(values(f.view.metAllBars()).last(), 1.0);
    // Shown again without a change: nothing to draw.
    f.view.hide();
    f.view.show();
    QCOMPARE(f.view.redrawCount(), 3);
}

void StatisticsViewTest::exportWritesTheFileOrSaysWhyNot()
{
    Fixture f;
    QTemporaryDir out;
    QString answer = out.filePath(QStringLiteral("stats.csv"));
    QString suggested;
    // The chooser stands in for the file dialog. It captures the answer by reference, so assigning
    // a new path below changes what the next export gets, and an empty answer means the user
    // cancelled.
    f.view.setSavePathChooser([&](QWidget *, const QString &s) {
        suggested = s;
        return answer;
    });
    f.view.show();
    QVERIFY(!f.shown("exportStatus"));
    auto *button = f.view.findChild<QPushButton *>(QStringLiteral("exportButton"));
    QCOMPARE(button->text(), QStringLiteral("Export CSV…"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(suggested.endsWith(QStringLiteral("brisklet-statistics-2025-03-04.csv")));
    QFile file(answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the carriage return before the line feed is
    // really checked. The row is today's: nothing done of 40, goal not met.
    QVERIFY(file.readAll().contains(",Push-ups,0,40,false\r\n"));
    QVERIFY(f.shown("exportStatus"));
    QCOMPARE(f.text("exportStatus"), QStringLiteral("Exported to ") + answer);

    // A folder that is not there: the window says so.
    answer = out.filePath(QStringLiteral("missing/stats.csv"));
    f.view.exportCsv();
    QVERIFY(f.text("exportStatus").startsWith(QStringLiteral("Couldn't export the statistics: ")));
    QVERIFY(f.text("exportStatus").contains(answer));

    // Cancelled: nothing changes.
    const QString before = f.text("exportStatus");
    answer.clear();
    f.view.exportCsv();
    QCOMPARE(f.text("exportStatus"), before);
}

void StatisticsViewTest::completionMarksInTheUsersLocale()
{
    Fixture f;
    f.view.show();
    QCOMPARE(f.view.completionAxis()->categoriesLabels(),
             (QStringList{QStringLiteral("0%"), QStringLiteral("50%"), QStringLiteral("100%")}));
    // The axis runs from 0 to 1 like the bar values, so the percentage exists only in the label.
    QCOMPARE(f.view.completionAxis()->endValue(QStringLiteral("50%")), 0.5);
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Changing the locale of a shown view must relabel both axes at once. The checks that follow
    // want the locale's own digits and percent sign, with no Latin 5 left over.
    f.view.setChartLocale(arabic);
    const QStringList marks = f.view.completionAxis()->categoriesLabels();
    QCOMPARE(marks.size(), 3);
    QVERIFY(marks.at(1).contains(arabic.toString(50)));
    QVERIFY(marks.at(1).contains(arabic.percent()));
    QVERIFY(!marks.at(1).contains(QLatin1Char('5')));
    QCOMPARE(f.view.dayAxis()->categoriesLabels().last(),
             arabic.toString(QDate(2025, 3, 4), QStringLiteral("MMM d")));

    // The sign where the locale puts it, with what goes between.
    // French and German set it apart by a no-break space (which one is the locale data's).
    f.view.setChartLocale(QLocale(QLocale::French, QLocale::France));
    const QString french = f.view.completionAxis()->categoriesLabels().at(1);
    // Four characters: the two digits, one space and the sign. Testing for any space character
    // accepts an ordinary no-break space as well as a narrow one.
    QVERIFY2(french.size() == 4 && french.startsWith(QLatin1String("50")) &&
                 french.at(2).isSpace() && french.endsWith(QLatin1Char('%')),
             qPrintable(french));
    QCOMPARE(StatisticsView::percentMark(0.5, QLocale(QLocale::German, QLocale::Germany)), french);
    QCOMPARE(StatisticsView::percentMark(0.5, QLocale(QLocale::Turkish, QLocale::Turkey)),
             QStringLiteral("%50"));
}

// Creates the application object before the test object runs, which initTestCase relies on when it
// installs the translations. The include after it is needed because a class with Q_OBJECT is
// defined in this source file rather than in a header.
QTEST_MAIN(StatisticsViewTest)
#include "tst_ui_statisticsview.moc"
