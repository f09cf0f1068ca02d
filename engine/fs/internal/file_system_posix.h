// The system FileSystem on POSIX systems, with the one choice its tests make themselves.
#pragma once

#include <memory>

#include "engine/fs/file_system.h"

namespace carvemontrix {

// How temporary files are made.
enum class PosixTempFiles {
  NamelessWherePossible,  // without a name (O_TMPFILE) where the file system allows it
  Named,                  // always named, as on a file system without O_TMPFILE (NFS, say)
};

// MakeSystemFileSystem gives NamelessWherePossible.
std::unique_ptr<FileSystem> MakePosixFileSystem(PosixTempFiles temps);

}  // namespace carvemontrix
