/*
 * Builds the StatisticsView for its caller, handing store, activity log and window straight
 * through.
 */
#include "statistics/StatisticsPlugin.h"

#include "views/StatisticsView.h"

QWidget *StatisticsPlugin::createView(const Store &store, const AgentActivityLog *activityLog,
                                      qint64 window, QWidget *parent)
{
    return new StatisticsView(store, activityLog, window, parent);
}
