/*
 * Shows one list of activities as list rows and as a form for the selected one, redrawing both
 * from m_exercises. User input changes m_exercises, then commit() redraws rows and form and emits
 * exercisesChanged(). The selection is held as an id in m_selectedId, so it survives moves, and
 * selectedIndex() turns it into a position when one is needed. While the refresh methods write to
 * the widgets, m_refreshing makes the handlers ignore the signals this causes. It is a plain flag,
 * so an inner refresh clears it for the outer one as well.
 */
#include "views/ActivitiesEditor.h"

#include "views/ActivityRowDelegate.h"
#include "views/SettingsGroup.h"
#include "views/components/Icons.h"
#include "views/components/Theme.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int numberFieldWidth = 70;
constexpr qreal detailCornerRadius = 8;

/// A whole number in the user's locale. Group separators may stand anywhere (or nowhere): typing
/// a digit after "1,200" gives "1,2000", which still means 12000.
qint64 parseNumber(QString text, bool *ok)
{
    const QLocale locale;
    // Only the separators go; other text that is not a number makes the conversion fail. An empty
    // field fails too, so clearing it changes no activity.
    text.remove(locale.groupSeparator());
    return locale.toLongLong(text.trimmed(), ok);
}

} // namespace

ActivitiesEditor::ActivitiesEditor(QList<Exercise> exercises, int listHeight, QWidget *parent)
    : QWidget(parent), m_exercises(std::move(exercises))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    buildList(listHeight);
    layout->addWidget(m_list);
    buildButtons();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(m_add);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(m_moveUp);
    buttons->addWidget(m_moveDown);
    layout->addLayout(buttons);
    buildDetail();
    layout->addWidget(m_detail);
    updateIcons();
    // The builders must have run by now: refreshRows() ends in refreshSelection(), which uses the
    // buttons, and refreshDetail() needs the form. With no id selected yet, the form starts
    // hidden.
    refreshRows();
    refreshDetail();
}

Exercise ActivitiesEditor::newActivity()
{
    Exercise exercise;
    exercise.id = Exercise::newId();
    exercise.name = tr("New activity");
    exercise.kind = Exercise::Kind::reps;
    exercise.amountPerAlert = 10;
    exercise.dailyGoal = 40;
    exercise.enabled = true;
    return exercise;
}

void ActivitiesEditor::buildList(int listHeight)
{
    m_list = new QListWidget(this);
    m_list->setAccessibleName(tr("Activities"));
    m_list->setFixedHeight(listHeight);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setUniformItemSizes(true);
    m_list->setItemDelegate(new ActivityRowDelegate(m_list));
    m_list->installEventFilter(this);

    // The selection, not the current row: a list taking the keyboard focus makes its first row
    // current without selecting it, and that must neither open the form nor arm Delete.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // refreshRows() removes surplus rows and refreshSelection() moves the current row, which
        // can change the selection too. Taken for clicks, those changes would overwrite
        // m_selectedId.
        if (m_refreshing) {
            return;
        }
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        m_selectedId =
            selected.isEmpty()
                ? std::nullopt
                : std::optional(selected.first()->data(ActivityRowDelegate::idRole).toString());
        refreshDetail();
    });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        // Writing texts, switches and roles in refreshRows() reports item changes too, so without
        // this guard a refresh would start commits of its own.
        if (m_refreshing) {
            return;
        }
        const qsizetype position = item->data(ActivityRowDelegate::positionRole).toLongLong();
        if (position < 0 || position >= m_exercises.size()) {
            return;
        }
        const bool enabled = item->checkState() == Qt::Checked;
        // The signal does not say what changed, so only a real difference in the switch is
        // committed.
        if (m_exercises[position].enabled != enabled) {
            m_exercises[position].enabled = enabled;
            commit();
        }
    });
    // A drag inside the list moves its item; the list's order is then the new order.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (!m_refreshing) {
            takeOrderFromRows();
        }
    });
}

void ActivitiesEditor::buildButtons()
{
    m_add = new QPushButton(tr("Add"), this);
    m_add->setAccessibleName(tr("Add"));
    connect(m_add, &QPushButton::clicked, this, &ActivitiesEditor::addActivity);

    m_delete = new QPushButton(tr("Delete"), this);
    m_delete->setAccessibleName(tr("Delete"));
    connect(m_delete, &QPushButton::clicked, this, &ActivitiesEditor::deleteSelected);

    // Dragging is not for everyone: the same moves by button (and Alt+Up, Alt+Down in the list).
    m_moveUp = new QToolButton(this);
    m_moveUp->setAccessibleName(tr("Move up"));
    m_moveUp->setToolTip(tr("Move up"));
    connect(m_moveUp, &QToolButton::clicked, this, [this] { moveSelected(-1); });
    m_moveDown = new QToolButton(this);
    m_moveDown->setAccessibleName(tr("Move down"));
    m_moveDown->setToolTip(tr("Move down"));
    connect(m_moveDown, &QToolButton::clicked, this, [this] { moveSelected(1); });
}

