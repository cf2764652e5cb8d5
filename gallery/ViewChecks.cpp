/*
 * Looks through visible widgets for text that has no room and for text still in English, and
 * returns each finding as one line. The constructor reads a translation catalogue and keeps the
 * source texts whose translation reads differently; englishText compares shown texts with them.
 * check walks a view and its descendants: a widget's size and place go to fitProblems, text drawn
 * in a graphics scene to drawnTextProblems, and the texts from textsOf to englishText. checkScreen
 * does the same for each visible top-level window.
 */
#include "ViewChecks.h"

#include "views/components/ElidedLabel.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QSet>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QWidget>
#include <QXmlStreamReader>

namespace {

/// A control's text as the user reads it: no accelerator marks, no markup.
QString readable(QString text)
{
    if (Qt::mightBeRichText(text)) {
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    // A doubled mark is a literal ampersand, so it is parked as a control character while single
    // ones are removed: "&Save && close" becomes "Save & close". Markup goes first, since in HTML
    // an ampersand also begins an entity.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

QString describe(const QWidget *widget)
{
    const QString name = widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName();
    return name;
}

/// Every text a user can see or hear on the widget.
QStringList textsOf(const QWidget *widget)
{
    QStringList texts{widget->accessibleName(), widget->toolTip()};
    if (widget->isWindow()) {
        texts << widget->windowTitle();
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        texts << label->text();
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        texts << button->text();
    } else if (const auto *group = qobject_cast<const QGroupBox *>(widget)) {
        texts << group->title();
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        // The placeholder is the application's text; what is typed in the field is the user's and
        // is left out.
        texts << edit->placeholderText();
    } else if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            texts << tabs->tabText(i) << tabs->tabToolTip(i);
        }
    } else if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        // All items count, not just the current one shown while the list is closed.
        for (int i = 0; i < combo->count(); ++i) {
            texts << combo->itemText(i);
        }
    }
    for (const QAction *action : widget->actions()) {
        texts << action->text() << action->toolTip();
    }
    return texts;
}

} // namespace

ViewChecks::ViewChecks(const QString &catalogue)
{
    // Without a catalogue, or with one that cannot be opened, the lists stay empty: englishText
    // then finds nothing, while the fit checks work as usual.
    if (catalogue.isEmpty()) {
        return;
    }
    QFile file(catalogue);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    QXmlStreamReader xml(&file);
    QString source;
    // atEnd is also true after a parse error, so malformed XML ends the loop and what was read
    // before it stays.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") ||
                   xml.name() == QLatin1String("numerusform")) {
            // A plural's translation holds its forms as child elements. Without
            // IncludeChildElements they would be a read error; with it they join into one text,
            // which serves only for the comparison with the source.
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (translation.trimmed().isEmpty() || readable(translation) == readable(source) ||
                m_english.contains(source)) {
                continue;
            }
            m_english << source;
            // A text with placeholders shows as any text in their place.
            if (source.contains(QRegularExpression(QStringLiteral("%[0-9nL]")))) {
                QString pattern = QRegularExpression::escape(readable(source));
                pattern.replace(QRegularExpression(QStringLiteral("%L?[0-9n]")),
                                QStringLiteral(".*"));
                m_englishPatterns << QRegularExpression(QLatin1Char('^') + pattern +
                                                        QLatin1Char('$'));
            }
        }
    }
}

QString ViewChecks::englishText(const QString &shown) const
{
    const QString text = readable(shown);
    if (text.isEmpty()) {
        return {};
    }
    // Both sides go through readable and must be equal as a whole: a source "Stop" does not match
    // a shown "Stop now". The callers only ask whether the result is empty.
    for (const QString &source : m_english) {
        if (readable(source) == text) {
            return source;
        }
    }
    for (const QRegularExpression &pattern : m_englishPatterns) {
        if (pattern.match(text).hasMatch()) {
            return pattern.pattern();
        }
    }
    return {};
}

QStringList ViewChecks::fitProblems(const QWidget *widget) const
{
    QStringList problems;
    // A name the user wrote is cut with "…" on purpose, and keeps its whole text in its tooltip.
    if (qobject_cast<const ElidedLabel *>(widget)) {
        return problems;
    }
    const QSize size = widget->size();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        // A label without text, or showing a picture, is left out altogether, the window check
        // below included.
        if (label->text().isEmpty() || !label->pixmap().isNull()) {
            return problems;
        }
        // A wrapped label has no single minimum height, so it is asked for the height at its
        // present width. With a minimum width of 60 and 48 pixels of height needed at 200 wide, a
        // label of 200x32 reports "needs 60x48, has 200x32".
        const QSize needed = label->wordWrap() ? QSize(label->minimumSizeHint().width(),
                                                       label->heightForWidth(size.width()))
                                               : label->minimumSizeHint();
        if (needed.width() > size.width() || needed.height() > size.height()) {
            problems << QStringLiteral("needs %1x%2, has %3x%4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(size.width())
                            .arg(size.height());
        }
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        if (button->text().isEmpty()) {
            return problems;
        }
        // The hint may be narrower than the text, so the larger width of the two counts: hint 40,
        // text 65 and button 60 report "needs 65 wide, has 60".
        const QSize needed = button->minimumSizeHint().expandedTo(
            QSize(button->fontMetrics().horizontalAdvance(readable(button->text())), 0));
        if (needed.width() > size.width()) {
            problems
                << QStringLiteral("needs %1 wide, has %2").arg(needed.width()).arg(size.width());
        }
    }
    // Inside its window, or it is cut off by the window's edge; what scrolls may lie beyond.
    const QWidget *window = widget->window();
    bool scrolls = false;
    // Starts at the parent, so a scroll area is itself held to its window's bounds unless it lies
    // in another one.
    for (const QWidget *parent = widget->parentWidget(); parent && !scrolls;
         parent = parent->parentWidget()) {
        scrolls = qobject_cast<const QAbstractScrollArea *>(parent) != nullptr;
    }
    if (window != widget && !scrolls) {
        // In a window of 300x200, a 40x20 widget at 280,10 is reported, since it runs to 320; at
        // 300,10 it lies wholly outside and is not.
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), size);
        // Wholly outside is a page sliding away in a transition; partly outside is cut off.
        if (!window->rect().contains(inWindow) && window->rect().intersects(inWindow)) {
            problems << QStringLiteral("leaves its window (%1,%2 %3x%4 in %5x%6)")
                            .arg(inWindow.x())
                            .arg(inWindow.y())
                            .arg(inWindow.width())
                            .arg(inWindow.height())
                            .arg(window->width())
                            .arg(window->height());
        }
    }
    return problems;
}

