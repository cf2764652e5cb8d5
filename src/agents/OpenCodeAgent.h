#pragma once

#include "agents/OwnFileAgent.h"

/// OpenCode: a plugin of our own, plugin/brisklet.js in its configuration folder
/// ($OPENCODE_CONFIG_DIR, by default opencode in $XDG_CONFIG_HOME or ~/.config), that starts
/// the companion script on "chat.message" and on the "session.idle" event.
class OpenCodeAgent : public OwnFileAgent
{
public:
    explicit OpenCodeAgent(const AgentPlaces &places);

    QString name() const override;
    QString configPath() const override;

protected:
    QByteArray content(const HookCommand &command) const override;
};