// Builds one labelled row and returns it unconnected. m_detail must exist, as it becomes the
// parent. buildDetail() wires the signals only after the result is stored in a member, because the
// handlers keep a pointer to the NumberRow. The member pointer lets the same code serve
// amountPerAlert and dailyGoal.
ActivitiesEditor::NumberRow ActivitiesEditor::makeNumberRow(const QString &label, Bounds bounds,
                                                            qint64 Exercise::*member)
{
    NumberRow row;
    row.bounds = bounds;
    row.member = member;
    row.row = new QWidget(m_detail);
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *text = new QLabel(tr("%1:").arg(label), row.row);
    row.label = text;
    layout->addWidget(text);

    row.field = new QLineEdit(row.row);
    row.field->setFixedWidth(numberFieldWidth);
    row.field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row.field->setAccessibleName(label);
    text->setBuddy(row.field);
    layout->addWidget(row.field);

    // The stepper: a spin box showing only its arrows; the field beside it shows the number.
    row.stepper = new QSpinBox(row.row);
    row.stepper->setRange(int(bounds.minimum), int(bounds.maximum));
    row.stepper->setAccessibleName(label);
    row.stepper->setKeyboardTracking(false);
    if (auto *text = row.stepper->findChild<QLineEdit *>()) {
        text->hide();
    }
    // The style decides how wide the arrows are, so the width is asked for here.
    QStyleOptionSpinBox option;
    option.initFrom(row.stepper);
    option.frame = true;
    option.subControls = QStyle::SC_SpinBoxUp;
    const int arrows =
        row.stepper->style()
            ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, row.stepper)
            .width();
    // The arrows and the frame's border around them, none of the text area.
    row.stepper->setFixedWidth(arrows + 2);
    layout->addWidget(row.stepper);
    layout->addStretch(1);
    return row;
}

void ActivitiesEditor::buildDetail()
{
    m_detail = new QWidget(this);
    auto *layout = new QVBoxLayout(m_detail);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    m_name = new QLineEdit(m_detail);
    m_name->setPlaceholderText(tr("Name"));
    m_name->setAccessibleName(tr("Name"));
    layout->addWidget(m_name);
    // textEdited is sent for the user's typing only, not for setText(), so refreshDetail() can
    // fill the field without setting off another edit.
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { editSelected([&](Exercise &e) { e.name = text; }); });

    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    auto *typeLabel = new QLabel(tr("Type"), m_detail);
    m_type = new QComboBox(m_detail);
    m_type->setAccessibleName(tr("Type"));
    typeLabel->setBuddy(m_type);
    m_type->addItem(tr("Reps"), QVariant::fromValue(int(Exercise::Kind::reps)));
    m_type->addItem(tr("Duration (seconds)"), QVariant::fromValue(int(Exercise::Kind::duration)));
    m_type->addItem(tr("Check (one action)"), QVariant::fromValue(int(Exercise::Kind::check)));
    typeRow->addWidget(typeLabel);
    typeRow->addWidget(m_type);
    typeRow->addStretch(1);
    layout->addLayout(typeRow);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Unlike textEdited, currentIndexChanged also fires when refreshDetail() sets the index,
        // hence the guard; the index is -1 when no entry is chosen.
        if (m_refreshing || index < 0) {
            return;
        }
        const auto kind = static_cast<Exercise::Kind>(m_type->itemData(index).toInt());
        editSelected([kind](Exercise &exercise) {
            // A check is one action per nudge; its goal becomes the number of nudges the old
            // goal took (40 push-ups at 10 a nudge: 4 checks), a goal a day of checks reaches.
            if (kind == Exercise::Kind::check && exercise.kind != Exercise::Kind::check) {
                // The goal must be worked out first: checkGoal() divides by the old amount, and
                // with the amount already 1 a goal of 40 would stay 40.
                exercise.dailyGoal = checkGoal(exercise);
                exercise.amountPerAlert = 1;
            }
            exercise.kind = kind;
        });
    });

    m_amount = makeNumberRow(tr("Amount per alert"), amountBounds, &Exercise::amountPerAlert);
    m_goal = makeNumberRow(tr("Daily goal"), dailyGoalBounds, &Exercise::dailyGoal);
    layout->addWidget(m_amount.row);
    layout->addWidget(m_goal.row);
    // The two fields in one column.
    const int labelWidth =
        std::max(m_amount.label->sizeHint().width(), m_goal.label->sizeHint().width());
    m_amount.label->setMinimumWidth(labelWidth);
    m_goal.label->setMinimumWidth(labelWidth);
    for (NumberRow *row : {&m_amount, &m_goal}) {
        connect(row->field, &QLineEdit::textEdited, this,
                [this, row](const QString &text) { numberTyped(*row, text); });
        // Text that is not a number is left while the user types; leaving the field shows the
        // value again.
        connect(row->field, &QLineEdit::editingFinished, this, [this] { refreshDetail(); });
        connect(row->stepper, &QSpinBox::valueChanged, this,
                [this, row](int value) { numberStepped(*row, value); });
    }

    m_unit = new QLineEdit(m_detail);
    m_unit->setPlaceholderText(tr("Unit (e.g. glass, breath — empty = default)"));
    m_unit->setAccessibleName(tr("Unit"));
    layout->addWidget(m_unit);
    connect(m_unit, &QLineEdit::textEdited, this, [this](const QString &text) {
        editSelected([&](Exercise &exercise) {
            // An empty field stores no unit rather than an empty string.
            exercise.unit = text.isEmpty() ? std::nullopt : std::optional(text);
        });
    });

    m_validation = new QLabel(m_detail);
    m_validation->setFont(Theme::font(Theme::TextStyle::caption));
    m_validation->setWordWrap(true);
    SettingsGroup::setTextColor(m_validation, Theme::readableOn(Theme::warning(), palette()));
    layout->addWidget(m_validation);
}

