#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

class ApplicationMode;
class QWidget;

/// A window of ours that is built by show() and destroyed, content and all, once it has closed;
/// the next show() builds it again where it was. While it is open, show() brings it to the front.
/// The application is in its regular mode from show() until the window closes.
class KeptWindowController : public QObject
{
    Q_OBJECT

public:
    ~KeptWindowController() override;

    void show();

    /// Empty until show(), and again once the window has closed and the event loop has run.
    QWidget *window() const { return m_window.get(); }
    QWidget *content() const { return m_content; }

protected:
    /// `mode` must outlive the controller.
    explicit KeptWindowController(ApplicationMode &mode, QObject *parent = nullptr);

    /// Fills the window made by show(); the window goes where it was last time (centred the first
    /// time) afterwards.
    virtual void buildWindow() = 0;
    /// Makes the window: top level with `flags`, titled `title`, not quitting the application
    /// when it closes, and watched by eventFilter().
    QWidget *createWindow(Qt::WindowFlags flags, const QString &title);
    /// Whether the window scrolls its content when it is smaller than the content's least
    /// size (a content that scrolls by itself, like the statistics, needs none).
    enum class Scrolling
    {
        byContent,
        byWindow
    };
    /// Lays `content` over the whole window; without content, a label saying `placeholder`.
    void setContent(QWidget *content, const QString &placeholder,
                    Scrolling scrolling = Scrolling::byContent);

    /// Returns to the accessory mode when the window closes; a subclass that refuses a close
    /// filters the event out before calling this.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    /// Shrinks a window larger than the room its screen has.
    void fitIntoScreen();
    /// Destroys the closed window and gives its memory back.
    void release();

    ApplicationMode &m_mode;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_content = nullptr;
    /// Where the window was when it closed last.
    QByteArray m_geometry;
};
