#include "views/GeneralSettingsView.h"

#include "engine/TriggerEngine.h"
#include "model/Store.h"
#include "views/Dialogs.h"
#include "views/SettingsGroup.h"
#include "views/ToggleSwitch.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

/// A picker whose entries carry their enumeration value.
template <typename Enum> int indexOf(const QComboBox *picker, Enum value)
{
    return picker->findData(static_cast<int>(value));
}

} // namespace

GeneralSettingsView::GeneralSettingsView(Store &store, TriggerEngine &engine, Dialogs &dialogs,
                                         QWidget *parent)
    : QWidget(parent), m_store(store), m_engine(engine), m_dialogs(dialogs)
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(18);

    // When and how the next activity comes.
    auto *timing = new SettingsGroup(QString(), this);
    m_cooldownLabel = new QLabel(this);
    m_cooldown = new QSpinBox(this);
    m_cooldown->setRange(cooldownBounds.minimum, cooldownBounds.maximum);
    m_cooldown->setAccessibleName(tr("Cooldown between alerts"));
    m_cooldown->setSuffix(tr(" min"));
    // Typing "240" writes once, not 2, 24 and 240.
    m_cooldown->setKeyboardTracking(false);
    timing->addRow(m_cooldownLabel, m_cooldown);

    auto *rotationLabel = new QLabel(tr("Rotation"), this);
    m_rotation = new QComboBox(this);
    m_rotation->setAccessibleName(tr("Rotation"));
    m_rotation->addItem(tr("Next uncompleted"),
                        static_cast<int>(Settings::RotationStrategy::nextUncompleted));
    m_rotation->addItem(tr("Random"), static_cast<int>(Settings::RotationStrategy::random));
    timing->addRow(rotationLabel, m_rotation);

    m_resetHourLabel = new QLabel(this);
    m_resetHour = new QSpinBox(this);
    m_resetHour->setRange(resetHourBounds.minimum, resetHourBounds.maximum);
    m_resetHour->setAccessibleName(tr("Daily reset hour"));
    m_resetHour->setKeyboardTracking(false);
    timing->addRow(m_resetHourLabel, m_resetHour);
    layout->addWidget(timing);

    // How an alert shows itself.
    m_alertsGroup = new SettingsGroup(QString(), this);
    auto *intensityLabel = new QLabel(tr("Alert intensity"), this);
    m_intensity = new QComboBox(this);
    m_intensity->setAccessibleName(tr("Alert intensity"));
    for (const auto intensity :
         {Settings::AlertIntensity::discreet, Settings::AlertIntensity::overlay}) {
        m_intensity->addItem(Settings::title(intensity), static_cast<int>(intensity));
    }
    m_alertsGroup->addRow(intensityLabel, m_intensity);

    auto *soundsLabel = new QLabel(tr("Sounds"), this);
    m_sounds = new ToggleSwitch(this);
    m_sounds->setAccessibleName(tr("Sounds"));
    m_alertsGroup->addRow(soundsLabel, m_sounds);
    // More rows of this group (such as launching at login) go below the sounds, through
    // addPreferenceRow().
    m_alertsGroup->setFooter(
        tr("Plays a soft sound when an alert fires and when you validate an activity."));
    layout->addWidget(m_alertsGroup);

    // Starting over.
    auto *resetGroup = new SettingsGroup(QString(), this);
    m_reset = new QPushButton(SettingsGroup::buttonText(tr("Reset activities & progress…")), this);
    m_reset->setAccessibleName(tr("Reset activities & progress…"));
    SettingsGroup::makeDestructive(m_reset);
    resetGroup->addRow(m_reset);
    resetGroup->setFooter(tr("Restores the default activities and clears today's progress, the "
                             "streak and the history. Your preferences stay untouched."));
    layout->addWidget(resetGroup);

    for (QSpinBox *stepper : {m_cooldown, m_resetHour}) {
        watchTyping(stepper);
    }
    connect(m_cooldown, &QSpinBox::valueChanged, this, [this](int minutes) {
        write([minutes](Settings &settings) { settings.cooldownMinutes = minutes; });
    });
    connect(m_resetHour, &QSpinBox::valueChanged, this,
            [this](int hour) { write([hour](Settings &settings) { settings.resetHour = hour; }); });
    connect(m_rotation, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto strategy =
            static_cast<Settings::RotationStrategy>(m_rotation->itemData(index).toInt());
        write([strategy](Settings &settings) { settings.rotationStrategy = strategy; });
    });
    connect(m_intensity, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto intensity =
            static_cast<Settings::AlertIntensity>(m_intensity->itemData(index).toInt());
        write([intensity](Settings &settings) { settings.alertIntensity = intensity; });
    });
    // Stored explicitly either way: turning sounds on again writes true, not "absent".
    connect(m_sounds, &ToggleSwitch::toggled, this,
            [this](bool on) { write([on](Settings &settings) { settings.soundEnabled = on; }); });
    connect(m_reset, &QPushButton::clicked, this, &GeneralSettingsView::confirmReset);
    connect(&m_store, &Store::stateChanged, this, &GeneralSettingsView::refresh);

    refresh(m_store.state());
    fitHeight();
}

GeneralSettingsView::~GeneralSettingsView()
{
    // A window destroyed while shown takes the focus from a stepper on the way out, after this
    // part of it is gone: the stepper's last editingFinished must not reach it.
    for (QSpinBox *stepper : {m_cooldown, m_resetHour}) {
        disconnect(stepper, nullptr, this, nullptr);
    }
}

