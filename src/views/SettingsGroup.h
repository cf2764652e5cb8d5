#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

/// One inset group of a settings form: an optional header above, rows on a rounded surface with
/// hairlines between them, and an optional footer below in the caption style. A row is a label
/// on the left and its control on the right, or one widget across the whole width.
class SettingsGroup : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsGroup(const QString &header = {}, QWidget *parent = nullptr);

    /// `label` on the left, `control` on the right; the label becomes the control's buddy when
    /// it is a QLabel, so that a mnemonic and a screen reader find the control from it.
    /// Returns the row, which may be hidden and shown again.
    QWidget *addRow(QWidget *label, QWidget *control);
    /// One widget (or layout holder) across the whole row.
    QWidget *addRow(QWidget *wide);
    void setFooter(const QString &text);

    QLabel *headerLabel() const { return m_header; }
    QLabel *footerLabel() const { return m_footer; }

    /// A label in the caption style and the dimmed colour of secondary text.
    static QLabel *makeCaption(const QString &text, QWidget *parent = nullptr);
    /// Colours `label`'s text, for a warning (orange) or the dimmed secondary colour.
    static void setTextColor(QLabel *label, const QColor &color);
    /// Gives `button` the destructive role's look: its text in the system red.
    static void makeDestructive(QPushButton *button);
    /// `text` for a button's label: an ampersand is shown, not taken as a mnemonic.
    static QString buttonText(const QString &text);
    /// Fixes `page`'s height to what its content needs at its width, and no more, so that the
    /// window showing it takes the page's size.
    static void fixHeightToContent(QWidget *page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_header = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_footer = nullptr;
    QList<QWidget *> m_rowWidgets;
};
