#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

class QGraphicsView;
class QWidget;

/// What the gallery checks in every view it renders, when asked to (--check): texts that do not
/// fit where they stand, widgets outside their window, and, in a translated gallery, English
/// texts of the catalogue still showing.
class ViewChecks
{
public:
    /// `catalogue` is a .ts file whose sources count as English where their translation differs;
    /// empty: no check of the language.
    explicit ViewChecks(const QString &catalogue = {});

    /// The problems of `view` and the widgets in it, each a line naming the view `name`.
    QStringList check(const QWidget *view, const QString &name) const;
    /// The problems of every window on the screen (a picture of the whole screen).
    QStringList checkScreen(const QString &name) const;

    /// The English texts the catalogue holds, for the report; 0 when it could not be read.
    qsizetype englishTextCount() const { return m_english.size(); }

private:
    QStringList fitProblems(const QWidget *widget) const;
    /// What a graphics view draws (a chart's axis labels): cut, on top of each other, outside
    /// the view, or English.
    QStringList drawnTextProblems(const QGraphicsView *view, const QString &where) const;
    QString englishText(const QString &shown) const;

    QStringList m_english;
    QList<QRegularExpression> m_englishPatterns;
};
