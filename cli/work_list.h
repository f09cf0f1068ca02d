// WorkList: the files one run of carvemontrix-cli cleans, in the order it reports them.
//
// A named path that is a folder gives the pages and archives the shared folder scan finds in it
// (with its subfolders on request); any other named path is taken as it stands, whatever its
// name, and the per-file step says what it is. Every named folder, and the folder of every
// named file, is opened once here; each item is reached from it again by the same names.
// Items that name one file (twice on the command line, through two spellings, a symbolic link
// or a hard link) form one chain: a chain is cleaned by one worker, item after item, so a later
// item meets what the earlier one left, as two rows of one path do in the desktop run.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "batch/clean_file.h"
#include "batch/folder_scan.h"
#include "engine/fs/file_system.h"

namespace carvemontrix {

// A folder the user named, or the folder of a file they named: its absolute path, and the path
// as the user wrote it. Every item found under it shares it.
struct WorkRoot {
  std::string absolute;
  std::string named;
};

struct WorkItem {
  std::string path;
  std::shared_ptr<const FolderTrail> folder;  // where the item's name is; none when settled
  std::string name;
  ListedAs listed = ListedAs::Unknown;  // what a scan's listing said of the name
  std::uint64_t size =
      0;  // as found, for the progress in bytes; may be 0 without ItemSizes::Wanted
  // The path of the file the name leads to (itself, or where its link ends), whose ".old" name
  // the step will claim; empty when the name leads to no file.
  std::string target;
  // Set for what could not be reached (a folder that could not be listed, a named path whose
  // folder could not be opened): reported as it stands, nothing is cleaned. Rare, so kept apart.
  std::unique_ptr<const FileReport> settled;
  std::shared_ptr<const WorkRoot> root;  // where the item was found; none when settled
  std::size_t named = 0;                 // the index of the PATH it was named by or found under

  // The item's path below its root: where --backup-dir keeps it.
  std::string Relative() const;
};

struct WorkList {
  std::vector<WorkItem> items;
  std::vector<std::vector<std::size_t>> chains;  // item indexes, each chain in item order
  std::vector<std::string> emptyFolders;         // named folders in which nothing was found
  // The folders where a killed run may have left a temporary file, each once: those of the
  // files named, and those scanned whose listing showed one.
  std::vector<std::shared_ptr<const FolderTrail>> foldersToTidy;
};

// Whether each item's size is wanted (a progress in bytes shows it): each file is looked at
// for it then, where otherwise a listing may tell enough.
enum class ItemSizes { Wanted, NotWanted };

WorkList CollectWork(FileSystem& files, const std::vector<std::string>& paths,
                     const ScanOptions& scan, ItemSizes sizes);

// The paths whose ".old" names the per-file step will claim, in item order.
std::vector<std::string> BackupClaimOrder(const WorkList& work);

// Removes the temporary files a killed run left in `folder`, each said on `errors`.
void RemoveAbandonedTempsIn(Folder& folder, std::ostream& errors);

}  // namespace carvemontrix
