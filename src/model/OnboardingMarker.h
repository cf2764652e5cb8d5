#pragma once

#include <QString>

class Store;

/// Whether the user has finished the first-run onboarding: a small file of Brisklet's own,
/// "onboarding-finished", beside the state file (the state file has no field for it). Until it
/// exists the onboarding window opens at every launch. Without a data folder the fact lives in
/// memory, so the onboarding shows once per run.
class OnboardingMarker
{
public:
    /// Looks beside the store's state file; the store need not outlive the marker.
    explicit OnboardingMarker(const Store &store);

    bool isFinished() const;
    /// Records the fact; true when it was written to disk (false also without a data folder,
    /// where it is kept for this run only).
    bool markFinished();

    /// Empty when there is no data folder.
    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
    bool m_finishedThisRun = false;
};
