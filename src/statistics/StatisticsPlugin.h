#pragma once

#include "app/StatisticsModule.h"

#include <QObject>

/// The statistics module: the StatisticsView with its Qt Charts bar charts.
class StatisticsPlugin : public QObject, public StatisticsModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID StatisticsModule_iid)
    Q_INTERFACES(StatisticsModule)

public:
    QWidget *createView(const Store &store, const AgentActivityLog *activityLog, qint64 window,
                        QWidget *parent) override;
};
