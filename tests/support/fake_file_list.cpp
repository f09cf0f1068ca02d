/*
 * Keeps the rows in a vector and writes changes to a CallLog, so a test can check both the rows
 * that result and the order of the calls. Row numbers are positions in the vector: an insert or a
 * delete shifts the rows behind it, and a number held across either may then name another row.
 * Setting a reason leaves no line in the log.
 */
#include "tests/support/fake_file_list.h"

#include <algorithm>

namespace carvemontrix::test {

FakeFileList::FakeFileList(FileSystem& files, MainWindowOperations& window, Shell& shell,
                           CallLog& log)
    : FileList(files, window, shell), log_(log) {}

int FakeFileList::RowCount() { return static_cast<int>(rows.size()); }

// A row out of range gives an empty path here, while the state, size, processed and reason methods
// go through at() and throw.
std::string FakeFileList::PathOf(int row) { return Has(row) ? rows[row].path : std::string(); }

RowState FakeFileList::StateOf(int row) { return rows.at(row).state; }

void FakeFileList::SetState(int row, RowState state) {
  rows.at(row).state = state;
  LogChange("state", row, std::to_string(static_cast<int>(state)));
}

void FakeFileList::SetSizeAfter(int row, const std::string& text) {
  rows.at(row).sizeAfter = text;
  LogChange("after", row, text);
}

bool FakeFileList::IsProcessed(int row) { return rows.at(row).processed; }

void FakeFileList::SetProcessed(int row, bool processed) {
  rows.at(row).processed = processed;
  LogChange("processed", row, processed ? "1" : "0");
}

std::string FakeFileList::ReasonOf(int row) { return rows.at(row).reason; }

void FakeFileList::SetReason(int row, const std::string& reason) { rows.at(row).reason = reason; }

void FakeFileList::RemoveAllRows() {
  rows.clear();
  log_.Add("remove all rows");
}

void FakeFileList::HoldRedraw() {
  redrawHeld = true;
  log_.Add("hold redraw");
}

void FakeFileList::ReleaseRedraw() {
  redrawHeld = false;
  log_.Add("redraw");
}

std::vector<std::string> FakeFileList::Paths() const {
  std::vector<std::string> paths;
  for (const Row& row : rows) paths.push_back(row.path);
  return paths;
}

std::vector<RowState> FakeFileList::States() const {
  std::vector<RowState> states;
  for (const Row& row : rows) states.push_back(row.state);
  return states;
}

int FakeFileList::InsertRow(const std::string& path, const std::string& sizeBefore) {
  // Finds the first path that sorts after the new one, so an equal path lands behind those already
  // there: "b" added to a, b, c gets position 2. The search relies on the rows being sorted
  // already, also when a test fills them itself.
  const auto place =
      std::upper_bound(rows.begin(), rows.end(), path,
                       [](const std::string& p, const Row& r) { return p < r.path; });
  // Worked out before the insert, which invalidates the iterator.
  const int position = static_cast<int>(place - rows.begin());
  Row row;
  row.path = path;
  row.sizeBefore = sizeBefore;
  rows.insert(place, std::move(row));
  log_.Add("add " + path);
  return position;
}

int FakeFileList::SelectedRowCount() {
  return static_cast<int>(
      std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.selected; }));
}

int FakeFileList::FirstSelectedRow() {
  for (int row = 0; row < RowCount(); ++row) {
    if (rows[row].selected) return row;
  }
  return -1;
}

void FakeFileList::DeleteRow(int row) {
  // Logged first because the erase takes the path away; at() also stops a row out of range before
  // the unchecked iterator arithmetic below.
  log_.Add("delete " + rows.at(row).path);
  rows.erase(rows.begin() + row);
}

// Setting row 2 to a state of value 1 while redrawing is held gives "state 2 1 (held)".
void FakeFileList::LogChange(const std::string& what, int row, const std::string& value) {
  log_.Add(what + " " + std::to_string(row) + " " + value + (redrawHeld ? " (held)" : ""));
}

}  // namespace carvemontrix::test
