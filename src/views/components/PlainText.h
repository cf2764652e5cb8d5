#pragma once

#include <QString>

/// Texts the user wrote (activity names, units, file names), prepared for the places Qt would
/// otherwise read them as something else.
namespace PlainText {

/// For a menu item or a button: an "&" is shown, not taken for a shortcut's mark.
QString forMenu(QString text);

/// For a tooltip: shown as written even when it looks like markup ("<b>", "&amp;").
QString forToolTip(const QString &text);

} // namespace PlainText
