/*
 * Keeps a yes-or-no fact as the presence of a file beside the state file, backed by a flag in
 * memory for runs in which that file cannot be written.
 */
#include "model/OnboardingMarker.h"

#include "model/AtomicWriter.h"
#include "model/Store.h"

#include <QDir>
#include <QFileInfo>

OnboardingMarker::OnboardingMarker(const Store &store)
{
    const QString statePath = store.stateFilePath();
    if (!statePath.isEmpty()) {
        m_filePath = QFileInfo(statePath).dir().filePath(QStringLiteral("onboarding-finished"));
    }
}

bool OnboardingMarker::isFinished() const
{
    return m_finishedThisRun || (!m_filePath.isEmpty() && QFileInfo::exists(m_filePath));
}

bool OnboardingMarker::markFinished()
{
    // Set before the write is tried, so isFinished() stays true for the rest of the run even when
    // the disk refuses.
    m_finishedThisRun = true;
    if (m_filePath.isEmpty()) {
        return false;
    }
    // The file's presence is the fact; its line only says what it is to whoever finds it.
    return AtomicWriter::write(m_filePath,
                               QByteArrayLiteral("Brisklet: the first-run onboarding was "
                                                 "finished.\n"),
                               AtomicWriter::ownerOnly)
        .isEmpty();
}