// The icons are made in one fixed colour, so changeEvent() has them rebuilt when the palette
// changes.
void ActivitiesEditor::updateIcons()
{
    const QColor color = palette().color(QPalette::ButtonText);
    m_add->setIcon(Icons::icon(QStringLiteral("plus"), color));
    m_delete->setIcon(Icons::icon(QStringLiteral("minus"), color));
    m_moveUp->setIcon(Icons::icon(QStringLiteral("arrow.up"), color));
    m_moveDown->setIcon(Icons::icon(QStringLiteral("arrow.down"), color));
}

void ActivitiesEditor::setExercises(const QList<Exercise> &exercises)
{
    // An equal list returns early, so an owner that answers exercisesChanged() by handing the same
    // list back causes no second refresh.
    if (exercises == m_exercises) {
        return;
    }
    m_exercises = exercises;
    refreshRows();
    refreshDetail();
}

void ActivitiesEditor::select(const std::optional<QString> &id)
{
    m_selectedId = id;
    refreshSelection();
    refreshDetail();
}

// Searched anew on each call, since adding, deleting and moving shift the positions.
std::optional<qsizetype> ActivitiesEditor::selectedIndex() const
{
    if (!m_selectedId) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < m_exercises.size(); ++i) {
        if (m_exercises.at(i).id == *m_selectedId) {
            return i;
        }
    }
    return std::nullopt;
}

void ActivitiesEditor::editSelected(const std::function<void(Exercise &)> &change)
{
    const std::optional<qsizetype> index = selectedIndex();
    if (!index) {
        return;
    }
    // The change runs on a copy, so that it can be compared with the stored activity. An edit that
    // leaves everything as it was ends here, with no refresh and no signal.
    Exercise edited = m_exercises.at(*index);
    change(edited);
    if (edited == m_exercises.at(*index)) {
        return;
    }
    m_exercises[*index] = edited;
    commit();
}

// Callers change m_exercises first and then call this. The widgets are brought up to date before
// the signal goes out, so a slot that reads the editor sees rows, form and list agree.
void ActivitiesEditor::commit()
{
    refreshRows();
    refreshDetail();
    emit exercisesChanged(m_exercises);
}

void ActivitiesEditor::addActivity()
{
    const Exercise exercise = newActivity();
    m_exercises.append(exercise);
    // Selecting before commit() makes its refresh mark the new row and show the form, so the name
    // field is on view when it gets the focus. Its text is selected, and typing replaces it.
    m_selectedId = exercise.id;
    commit();
    m_name->setFocus();
    m_name->selectAll();
}

void ActivitiesEditor::deleteSelected()
{
    if (!m_selectedId) {
        return;
    }
    const QString id = *m_selectedId;
    // Every activity with this id goes, not just the first one that selectedIndex() would find.
    m_exercises.removeIf([&id](const Exercise &exercise) { return exercise.id == id; });
    m_selectedId.reset();
    commit();
    // "Delete" is disabled now and would hand the focus on to whatever follows it; the list is
    // where the user goes on from.
    m_list->setFocus(Qt::OtherFocusReason);
}

