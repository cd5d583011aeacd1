#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace fixture {

// Where a test keeps the pictures it takes: the folder TULVO_TEST_PICTURES names, for a look
// after the run, or else the test's own temporary folder, which goes with it.
inline QString pictureDir(const QTemporaryDir &scratch)
{
    const QString kept = qEnvironmentVariable("TULVO_TEST_PICTURES");
    return kept.isEmpty() ? scratch.path() : kept;
}

} // namespace fixture
