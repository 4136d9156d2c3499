// The temporary files and folders a test makes, all in a folder of the run's
// own.
#pragma once

#include <string>

// This process's own folder in /tmp, made on first use, that holds every
// temporary file and folder it makes; removed as the process exits. With it
// starts the process's reaper (reaper.h), which removes it should the
// process die without doing so. A folder left by a run whose reaper died
// too is removed by the next run that makes its own.
const std::string& runFolder();
// A fresh empty file in the run folder, named after `stem`; the caller
// removes it.
std::string temporaryPath(const std::string& stem);
// A fresh empty folder in the run folder, named after `stem`; the caller
// removes it.
std::string temporaryFolder(const std::string& stem);
// Removes every file and folder made with temporaryPath and temporaryFolder
// that is still there.
void removeEverythingMade();
