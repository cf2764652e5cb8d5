#pragma once

#include <QString>

/// Reads one key of GNOME's settings through the `gsettings` tool, the way every GNOME program
/// sees them (dconf, or the keyfile backend where there is no dconf).
class GSettings
{
public:
    /// The key's value as gsettings prints it, trimmed ("true", "'prefer-dark'"); empty when
    /// gsettings is missing, fails, or does not answer within a second.
    static QString get(const QString &schema, const QString &key);
};