QString GeneralSettingsView::cooldownText(qint64 minutes)
{
    return tr("Cooldown between alerts: %1 min").arg(minutes);
}

QString GeneralSettingsView::resetHourText(qint64 hour)
{
    return tr("Daily reset hour: %1").arg(QString::asprintf("%02lld:00", qlonglong(hour)));
}

void GeneralSettingsView::addPreferenceRow(QWidget *label, QWidget *control)
{
    m_alertsGroup->addRow(label, control);
    fitHeight();
    followRowsWithTab();
}

QList<QWidget *> GeneralSettingsView::controlsInRowOrder() const
{
    QList<QWidget *> controls;
    for (QWidget *child : findChildren<QWidget *>()) {
        // The controls themselves, not the field inside a stepper or a picker.
        const bool inner = qobject_cast<QAbstractSpinBox *>(child->parentWidget()) ||
                           qobject_cast<QComboBox *>(child->parentWidget());
        if (!inner && (child->focusPolicy() & Qt::TabFocus) && !child->isHidden()) {
            controls.append(child);
        }
    }
    const auto at = [this](const QWidget *w) { return w->mapTo(this, QPoint(0, 0)); };
    std::stable_sort(controls.begin(), controls.end(), [&at](QWidget *a, QWidget *b) {
        const QPoint pa = at(a);
        const QPoint pb = at(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return controls;
}

void GeneralSettingsView::followRowsWithTab()
{
    // Rows come in later (the launch-at-login switch); Tab goes through them top to bottom, not
    // in the order they were made.
    layout()->activate();
    const QList<QWidget *> controls = controlsInRowOrder();
    for (qsizetype i = 1; i < controls.size(); ++i) {
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
    }
}

void GeneralSettingsView::write(const std::function<void(Settings &)> &change)
{
    m_store.update([&change](AppState &state) { change(state.settings); });
    m_store.save();
}

void GeneralSettingsView::refresh(const AppState &state)
{
    const Settings &settings = state.settings;
    // Showing the stored values is not an edit: nothing is written back.
    const QSignalBlocker cooldown(m_cooldown);
    const QSignalBlocker resetHour(m_resetHour);
    const QSignalBlocker rotation(m_rotation);
    const QSignalBlocker intensity(m_intensity);
    const QSignalBlocker sounds(m_sounds);
    // A stepper holding a number being typed is left alone until it is committed: a nudge or
    // any other change of the state meanwhile must not rewrite it under the cursor.
    if (!m_typing.contains(m_cooldown)) {
        m_cooldown->setValue(int(std::clamp<qint64>(
            settings.cooldownMinutes, cooldownBounds.minimum, cooldownBounds.maximum)));
    }
    m_cooldownLabel->setText(cooldownText(settings.cooldownMinutes));
    if (!m_typing.contains(m_resetHour)) {
        m_resetHour->setValue(int(std::clamp<qint64>(settings.resetHour, resetHourBounds.minimum,
                                                     resetHourBounds.maximum)));
    }
    m_resetHourLabel->setText(resetHourText(settings.resetHour));
    m_rotation->setCurrentIndex(indexOf(m_rotation, settings.rotationStrategy));
    m_intensity->setCurrentIndex(indexOf(m_intensity, settings.alertIntensity));
    m_sounds->setChecked(settings.soundsOn());
}

void GeneralSettingsView::watchTyping(QSpinBox *stepper)
{
    // The spin box commits what was typed on Enter and when it loses the focus (it tracks no
    // keystrokes, so that typing "240" writes once); until then the number is only in its field.
    if (auto *field = stepper->findChild<QLineEdit *>()) {
        connect(field, &QLineEdit::textEdited, this, [this, stepper] { m_typing.insert(stepper); });
    }
    connect(stepper, &QSpinBox::editingFinished, this, [this, stepper] {
        if (m_typing.remove(stepper)) {
            refresh(m_store.state());
        }
    });
}

void GeneralSettingsView::commitTyping()
{
    // A copy: committing writes the store, whose announcement refreshes the view.
    const QSet<QSpinBox *> typing = m_typing;
    for (QSpinBox *stepper : typing) {
        stepper->interpretText();
    }
    m_typing.clear();
    refresh(m_store.state());
}

void GeneralSettingsView::hideEvent(QHideEvent *event)
{
    // The window closing (or another tab taken) commits a number typed but not yet entered.
    commitTyping();
    QWidget::hideEvent(event);
}

void GeneralSettingsView::confirmReset()
{
    m_showResetConfirm = true;
    const Dialogs::Answer answer = m_dialogs.confirm(
        this, {tr("Reset activities & progress?"),
               tr("This restores the default activities and clears your progress, your streak "
                  "and your history. Your preferences are kept. This cannot be undone."),
               tr("Reset")});
    m_showResetConfirm = false;
    if (answer != Dialogs::Answer::confirmed) {
        return;
    }
    m_store.resetActivitiesAndProgress();
    // No nudge survives the reset: the engine drops it, returns to idle, then looks again.
    m_engine.resetAfterStoreReset();
}

bool GeneralSettingsView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A row added later reaches the page's layout through the event loop.
    if (event->type() == QEvent::LayoutRequest) {
        fitHeight();
    }
    return handled;
}

void GeneralSettingsView::fitHeight()
{
    SettingsGroup::fixHeightToContent(this);
}
