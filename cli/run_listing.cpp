#include "cli/run_listing.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "batch/path_rules.h"
#include "cli/backup/manifest.h"
#include "cli/json/json_reader.h"
#include "cli/json/json_text.h"
#include "cli/lost_report.h"
#include "cli/report/cli_program.h"
#include "cli/report/shown_name.h"
#include "cli/run_inputs.h"

namespace carvemontrix {
namespace {

struct RunFacts {
  std::string id;
  std::string action;
  std::string started;
  std::string options;  // a JSON object, as the manifest holds it
  // In order: the jobs of a run append their lines in the order they finish.
  std::set<std::string> roots;
  std::set<std::string> files;     // root and relative path of each file rewritten
  std::set<std::string> restored;  // those a later restore put back
};

// The runs of `manifest` in the order of their first lines.
std::vector<RunFacts> RunsOf(const ManifestContents& manifest) {
  using PutBack = std::pair<std::string, std::string>;  // the file, the bytes' hash
  // The last line of a restore that put each text back into each file: a file a run rewrote
  // was restored since when a later restore line put back what the run found in it.
  std::map<PutBack, std::size_t> lastRestore;
  const std::vector<ManifestEntry>& entries = manifest.entries;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& e = entries[i];
    if (e.action == "restore") lastRestore[{JoinPath(e.root, e.relative), e.sha256After}] = i;
  }
  std::vector<RunFacts> runs;
  std::map<std::string, std::size_t> runOf;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& e = entries[i];
    const auto [found, isNew] = runOf.try_emplace(e.run, runs.size());
    if (isNew) runs.push_back({e.run, e.action, e.runStarted, e.options, {}, {}, {}});
    RunFacts& run = runs[found->second];
    run.roots.insert(e.root);
    const std::string file = JoinPath(e.root, e.relative);
    run.files.insert(file);
    const auto undone = lastRestore.find({file, e.sha256Before});
    if (undone != lastRestore.end() && undone->second > i) run.restored.insert(file);
  }
  return runs;
}

// "iframes, scripts, recursive, restore=bk": the options that are on, and those with a text.
std::string OptionsText(const std::string& options) {
  const std::optional<JsonValue> object = ParseJson(options);
  std::string text;
  if (!object) return text;
  for (const auto& [name, value] : object->members) {
    std::string shown;
    if (value.type == JsonValue::Type::Boolean && value.boolean) {
      shown = ShownName(name);
    } else if (value.type == JsonValue::Type::String || value.type == JsonValue::Type::Number) {
      shown = ShownName(name) + "=" + ShownName(value.text);
    } else {
      continue;
    }
    text += (text.empty() ? "" : ", ") + shown;
  }
  return text.empty() ? "none" : text;
}

std::string Files(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

void WriteText(std::ostream& out, const RunFacts& run) {
  std::string roots;
  for (const std::string& root : run.roots) roots += (roots.empty() ? "" : ", ") + ShownName(root);
  out << "run " << ShownName(run.id) << "  " << ShownName(run.action) << "  started "
      << ShownName(run.started) << "  " << Files(run.files.size()) << " rewritten, "
      << run.restored.size() << " restored since\n"
      << "  roots: " << roots << "\n"
      << "  options: " << OptionsText(run.options) << "\n";
}

std::string JsonLine(const RunFacts& run) {
  std::string line = "{\"run\": ";
  AppendJsonString(line, run.id);
  line += ", \"action\": ";
  AppendJsonString(line, run.action);
  line += ", \"started\": ";
  AppendJsonString(line, run.started);
  line += ", \"roots\": [";
  for (const std::string& root : run.roots) {
    if (line.back() != '[') line += ", ";
    AppendJsonString(line, root);
  }
  // The manifest's reader wrote the options again as JSON text: nothing but a JSON object.
  line += "], \"options\": " + (run.options.empty() ? std::string("{}") : run.options);
  line += ", \"files_rewritten\": " + std::to_string(run.files.size());
  line += ", \"files_restored_since\": " + std::to_string(run.restored.size());
  return line + "}";
}

}  // namespace

int ListRuns(const CliConfig& config, const CliEnvironment& environment) {
  std::unique_ptr<BackupDir> dir;
  ManifestContents manifest;
  if (!OpenManifest(config.restoreFrom, config, environment, dir, manifest))
    return kExitSomeFilesFailed;
  const std::vector<RunFacts> runs = RunsOf(manifest);
  std::ostream& out = environment.out;
  for (const RunFacts& run : runs) {
    if (config.json) {
      out << JsonLine(run) << "\n";
    } else {
      WriteText(out, run);
    }
  }
  if (runs.empty() && !config.json) out << "no run in " << ShownName(config.restoreFrom) << "\n";
  out.flush();
  ReportLoss loss(environment);
  loss.Note();
  return loss.End(false, kExitAllHandled);
}

}  // namespace carvemontrix
