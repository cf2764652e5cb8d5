/*
 * Lays out one form group as a column of an optional header, a box of rows and a caption footer.
 * The box widget only supplies geometry: the group's own paintEvent() draws the rounded surface
 * and the hairlines behind it, from the positions of the rows that addRow() records. The static
 * helpers style labels and buttons through their palettes, and the footer's colour is derived
 * again when the group's palette changes.
 */
#include "views/SettingsGroup.h"

#include "views/components/PlainText.h"
#include "views/components/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qreal cornerRadius = 8;
constexpr int rowPadding = 6;
constexpr int boxPadding = 10;

} // namespace

SettingsGroup::SettingsGroup(const QString &header, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    // Without a header no label is made, so headerLabel() returns null for such a group.
    if (!header.isEmpty()) {
        m_header = new QLabel(header, this);
        QFont font = Theme::font(Theme::TextStyle::headline);
        m_header->setFont(font);
        m_header->setContentsMargins(boxPadding, 0, boxPadding, 0);
        outer->addWidget(m_header);
    }

    m_box = new QWidget(this);
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(boxPadding, 4, boxPadding, 4);
    m_rows->setSpacing(0);
    outer->addWidget(m_box);

    m_footer = makeCaption(QString(), this);
    m_footer->setContentsMargins(boxPadding, 0, boxPadding, 0);
    // Hidden while empty, so that the column leaves no gap for it; setFooter() shows it once there
    // is text.
    m_footer->hide();
    outer->addWidget(m_footer);
}

QWidget *SettingsGroup::addRow(QWidget *label, QWidget *control)
{
    auto *row = new QWidget(m_box);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, rowPadding, 0, rowPadding);
    layout->setSpacing(8);
    label->setParent(row);
    control->setParent(row);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addWidget(control);
    if (auto *text = qobject_cast<QLabel *>(label)) {
        text->setBuddy(control);
    }
    m_rows->addWidget(row);
    // paintEvent() walks this list in the order the rows were added, which is also their order
    // from top to bottom in m_rows.
    m_rowWidgets.append(row);
    return row;
}

QWidget *SettingsGroup::addRow(QWidget *wide)
{
    auto *row = new QWidget(m_box);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, rowPadding, 0, rowPadding);
    wide->setParent(row);
    layout->addWidget(wide);
    m_rows->addWidget(row);
    m_rowWidgets.append(row);
    return row;
}

void SettingsGroup::setFooter(const QString &text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

QLabel *SettingsGroup::makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Captions carry outcomes naming the user's files: shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(label, Theme::secondary(label->palette()));
    return label;
}

void SettingsGroup::setTextColor(QLabel *label, const QColor &color)
{
    // Starts from the label's own palette so that only the text role changes and the others keep
    // their values.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void SettingsGroup::makeDestructive(QPushButton *button)
{
    QPalette palette = button->palette();
    // The system red, lighter on dark palettes so it reads there too.
    palette.setColor(QPalette::ButtonText,
                     Theme::isDark(palette) ? QColor(255, 105, 97) : QColor(215, 0, 21));
    button->setPalette(palette);
}

QString SettingsGroup::buttonText(const QString &text)
{
    return PlainText::forMenu(text);
}

void SettingsGroup::fixHeightToContent(QWidget *page)
{
    QLayout *layout = page->layout();
    if (!layout) {
        return;
    }
    // Pending layout changes must be settled first, or the hints below could describe the content
    // before its last change.
    layout->activate();
    // Word-wrapped labels make the height depend on the width, so the page needs its final width
    // before this call.
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(page->width())
                                                   : layout->sizeHint().height();
    page->setFixedHeight(std::max(height, layout->minimumSize().height()));
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel border on pixel centres: a box at x = 10 gets its
    // left edge at 10.5, so the line covers one column sharply.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius, cornerRadius);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.12);
    painter.fillPath(path, palette().color(QPalette::Base));
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    // Hairlines between rows, inset like the rows' content.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Row 0 has no line above it. A hidden row is skipped, since the layout no longer positions it
    // and its old place would put a line where no row begins.
    for (qsizetype i = 1; i < m_rowWidgets.size(); ++i) {
        const QWidget *row = m_rowWidgets.at(i);
        if (!row->isVisible()) {
            continue;
        }
        const int y = m_box->y() + row->y();
        painter.drawLine(m_box->x() + boxPadding, y, m_box->geometry().right() - boxPadding, y);
    }
}

void SettingsGroup::changeEvent(QEvent *event)
{
    // The footer's dimmed colour is derived from the palette, which changes with the theme.
    if (event->type() == QEvent::PaletteChange && m_footer) {
        setTextColor(m_footer, Theme::secondary(palette()));
    }
    QWidget::changeEvent(event);
}
