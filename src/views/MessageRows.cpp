/*
 * Checks each condition on its own and appends a row for those that hold, so several rows can
 * appear together and none when all is well. The order of the checks is the order of the rows.
 */
#include "views/MessageRows.h"

#include <QDir>

QList<MessageRows::Row> MessageRows::rowsFor(const Conditions &conditions)
{
    QList<Row> rows;
    if (!conditions.saveError.isEmpty()) {
        // The values follow the order of Row's fields; the last one, false, keeps the user from
        // closing the row.
        rows.append({Kind::stateFileNotSaved,
                     tr("Brisklet can't save your progress: %1.").arg(conditions.saveError),
                     tr("Can't save progress: %1").arg(conditions.saveError), Action::none,
                     QString(), QString(), false});
    }
    if (!conditions.serverError.isEmpty()) {
        rows.append({Kind::serverNotListening,
                     tr("Agents can't reach Brisklet: %1. See Settings › Hooks.")
                         .arg(conditions.serverError),
                     tr("Agents can't reach Brisklet: %1").arg(conditions.serverError),
                     Action::openHooksSettings, tr("Open Hooks Settings"), QString(), false});
    }
    // An empty path counts as no kept file.
    if (conditions.keptStateFile && !conditions.keptStateFile->isEmpty()) {
        const QString path = *conditions.keptStateFile;
        // The text shows the path with the platform's separators, while the row carries it
        // unchanged for the button.
        rows.append({Kind::stateFileKeptAside,
                     tr("Your saved progress could not be read, so Brisklet started afresh. "
                        "The old file is kept at %1.")
                         .arg(QDir::toNativeSeparators(path)),
                     tr("Unreadable progress file kept aside"), Action::showFolder,
                     tr("Show in Folder"), path, true});
    }
    if (conditions.portMove) {
        const PortMove move = *conditions.portMove;
        // Has no button, but can be dismissed.
        rows.append(
            {Kind::serverPortMoved,
             tr("Port %1 was in use; Brisklet now listens on %2").arg(move.from).arg(move.to),
             tr("Now listening on port %1").arg(move.to), Action::none, QString(), QString(),
             true});
    }
    return rows;
}