QStringList ViewChecks::drawnTextProblems(const QGraphicsView *view, const QString &where) const
{
    QStringList problems;
    if (!view->scene()) {
        return problems;
    }
    struct Drawn
    {
        const QGraphicsTextItem *item;
        QString text;
        QRectF rect; // in the view's coordinates
    };
    QList<Drawn> drawn;
    for (const QGraphicsItem *item : view->scene()->items()) {
        // The cast goes by the item's type() number, so other kinds of items,
        // QGraphicsSimpleTextItem among them, are passed over.
        const auto *textItem = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
        if (!textItem || !textItem->isVisible()) {
            continue;
        }
        const QString text = textItem->toPlainText().trimmed();
        if (text.isEmpty()) {
            continue;
        }
        // Mapping gives a polygon, as the view may scale or rotate the scene; its upright bounding
        // box is compared with the viewport, which uses the same coordinates.
        drawn.append(
            {textItem, text, view->mapFromScene(textItem->sceneBoundingRect()).boundingRect()});
    }
    const QRectF inside = view->viewport()->rect();
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const Drawn &d = drawn.at(i);
        const QString quoted = QStringLiteral(" \"") + d.text.left(60) + QStringLiteral("\" ");
        // Qt Charts shortens a label that has no room to "...".
        if (d.text.endsWith(QLatin1String("...")) || d.text.endsWith(QChar(0x2026))) {
            problems << where + quoted + QStringLiteral("is cut");
        }
        // A text item's box has a few pixels of margin around the glyphs.
        const QRectF glyphs = d.rect.adjusted(2, 2, -2, -2);
        if (!inside.contains(glyphs)) {
            problems << where + quoted + QStringLiteral("leaves its view");
        }
        // Starting at i + 1 reports each pair once. The trimmed margins allow small overlaps:
        // boxes from 10 to 50 and 47 to 90 shrink to 12 to 48 and 49 to 88, which do not meet.
        for (qsizetype j = i + 1; j < drawn.size(); ++j) {
            const QRectF other = drawn.at(j).rect.adjusted(2, 2, -2, -2);
            if (glyphs.intersects(other)) {
                problems << where + quoted + QStringLiteral("overlaps \"") +
                                drawn.at(j).text.left(60) + QLatin1Char('"');
            }
        }
        if (!englishText(d.text).isEmpty()) {
            problems << where + QStringLiteral(" shows English: \"") + d.text + QLatin1Char('"');
        }
    }
    return problems;
}

QStringList ViewChecks::checkScreen(const QString &name) const
{
    QStringList problems;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            problems << check(window, name);
        }
    }
    return problems;
}

QStringList ViewChecks::check(const QWidget *view, const QString &name) const
{
    // What moves now (a step sliding in or out) is judged where it comes to rest, not here.
    QSet<const QObject *> moving;
    for (const QPropertyAnimation *animation : view->findChildren<QPropertyAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running) {
            moving.insert(animation->targetObject());
        }
    }
    // A widget moves with any ancestor that does, so the whole parent chain is searched.
    const auto isMoving = [&moving](const QWidget *widget) {
        for (const QWidget *w = widget; w; w = w->parentWidget()) {
            if (moving.contains(w)) {
                return true;
            }
        }
        return false;
    };
    QStringList problems;
    // findChildren leaves out the view itself, so it is put in first.
    QList<const QWidget *> widgets{view};
    for (QWidget *child : view->findChildren<QWidget *>()) {
        widgets << child;
    }
    for (const QWidget *widget : widgets) {
        // isVisible is also false under a hidden parent, such as a page not shown now.
        if (!widget->isVisible()) {
            continue;
        }
        const QString where = name + QStringLiteral(": ") + describe(widget);
        // Moving widgets skip only the fit checks; their texts are still looked at below.
        for (const QString &problem : isMoving(widget) ? QStringList() : fitProblems(widget)) {
            problems << where + QStringLiteral(" \"") +
                            readable(textsOf(widget).join(QLatin1Char(' '))).left(60) +
                            QStringLiteral("\" ") + problem;
        }
        if (const auto *graphics = qobject_cast<const QGraphicsView *>(widget)) {
            problems << drawnTextProblems(graphics, where);
        }
        for (const QString &text : textsOf(widget)) {
            const QString english = englishText(text);
            if (!english.isEmpty()) {
                problems << where + QStringLiteral(" shows English: \"") + readable(text) +
                                QLatin1Char('"');
            }
        }
    }
    return problems;
}
