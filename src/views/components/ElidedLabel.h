#pragma once

#include <QLabel>
#include <QString>

/// A one-line label for a text the user wrote (an activity's name, its amount with the user's
/// unit): shown as written, never as markup, and cut with "…" where its room ends. text() and
/// the accessible name hold the whole text, and so does the tooltip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    /// Sets the text, its tooltip and the accessible name.
    void setFullText(const QString &text);
    /// What the label shows at its present width.
    QString shownText() const;

    /// Narrow enough for the ellipsis alone: the layout may shrink it that far.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;
};
