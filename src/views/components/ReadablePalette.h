#pragma once

#include <QObject>

class QPalette;

/// Keeps the application palette's placeholder text readable on text fields (Theme::placeholder),
/// now and after every change of the desktop's palette. The other roles stay the desktop's.
class ReadablePalette : public QObject
{
    Q_OBJECT

public:
    /// Corrects the application palette at once and watches for changes; one per application.
    explicit ReadablePalette(QObject *parent = nullptr);

    /// `palette` with its placeholder text made readable in every colour group.
    static QPalette corrected(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
};