// Divides rounding up: a goal of 45 at 10 a nudge gives 4 and a remainder of 5, so 5 checks.
// Adding the one after the division avoids the overflow that adding to a very large goal could
// bring.
qint64 ActivitiesEditor::checkGoal(const Exercise &exercise)
{
    // Lists from outside are taken unchecked, so an amount of 0 could get here and would divide by
    // zero.
    if (exercise.amountPerAlert < 1 || exercise.dailyGoal < 1) {
        return 1;
    }
    const qint64 nudges = exercise.dailyGoal / exercise.amountPerAlert +
                          (exercise.dailyGoal % exercise.amountPerAlert != 0 ? 1 : 0);
    return dailyGoalBounds.clamp(nudges);
}

void ActivitiesEditor::moveSelected(int offset)
{
    const std::optional<qsizetype> index = selectedIndex();
    if (!index) {
        return;
    }
    // At either end the target falls outside the list, for example index 2 plus 1 in a list of
    // three, and nothing happens. The selection needs no update after a move, because it is an id.
    const qsizetype target = *index + offset;
    if (target < 0 || target >= m_exercises.size()) {
        return;
    }
    m_exercises.move(*index, target);
    commit();
}

// After a drag the rows still carry the positions they had before. With A, B, C at 0, 1, 2,
// dragging C to the top gives 2, 0, 1, and reading m_exercises in that order gives C, A, B.
// commit() then numbers the rows afresh.
void ActivitiesEditor::takeOrderFromRows()
{
    QList<Exercise> reordered;
    reordered.reserve(m_exercises.size());
    for (int row = 0; row < m_list->count(); ++row) {
        const qsizetype position =
            m_list->item(row)->data(ActivityRowDelegate::positionRole).toLongLong();
        if (position < 0 || position >= m_exercises.size()) {
            return refreshRows();
        }
        reordered.append(m_exercises.at(position));
    }
    // An incomplete order would lose activities, and an unchanged one is nothing to announce, so
    // both only redraw the rows.
    if (reordered.size() != m_exercises.size() || reordered == m_exercises) {
        return refreshRows();
    }
    m_exercises = reordered;
    commit();
}

void ActivitiesEditor::refreshRows()
{
    m_refreshing = true;
    // Rows are reused, and added or removed only at the end. This can run from within itemChanged,
    // where clearing the list would delete the item still being handled. takeItem() gives up
    // ownership, hence the delete.
    while (m_list->count() > m_exercises.size()) {
        delete m_list->takeItem(m_list->count() - 1);
    }
    while (m_list->count() < m_exercises.size()) {
        auto *item = new QListWidgetItem(m_list);
        // Without the drop flag on the items, a dragged row lands between two others and not on
        // one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
    }
    for (qsizetype i = 0; i < m_exercises.size(); ++i) {
        const Exercise &exercise = m_exercises.at(i);
        QListWidgetItem *item = m_list->item(int(i));
        const QString name = exercise.name.isEmpty() ? tr("Untitled") : exercise.name;
        const QString amount = exercise.amountText();
        const QString error = exercise.validationError().value_or(QString());
        item->setText(name);
        item->setCheckState(exercise.enabled ? Qt::Checked : Qt::Unchecked);
        item->setData(ActivityRowDelegate::amountTextRole, amount);
        item->setData(ActivityRowDelegate::validationErrorRole, error);
        item->setData(ActivityRowDelegate::idRole, exercise.id);
        // The itemChanged handler and takeOrderFromRows() find the activity through this index, so
        // it must be rewritten after every change of order.
        item->setData(ActivityRowDelegate::positionRole, qlonglong(i));
        // What a screen reader says for the row: the two lines, and the warning's meaning.
        QString spoken = tr("%1, %2").arg(name, amount);
        if (!error.isEmpty()) {
            spoken = tr("%1, invalid: %2").arg(spoken, error);
        }
        item->setData(Qt::AccessibleTextRole, spoken);
    }
    m_refreshing = false;
    refreshSelection();
}

// Brings the list widget's selection in line with m_selectedId, never the other way round. Moving
// up needs a row above and moving down one below: in a list of three, index 2 fails 2 + 1 < 3.
void ActivitiesEditor::refreshSelection()
{
    m_refreshing = true;
    const std::optional<qsizetype> index = selectedIndex();
    if (index) {
        m_list->setCurrentRow(int(*index));
    } else {
        m_list->setCurrentItem(nullptr);
        m_list->clearSelection();
    }
    m_refreshing = false;
    m_delete->setEnabled(m_selectedId.has_value());
    m_moveUp->setEnabled(index && *index > 0);
    m_moveDown->setEnabled(index && *index + 1 < m_exercises.size());
}

