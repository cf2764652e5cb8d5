#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

/// What the popover tells the user about things that went wrong, as rows: a pure function from
/// the conditions to the rows, so every text and button is decided without a window.
class MessageRows
{
    Q_DECLARE_TR_FUNCTIONS(MessageRows)

public:
    /// The port the server was to listen on was held by another program at launch, so it
    /// listens on another one.
    struct PortMove
    {
        quint16 from = 0;
        quint16 to = 0;

        bool operator==(const PortMove &other) const = default;
    };

    /// What is wrong right now.
    struct Conditions
    {
        /// Where the store kept an unreadable state file found at launch; none once the user
        /// dismissed the message.
        std::optional<QString> keptStateFile;
        /// Why the last save failed; empty while saves succeed.
        QString saveError;
        /// Why the event server could not start listening; empty while it listens (or before
        /// it was started, or after it was stopped: nothing for the user then).
        QString serverError;
        /// Where the server moved at launch; none when it did not, or once the user dismissed
        /// the message.
        std::optional<PortMove> portMove;
    };

    enum class Kind
    {
        stateFileKeptAside,
        stateFileNotSaved,
        serverNotListening,
        serverPortMoved,
    };

    /// What a row's button does.
    enum class Action
    {
        none,
        /// Opens the folder holding `path` in the file manager.
        showFolder,
        /// Opens the settings window on the Hooks tab.
        openHooksSettings,
    };

    struct Row
    {
        Kind kind;
        QString text;
        /// The same message in a few words, for a line of the tray menu.
        QString shortText;
        Action action = Action::none;
        QString actionText;
        /// The file the action is about (showFolder).
        QString path;
        /// Whether the user can close the row; the others go away when their condition ends.
        bool dismissible = false;

        bool operator==(const Row &other) const = default;
    };

    /// The rows for the conditions, most pressing first: what is being lost now (saves), then
    /// what does not arrive (agent events), then what was kept.
    static QList<Row> rowsFor(const Conditions &conditions);
};
