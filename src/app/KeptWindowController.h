#pragma once

#include <QObject>
#include <memory>

class ApplicationMode;
class QWidget;

/// A window of ours that is built on the first show(), kept when it is closed and brought to the
/// front again by every later show(). The application is in its regular mode from show() until
/// the window closes.
class KeptWindowController : public QObject
{
    Q_OBJECT

public:
    ~KeptWindowController() override;

    void show();

    /// Empty until the first show().
    QWidget *window() const { return m_window.get(); }
    QWidget *content() const { return m_content; }

protected:
    /// `mode` must outlive the controller.
    explicit KeptWindowController(ApplicationMode &mode, QObject *parent = nullptr);

    /// Fills the window made by the first show(); the window is centred afterwards.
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

    ApplicationMode &m_mode;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_content = nullptr;
};
