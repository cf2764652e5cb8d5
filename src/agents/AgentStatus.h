#pragma once

#include "agents/AgentId.h"

#include <QList>
#include <QString>

/// What one agent's configuration holds of the application's entries, read without changing
/// anything.
struct AgentStatus
{
    enum class Connection
    {
        notDetected,
        disconnected, ///< no application entry for at least one of the two events
        outdated,     ///< entries for both events, but some are not what an install writes now
        connected     ///< both events carry exactly the entry an install would write now
    };

    /// Whether the agent will run the application's entries, for agents that ask the user to
    /// trust each hook (Codex runs a hook only after the user trusted exactly that handler, at
    /// that place in hooks.json, in Codex itself).
    enum class Trust
    {
        notApplicable,         ///< the agent asks nothing, it is not here, or no entry of ours
        unknown,               ///< the agent's record of trust cannot be read or parsed
        trusted,               ///< trusted for the command the entry holds now
        untrusted,             ///< never trusted (the agent skips it without a word)
        trustedForOlderCommand ///< trusted once, but the command changed since
    };

    /// One application entry and its trust (Codex).
    struct EntryTrust
    {
        QString event; ///< the agent's event key, "UserPromptSubmit" or "Stop"
        /// The agent's name for the handler (Codex: "<hooks.json path>:<event>:<group>:<handler>").
        QString key;
        Trust trust = Trust::untrusted;
        /// The fingerprint the agent would trust the handler by as it is now.
        QString hash;

        bool operator==(const EntryTrust &other) const = default;
    };

    AgentId agent = AgentId::claudeCode;
    bool detected = false;
    /// The file holds application entries for both events.
    bool installed = false;
    /// Every application entry is the one an install would write now.
    bool current = false;
    /// Why the file could not be inspected (unreadable, not JSON, ...); empty otherwise.
    QString error;
    /// The weakest trust across the application's entries (untrusted, then trusted for an older
    /// command, then trusted); unknown when the record cannot be read; notApplicable when the
    /// agent asks for no trust or there is no entry of ours.
    Trust trust = Trust::notApplicable;
    /// Every application entry in file order, with its own trust.
    QList<EntryTrust> entries;
    /// What the user must know for the agent to run the hooks, where the agent has a rule of
    /// its own about it (Gemini CLI's trusted folders); empty otherwise.
    QString trustNote;

    Connection connection() const;
    bool operator==(const AgentStatus &other) const = default;
};
