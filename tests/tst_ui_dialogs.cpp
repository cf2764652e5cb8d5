#include "views/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The confirmation seam: an answer given in advance is used once, and the real dialog answers
// by the button the user pressed.

class DialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void answerInAdvanceIsUsedOnce();
    void realDialogAnswersByItsButton_data();
    void realDialogAnswersByItsButton();
};

namespace {

const Dialogs::Confirmation reset{"Reset activities & progress?", "This cannot be undone.",
                                  "Reset"};

} // namespace

void DialogsTest::answerInAdvanceIsUsedOnce()
{
    Dialogs dialogs;
    dialogs.setNextAnswer(Dialogs::Answer::confirmed);
    QCOMPARE(dialogs.confirm(nullptr, reset), Dialogs::Answer::confirmed);
    QCOMPARE(dialogs.confirmationCount(), 1);
    QCOMPARE(dialogs.lastConfirmation()->title, reset.title);

    // The next one is asked for real: answer it by closing the box.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            box->reject();
        }
    });
    QCOMPARE(dialogs.confirm(nullptr, reset), Dialogs::Answer::cancelled);
    QCOMPARE(dialogs.confirmationCount(), 2);
}

void DialogsTest::realDialogAnswersByItsButton_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::newRow("Reset") << "Reset" << Dialogs::Answer::confirmed;
    QTest::newRow("Cancel") << "Cancel" << Dialogs::Answer::cancelled;
    QTest::newRow("Escape") << "" << Dialogs::Answer::cancelled;
    QTest::newRow("Return") << "\n" << Dialogs::Answer::cancelled;
}

void DialogsTest::realDialogAnswersByItsButton()
{
    QFETCH(QString, press);
    QFETCH(Dialogs::Answer, answer);
    Dialogs dialogs;
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        for (QAbstractButton *button : box->buttons()) {
            shown << button->text();
        }
        if (press.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (press == "\n") {
            // Enter takes the default button, which must not be the destructive one.
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == press) {
                    QTest::mouseClick(button, Qt::LeftButton);
                }
            }
        }
    });
    QCOMPARE(dialogs.confirm(nullptr, reset), answer);
    shown.sort();
    QCOMPARE(shown, (QStringList{"Cancel", "Reset"}));
}

QTEST_MAIN(DialogsTest)
#include "tst_ui_dialogs.moc"
