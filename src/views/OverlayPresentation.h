#pragma once

#include <QObject>

/// The one flag through which the overlay controller tells the card which pose to be in: true
/// while the card should be in place and opaque, false while it should be in its hidden pose. The
/// card animates between the two whenever the flag changes.
class OverlayPresentation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)

public:
    explicit OverlayPresentation(QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    /// Announces only changes: setting the value it already has does nothing.
    void setShown(bool shown);

signals:
    void shownChanged(bool shown);

private:
    bool m_shown = false;
};
