#pragma once

#include <QtGlobal>
#include <QtPlugin>

class AgentActivityLog;
class QWidget;
class Store;

/// What the statistics module offers the application: the statistics window's content. The
/// module is loaded when the window first opens, so that Qt Charts and the OpenGL libraries it
/// brings are not part of a launch, nor of a day on which nobody looks at the statistics.
///
/// The module is linked against the program's own symbols (the store, the views' components),
/// which the program exports for it.
class StatisticsModule
{
public:
    virtual ~StatisticsModule() = default;
    /// The view over the last `window` days, parented to `parent`; `store` (and `activityLog`,
    /// when given) must outlive it.
    virtual QWidget *createView(const Store &store, const AgentActivityLog *activityLog,
                                qint64 window, QWidget *parent) = 0;
};

#define StatisticsModule_iid "org.brisklet.StatisticsModule/1"
Q_DECLARE_INTERFACE(StatisticsModule, StatisticsModule_iid)
