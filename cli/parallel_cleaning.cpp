#include "cli/parallel_cleaning.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "batch/backup_names.h"
#include "batch/memory_budget.h"
#include "cli/chain_schedule.h"
#include "cli/dry_run_file_system.h"
#include "cli/interruption.h"
#include "cli/report/fragment_preview.h"
#include "engine/text/memory_edit_buffer.h"

namespace carvemontrix {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
// Enough chains ahead for every worker to find a folder of its own in a tree of small folders.
constexpr std::size_t kLookAheadPerWorker = 64;

// The folder of the last item a worker cleaned, kept open: the items of a chain, and mostly the
// chains handed out one after the other, lie in one folder.
class FolderCache {
 public:
  IoStatus Open(const FolderTrail& trail, std::shared_ptr<Folder>& folder) {
    if (&trail != trail_ || !folder_) {
      trail_ = &trail;
      folder_.reset();
      if (IoStatus opened = trail.Open(folder_); !opened) return opened;
    }
    folder = folder_;
    return IoStatus::Ok();
  }

 private:
  const FolderTrail* trail_ = nullptr;
  std::shared_ptr<Folder> folder_;
};

// Saves what one item's file was in the job's backup folder, with its manifest line.
class ItemBackup final : public RewriteBackup {
 public:
  ItemBackup(const CleaningJob& job, const WorkItem& item) : job_(job), item_(item) {}

  IoStatus BackUp(const OpenedFile& file, std::string_view before,
                  std::string_view after) override {
    ManifestEntry entry;
    entry.action = "clean";
    entry.path = item_.path;
    entry.root = item_.root->absolute;
    entry.relative = item_.Relative();
    RecordRewrite(entry, file.status(), before, after);
    return job_.backupDir->Save(entry, job_.stamp, before);
  }

 private:
  const CleaningJob& job_;
  const WorkItem& item_;
};

class Cleaning {
 public:
  Cleaning(FileSystem& files, const WorkList& work, const CleaningJob& job)
      : files_(files),
        work_(work),
        job_(job),
        schedule_(work, kLookAheadPerWorker * job.workers),
        memory_(job.settings.maxSize),
        results_(work.items.size()) {
    if (job.options.keepOldFile) backups_.ClaimInOrder(BackupClaimOrder(work));
  }

