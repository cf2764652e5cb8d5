#include "views/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {

/// The box both kinds of question share: the title as its main text too (the window title is
/// not shown by every window manager), the explanation below.
std::unique_ptr<QMessageBox> makeBox(QWidget *parent, const QString &title, const QString &message)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    box->setInformativeText(message);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

QPushButton *addButton(QMessageBox &box, const QString &text, QMessageBox::ButtonRole role)
{
    QPushButton *button = box.addButton(text, role);
    button->setAccessibleName(text);
    return button;
}

/// Wide enough for the window manager to show the whole title: a message box sizes itself to its
/// texts, and a narrow one has its title cut ("Restore d… activities?"). After the texts are
/// set, which lay the box out anew.
void fitTitle(QMessageBox &box, const QString &title)
{
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        grid->addItem(new QSpacerItem(Dialogs::titleWidth(title), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

std::optional<Dialogs::Answer> Dialogs::takeNextAnswer()
{
    ++m_confirmationCount;
    return std::exchange(m_nextAnswer, std::nullopt);
}

Dialogs::Answer Dialogs::confirm(QWidget *parent, const Confirmation &confirmation)
{
    m_lastConfirmation = confirmation;
    if (const std::optional<Answer> answer = takeNextAnswer()) {
        return *answer;
    }
    return ask(parent, confirmation);
}

Dialogs::Answer Dialogs::askToSave(QWidget *parent, const SaveQuestion &question)
{
    m_lastSaveQuestion = question;
    if (const std::optional<Answer> answer = takeNextAnswer()) {
        return *answer;
    }
    return ask(parent, question);
}

Dialogs::Answer Dialogs::ask(QWidget *parent, const SaveQuestion &question)
{
    const std::unique_ptr<QMessageBox> box = build(parent, question);
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    switch (clicked ? box->buttonRole(clicked) : QMessageBox::RejectRole) {
    case QMessageBox::AcceptRole:
        return Answer::confirmed;
    case QMessageBox::DestructiveRole:
        return Answer::discarded;
    default:
        return Answer::cancelled;
    }
}

Dialogs::Answer Dialogs::ask(QWidget *parent, const Confirmation &confirmation)
{
    const std::unique_ptr<QMessageBox> box = build(parent, confirmation);
    box->exec();
    QAbstractButton *clicked = box->clickedButton();
    return clicked && box->buttonRole(clicked) == QMessageBox::DestructiveRole ? Answer::confirmed
                                                                               : Answer::cancelled;
}

std::unique_ptr<QMessageBox> Dialogs::build(QWidget *parent, const Confirmation &confirmation)
{
    std::unique_ptr<QMessageBox> box = makeBox(parent, confirmation.title, confirmation.message);
    addButton(*box, confirmation.confirmText, QMessageBox::DestructiveRole);
    QPushButton *cancel =
        addButton(*box, QCoreApplication::translate("Dialogs", "Cancel"), QMessageBox::RejectRole);
    // Enter must not destroy anything by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    fitTitle(*box, confirmation.title);
    return box;
}

std::unique_ptr<QMessageBox> Dialogs::build(QWidget *parent, const SaveQuestion &question)
{
    std::unique_ptr<QMessageBox> box = makeBox(parent, question.title, question.message);
    QPushButton *save = question.canSave
                            ? addButton(*box, QCoreApplication::translate("Dialogs", "Save"),
                                        QMessageBox::AcceptRole)
                            : nullptr;
    addButton(*box, QCoreApplication::translate("Dialogs", "Discard"),
              QMessageBox::DestructiveRole);
    QPushButton *cancel =
        addButton(*box, QCoreApplication::translate("Dialogs", "Cancel"), QMessageBox::RejectRole);
    // Enter keeps the work; with nothing to save, it keeps the window open instead of
    // throwing the changes away.
    box->setDefaultButton(save ? save : cancel);
    box->setEscapeButton(cancel);
    fitTitle(*box, question.title);
    return box;
}

int Dialogs::titleWidth(const QString &title)
{
    // The title bar's font is the window manager's: the application's, bold and a size larger,
    // stands in for it; beside the text sit the window's icon and its buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    constexpr int iconAndButtons = 160;
    return QFontMetrics(font).horizontalAdvance(title) + iconAndButtons;
}
