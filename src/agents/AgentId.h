#pragma once

/// The coding agents Brisklet connects to, in the order they are listed everywhere.
enum class AgentId
{
    claudeCode,
    codex,
    geminiCli,
    copilotCli,
    openCode,
    qwenCode
};
