#include "views/Dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

Dialogs::Answer Dialogs::confirm(QWidget *parent, const Confirmation &confirmation)
{
    m_lastConfirmation = confirmation;
    ++m_confirmationCount;
    if (m_nextAnswer) {
        const Answer answer = *m_nextAnswer;
        m_nextAnswer.reset();
        return answer;
    }
    return ask(parent, confirmation);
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
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(QMessageBox::Warning);
    // The window title is not shown by every window manager; the title is the dialog's main text
    // as well, so it is always visible.
    box->setWindowTitle(confirmation.title);
    box->setTextFormat(Qt::RichText);
    box->setText(QStringLiteral("<b>%1</b>").arg(confirmation.title.toHtmlEscaped()));
    box->setInformativeText(confirmation.message);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);

    QPushButton *confirm = box->addButton(confirmation.confirmText, QMessageBox::DestructiveRole);
    QPushButton *cancel =
        box->addButton(QCoreApplication::translate("Dialogs", "Cancel"), QMessageBox::RejectRole);
    confirm->setAccessibleName(confirmation.confirmText);
    cancel->setAccessibleName(QCoreApplication::translate("Dialogs", "Cancel"));
    // Enter must not destroy anything by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    return box;
}