void ActivitiesEditor::refreshDetail()
{
    const std::optional<qsizetype> index = selectedIndex();
    m_detail->setVisible(index.has_value());
    refreshSelection();
    if (!index) {
        update();
        return;
    }
    const Exercise &exercise = m_exercises.at(*index);
    // Set only now, since refreshSelection() above leaves the flag cleared.
    m_refreshing = true;
    // setText() would put the cursor at the end and disturb typing in the middle of the name, so
    // it is called only for a different text.
    if (m_name->text() != exercise.name) {
        m_name->setText(exercise.name);
    }
    m_type->setCurrentIndex(m_type->findData(int(exercise.kind)));
    // Choosing a check sets its amount to 1, so there is no amount to edit.
    m_amount.row->setVisible(exercise.kind != Exercise::Kind::check);
    setNumberRow(m_amount, exercise.amountPerAlert);
    setNumberRow(m_goal, exercise.dailyGoal);
    const QString unit = exercise.unit.value_or(QString());
    if (m_unit->text() != unit) {
        m_unit->setText(unit);
    }
    const std::optional<QString> error = exercise.validationError();
    m_validation->setText(error.value_or(QString()));
    m_validation->setVisible(error.has_value());
    m_refreshing = false;
    // The form's background is painted by the editor in paintEvent(), so a change of the form
    // needs a repaint of the editor.
    update();
}

void ActivitiesEditor::setNumberRow(NumberRow &row, qint64 value)
{
    // The field keeps what the user is typing as long as it means the stored value (a "0" being
    // replaced, a group separator); otherwise it shows the value.
    const QLocale locale;
    bool ok = false;
    const qint64 shown = parseNumber(row.field->text(), &ok);
    if (!ok || shown != value || !row.field->hasFocus()) {
        const QString text = locale.toString(value);
        if (row.field->text() != text) {
            row.field->setText(text);
        }
    }
    // Without the blocker, setting the stepper would send valueChanged as if the user had stepped.
    // The value is clamped before the cast because a list from outside may hold numbers beyond the
    // stepper's range.
    const QSignalBlocker blocker(row.stepper);
    row.stepper->setValue(int(row.bounds.clamp(value)));
}

void ActivitiesEditor::numberTyped(NumberRow &row, const QString &text)
{
    bool ok = false;
    const qint64 typed = parseNumber(text, &ok);
    if (!ok) {
        return;
    }
    const qint64 value = row.bounds.clamp(typed);
    editSelected([&row, value](Exercise &exercise) { exercise.*(row.member) = value; });
    // The field is rewritten here and not left to the refresh: with 999 stored as the amount,
    // typing 9999 clamps back to 999, and editSelected() sees no change and returns before any
    // refresh. setText() does not send textEdited, so this does not call itself again.
    if (value != typed) {
        row.field->setText(QLocale().toString(value));
    }
}

void ActivitiesEditor::numberStepped(NumberRow &row, int value)
{
    if (m_refreshing) {
        return;
    }
    const qint64 bounded = row.bounds.clamp(value);
    editSelected([&row, bounded](Exercise &exercise) { exercise.*(row.member) = bounded; });
    row.field->setText(QLocale().toString(bounded));
}

// Sees the list's key presses before the list does; returning true keeps them from it. Without
// Alt, the arrow keys pass through and move the selection as usual.
bool ActivitiesEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            deleteSelected();
            return true;
        }
        if (key->modifiers() & Qt::AltModifier) {
            if (key->key() == Qt::Key_Up) {
                moveSelected(-1);
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                moveSelected(1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Draws the rounded panel on the editor itself; m_detail is a child widget and paints on top of
// it.
void ActivitiesEditor::paintEvent(QPaintEvent *)
{
    if (!m_detail->isVisible()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(m_detail->geometry()), detailCornerRadius, detailCornerRadius);
    // The control background; on a dark palette a shade lighter than the fields it holds, so
    // that they stand out from it.
    const QColor base = palette().color(QPalette::Base);
    painter.fillPath(path, Theme::isDark(palette()) ? base.lighter(140) : base);
}

void ActivitiesEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The null checks cover a palette change that arrives before the controls exist. The icons and
    // the warning's colour were worked out from the old palette and do not follow by themselves.
    if (event->type() == QEvent::PaletteChange && m_add) {
        updateIcons();
        if (m_validation) {
            SettingsGroup::setTextColor(m_validation,
                                        Theme::readableOn(Theme::warning(), palette()));
        }
    }
}
