#include "views/components/PlainText.h"

#include <QTextDocument>

namespace PlainText {

QString forMenu(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString forToolTip(const QString &text)
{
    // A tooltip is rich text as soon as it looks like it; then only escaped text reads as
    // written, and "pre" keeps its spaces and line breaks as they are.
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace PlainText
