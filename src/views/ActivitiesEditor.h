#pragma once

#include "model/Exercise.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QToolButton;

/// Edits a list of activities: a list with an on/off switch per activity, "Add" and "Delete",
/// moving an activity up or down (dragging, the arrow buttons, or Alt+Up and Alt+Down), and a
/// form for the selected activity. Every edit changes the editor's list at once and is announced
/// through exercisesChanged(); the editor never touches the store, so the settings tab and the
/// onboarding flow each bind it to a copy of their own.
class ActivitiesEditor : public QWidget
{
    Q_OBJECT

public:
    /// The bounds of a number row; a value outside them is replaced by the nearest bound as soon
    /// as it is typed or stepped.
    struct Bounds
    {
        qint64 minimum;
        qint64 maximum;
        qint64 clamp(qint64 value) const { return std::clamp(value, minimum, maximum); }
    };
    static constexpr Bounds amountBounds{1, 999};
    static constexpr Bounds dailyGoalBounds{1, 9999};

    ActivitiesEditor(QList<Exercise> exercises, int listHeight, QWidget *parent = nullptr);

    const QList<Exercise> &exercises() const { return m_exercises; }
    /// Replaces the list from outside (the owner's copy changed); announces nothing. The
    /// selection stays when its activity is still in the list.
    void setExercises(const QList<Exercise> &exercises);

    const std::optional<QString> &selectedId() const { return m_selectedId; }
    /// As a click on the activity's row; none clears the selection.
    void select(const std::optional<QString> &id);

    /// A new activity as "Add" appends it.
    static Exercise newActivity();
    /// The daily goal an activity gets when it becomes a check: as many checks as the nudges
    /// its goal took before, at least one.
    static qint64 checkGoal(const Exercise &exercise);

    // The controls, for tests and the gallery.
    QListWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QToolButton *moveUpButton() const { return m_moveUp; }
    QToolButton *moveDownButton() const { return m_moveDown; }
    QWidget *detailForm() const { return m_detail; }
    QLineEdit *nameField() const { return m_name; }
    QComboBox *typePicker() const { return m_type; }
    QWidget *amountRow() const { return m_amount.row; }
    QLineEdit *amountField() const { return m_amount.field; }
    QSpinBox *amountStepper() const { return m_amount.stepper; }
    QLineEdit *dailyGoalField() const { return m_goal.field; }
    QSpinBox *dailyGoalStepper() const { return m_goal.stepper; }
    QLineEdit *unitField() const { return m_unit; }
    QLabel *validationLabel() const { return m_validation; }

signals:
    /// The user changed the list; `exercises` is the whole new list.
    void exercisesChanged(const QList<Exercise> &exercises);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct NumberRow
    {
        QWidget *row = nullptr;
        QLabel *label = nullptr;
        QLineEdit *field = nullptr;
        QSpinBox *stepper = nullptr;
        Bounds bounds{0, 0};
        qint64 Exercise::*member = nullptr;
    };

    NumberRow makeNumberRow(const QString &label, Bounds bounds, qint64 Exercise::*member);
    void buildList(int listHeight);
    void buildButtons();
    void buildDetail();
    void updateIcons();

    /// The selected activity's position: the first one with the selected id.
    std::optional<qsizetype> selectedIndex() const;
    /// Applies `change` to the selected activity and announces the new list.
    void editSelected(const std::function<void(Exercise &)> &change);
    void commit();

    void addActivity();
    void deleteSelected();
    void moveSelected(int offset);
    /// The list widget's rows were reordered by a drag: take the new order.
    void takeOrderFromRows();

    void refreshRows();
    void refreshSelection();
    void refreshDetail();
    void setNumberRow(NumberRow &row, qint64 value);
    void numberTyped(NumberRow &row, const QString &text);
    void numberStepped(NumberRow &row, int value);

    QList<Exercise> m_exercises;
    std::optional<QString> m_selectedId;
    bool m_refreshing = false;

    QListWidget *m_list = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QToolButton *m_moveUp = nullptr;
    QToolButton *m_moveDown = nullptr;
    QWidget *m_detail = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_type = nullptr;
    NumberRow m_amount;
    NumberRow m_goal;
    QLineEdit *m_unit = nullptr;
    QLabel *m_validation = nullptr;
};