  std::size_t Run(const CleaningCallbacks& callbacks) {
    // No more workers than chains: the others would find nothing to do.
    const auto count = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>(job_.workers, work_.chains.size())));
    running_ = count;
    std::vector<std::thread> workers;
    if (count == 1) {
      // A single worker works on this thread and reports as it goes: no handoff per file. What
      // it could not report in order yet is reported below.
      Work(&callbacks);
    } else {
      for (unsigned i = 0; i < count; ++i) workers.emplace_back([this] { Work(nullptr); });
    }
    std::unique_lock lock(mutex_);
    while (next_ < results_.size()) {
      if (ReportReady(lock, callbacks)) continue;
      if (running_ == 0) {
        ++next_;  // never started: the run was stopped
        continue;
      }
      changed_.wait_for(lock, kPollInterval);
      lock.unlock();
      if (callbacks.poll && callbacks.poll()) stop_ = true;
      lock.lock();
    }
    lock.unlock();
    for (std::thread& worker : workers) worker.join();
    return done_;
  }

 private:
  // Reports, in list order, the results ready from the next one to report on; whether any was.
  bool ReportReady(std::unique_lock<std::mutex>& lock, const CleaningCallbacks& callbacks) {
    bool any = false;
    while (next_ < results_.size() && results_[next_]) {
      const std::unique_ptr<ItemResult> result = std::move(results_[next_]);
      const std::size_t index = next_++;
      ++done_;
      lock.unlock();
      callbacks.done(index, *result);
      if (callbacks.poll && callbacks.poll()) stop_ = true;
      lock.lock();
      any = true;
    }
    return any;
  }

  // Cleans chains until none is left or the run is stopped. `reportHere`: the worker is the
  // only one and reports on its own thread.
  void Work(const CleaningCallbacks* reportHere) {
    DryRunFileSystem dryRun(files_);
    MemoryEditBuffer buffer;
    FragmentPreview preview;
    FragmentCollector collector(job_.knownServices);
    std::array<FragmentObserver*, 2> observers{};
    std::size_t observerCount = 0;
    if (job_.preview) observers[observerCount++] = &preview;
    if (job_.census) observers[observerCount++] = &collector;
    CleanFileSettings settings = job_.settings;
    settings.memory = &memory_;
    settings.listeners.observers = std::span(observers).first(observerCount);
    settings.observerKeepsAsMuch = observerCount != 0;
    std::optional<ListKeeper> keeper;
    if (job_.keepList) settings.listeners.keeper = &keeper.emplace(*job_.keepList);
    InterruptibleProgress progress(job_.interruption, &stop_);
    FolderCache folders;
    while (!stop_) {
      const std::optional<std::size_t> chain = schedule_.Next();
      if (!chain) break;
      dryRun.Forget();  // what one chain wrote concerns no other
      for (const std::size_t index : work_.chains[*chain]) {
        if (stop_) break;
        const WorkItem& item = work_.items[index];
        auto result = std::make_unique<ItemResult>();
        if (item.settled) {
          result->report = *item.settled;
        } else {
          preview.Begin();
          collector.Take();
          result->report = CleanItem(item, folders, dryRun, buffer, progress, settings);
          if (result->report.error == kStoppedWhileCleaning) {
            stop_ = true;  // left as it was, as an item never started is
            break;
          }
          preview.End();
          result->preview = preview.text();
          result->fragments = collector.Take();
        }
        std::unique_lock lock(mutex_);
        results_[index] = std::move(result);
        if (reportHere) {
          ReportReady(lock, *reportHere);
        } else if (index == next_) {
          // Only the next result in list order lets the report go on; it then reports every
          // result ready after it at once. Any other result waits for that wake.
          changed_.notify_one();
        }
      }
      schedule_.Finished(*chain);
    }
    std::lock_guard lock(mutex_);
    --running_;
    changed_.notify_one();
  }

  FileReport CleanItem(const WorkItem& item, FolderCache& folders, DryRunFileSystem& dryRun,
                       EditBuffer& buffer, ProgressIndicator& progress,
                       const CleanFileSettings& settings) {
    std::shared_ptr<Folder> folder;
    if (IoStatus opened = folders.Open(*item.folder, folder); !opened) {
      FileReport report;
      report.result = FileResult::Failed;
      report.error = opened.error();
      report.errorCode = opened.code();
      return report;
    }
    if (job_.dryRun) folder = dryRun.Wrap(std::move(folder));
    ItemBackup backup(job_, item);
    CleanFileSettings itemSettings = settings;
    if (job_.backupDir && !job_.dryRun) itemSettings.rewriteBackup = &backup;
    return CleanFile(*folder, item.name, item.listed, item.path, job_.options, buffer, progress,
                     backups_, itemSettings);
  }

  FileSystem& files_;
  const WorkList& work_;
  const CleaningJob& job_;
  BackupNames backups_;
  ChainSchedule schedule_;
  // The files in memory at once total at most the size limit of one: jobs wait for room.
  MemoryBudget memory_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Each result from its item's end to its report: only those waiting for an earlier one take
  // room. Guarded by mutex_.
  std::vector<std::unique_ptr<ItemResult>> results_;
  std::size_t next_ = 0;  // the next result to report; by mutex_
  std::size_t done_ = 0;  // results reported; guarded by mutex_
  unsigned running_ = 0;  // guarded by mutex_
};

}  // namespace

std::size_t CleanWork(FileSystem& files, const WorkList& work, const CleaningJob& job,
                      const CleaningCallbacks& callbacks) {
  return Cleaning(files, work, job).Run(callbacks);
}

}  // namespace carvemontrix
