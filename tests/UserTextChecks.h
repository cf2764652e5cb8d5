#pragma once

#include "views/components/ElidedLabel.h"

#include <QTest>
#include <QTextDocumentFragment>

/// Names and units the user wrote, where markup or a long text would show: the rows of a
/// data-driven test ("name", "unit", and whether the texts are cut).
inline void addUserTextRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("elided");
    QTest::newRow("markup") << "<b>Rolls</b> & co"
                            << "<i>glass</i>" << false;
    QTest::newRow("long") << "Shoulder rolls, neck circles and a slow stretch of both arms"
                          << "deep breaths taken slowly by the open window" << true;
}

/// What a tooltip reads as: its text, or the text of its markup.
inline QString tipText(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
}

/// `label` shows `whole` as written (no markup), cut with "…" where it has no room (when
/// `elided`), and keeps the whole text in its tooltip and accessible name. The caller checks
/// QTest::currentTestFailed().
inline void checkUserText(const ElidedLabel *label, const QString &whole, bool elided)
{
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), whole);
    QCOMPARE(label->accessibleName(), whole);
    QCOMPARE(tipText(label->toolTip()), whole);
    const QString shown = label->shownText();
    QCOMPARE(shown.endsWith(QChar(0x2026)), elided);
    QVERIFY(shown == whole || elided);
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
}
