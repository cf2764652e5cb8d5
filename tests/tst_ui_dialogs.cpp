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
    void saveQuestionAnswersByItsButton_data();
    void saveQuestionAnswersByItsButton();
    void wideEnoughForItsTitle_data();
    void wideEnoughForItsTitle();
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

namespace {

/// Answers the modal dialog about to open: Escape for an empty `press`, Return for "\n", or a
/// click on the button of that text. Collects the buttons' texts into `shown`.
void answerNextDialog(const QString &press, QStringList &shown)
{
    QTimer::singleShot(0, [press, &shown] {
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
        shown.sort();
    });
}

} // namespace

void DialogsTest::realDialogAnswersByItsButton()
{
    QFETCH(QString, press);
    QFETCH(Dialogs::Answer, answer);
    Dialogs dialogs;
    QStringList shown;
    answerNextDialog(press, shown);
    QCOMPARE(dialogs.confirm(nullptr, reset), answer);
    QCOMPARE(shown, (QStringList{"Cancel", "Reset"}));
}

void DialogsTest::saveQuestionAnswersByItsButton_data()
{
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<QString>("press");
    QTest::addColumn<Dialogs::Answer>("answer");
    using A = Dialogs::Answer;
    QTest::newRow("Save") << true << "Save" << A::confirmed;
    QTest::newRow("Discard") << true << "Discard" << A::discarded;
    QTest::newRow("Cancel") << true << "Cancel" << A::cancelled;
    QTest::newRow("Escape") << true << "" << A::cancelled;
    // Enter keeps the work.
    QTest::newRow("Return saves") << true << "\n" << A::confirmed;
    QTest::newRow("cannot save, Discard") << false << "Discard" << A::discarded;
    QTest::newRow("cannot save, Return") << false << "\n" << A::cancelled;
}

void DialogsTest::saveQuestionAnswersByItsButton()
{
    QFETCH(bool, canSave);
    QFETCH(QString, press);
    QFETCH(Dialogs::Answer, answer);
    Dialogs dialogs;
    QStringList shown;
    answerNextDialog(press, shown);
    QCOMPARE(dialogs.askToSave(nullptr, {"Save changes to your activities?", "", canSave}), answer);
    const QStringList buttons =
        canSave ? QStringList{"Cancel", "Discard", "Save"} : QStringList{"Cancel", "Discard"};
    QCOMPARE(shown, buttons);
    QCOMPARE(dialogs.lastSaveQuestion()->canSave, canSave);
}

void DialogsTest::wideEnoughForItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("restore") << "Restore default activities?"
                             << "Short.";
    QTest::newRow("reset") << "Reset activities & progress?"
                           << "This cannot be undone.";
}

void DialogsTest::wideEnoughForItsTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, message);
    const auto box = Dialogs::build(nullptr, {title, message, QStringLiteral("Restore")});
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The whole title in a bold title bar font a size larger, beside the icon and buttons.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    QVERIFY2(box->width() >= QFontMetrics(font).horizontalAdvance(title) + 160,
             qPrintable(QString::number(box->width())));
}

QTEST_MAIN(DialogsTest)
#include "tst_ui_dialogs.moc"
