// The files of a run, rewritten ahead by helper threads and saved in order.
//
// Reading and rewriting a file touches nothing but memory, so helpers can do
// it for the next files while this thread saves the current one (and this
// thread does it too when the next file to save is not ready); what a run
// leaves behind is decided here alone, one file after the other, exactly as
// a plain loop over ModifyFile() decides it. Two things keep a file rewritten
// ahead from differing from the one the loop would have read:
// - the saving of an earlier file can replace the very file that a later job
//   reads (through a link, or the same name in another letter case). Each
//   reader notes how many outputs were saved when it began and the identity
//   of the file it read; when an output saved since then replaced that file
//   (or is it), this thread reads it again itself. A save can also make a new name that a later source,
//   listed in another letter case, finds from then on (copies get the exact
//   name the plan gives them); so an output saved since then whose name is
//   the source's, ignoring letter case, sends it to be read again as well.
// - on Windows an open file keeps others out: a helper reading a file could
//   make a save fail, and a save could make a helper's read fail. A helper
//   that cannot read its file leaves it to this thread, and a source or an
//   output that this thread cannot open while helpers run is opened once
//   more after they have stopped, so that a failure reported is one the
//   plain loop would have met too.
// A file too large for the memory set aside for the files ahead is left to
// this thread, which writes it out as it rewrites it.
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "text_files/line_list.h"
#include "platform/machine.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/line_sink.h"
#include "rewrite/modify_file.h"
#include "rewrite/rename_flags.h"

namespace vandrel {

namespace {

constexpr unsigned kMostHelpers = 4;
// Files rewritten ahead and not yet saved: at most so many, holding at most
// so many bytes in all (their sources and copied lines); a larger file is
// not taken ahead at all.
constexpr std::size_t kMostFilesAhead = 16;
constexpr std::size_t kRoomAhead = std::size_t{8} << 20;
constexpr std::size_t kLargestAhead = std::size_t{2} << 20;

// A file rewritten ahead, as its reader left it.
struct Ahead {
  enum class State { kOpen, kTaken, kDone, kLeftToSaver };
  State state = State::kOpen;
  std::size_t saved_before = 0;  // the outputs saved when its reader began
  FileIdentity file;
  std::optional<FileBytes> source;
  std::optional<RecordedLines> lines;
  std::size_t room = 0;  // what it holds
  FlagTally tally;  // when the run counts them
};

// The file a saved output went to, the file it replaced, and its name.
struct Saved {
  Placed placed;
  std::string folded_name;
};

// The rewriting of one file into `out`, and with `names` its flagged
// replacements into `*tally` (rename_flags.h).
void RewriteCounting(FileRewriter& rewriter, const RenameNames* names, const std::string& listed_name,
                     std::string_view bytes, LineSink& out, FlagTally* tally) {
  *tally = FlagTally();
  if (names == nullptr) {
    rewriter.Rewrite(listed_name, bytes, out);
    return;
  }
  FlagCounter counter(*names, bytes, tally);
  rewriter.Rewrite(listed_name, bytes, out, &counter);
  counter.Finish();
}

class FilesAhead {
 public:
  FilesAhead(const RewriteRules& rules, const std::vector<FileJob>& jobs, const RenameNames* names)
      : rules_(rules), jobs_(jobs), names_(names), ahead_(std::min(jobs.size(), kMostFilesAhead)) {
    const unsigned processors = UsableProcessors();
    const unsigned spare = processors > 1 ? processors - 1 : 0;
    const std::size_t helpers = std::min<std::size_t>({kMostHelpers, spare, jobs.size() > 1 ? jobs.size() - 1 : 0});
    // While helpers run, this thread and each helper keep to a processor of
    // their own (see ProcessorsFromThisOne) when together they take every
    // processor the process may use; one without runs where the system puts
    // it. This thread is free again once they have stopped, and so are the
    // programs it starts later. With processors to spare they are not bound:
    // measured in turns, with other load on the machine, binding won on two
    // processors and lost on many, where a thread kept to a processor that
    // other work keeps busy cannot move to an idle one.
    const bool bound = helpers > 0 && helpers + 1 >= processors;
    const std::vector<unsigned> places = bound ? ProcessorsFromThisOne(helpers + 1) : std::vector<unsigned>();
    if (helpers > 0 && places.size() > 1) kept_here_.emplace(places[0]);
    for (std::size_t i = 0; i < helpers; ++i) {
      const std::optional<unsigned> place = i + 1 < places.size() ? std::optional<unsigned>(places[i + 1]) : std::nullopt;
      try {
        helpers_.emplace_back([this, place] { Help(place); });
      } catch (const std::system_error&) {
        break;  // fewer helpers, or none: the files are then done here
      }
    }
  }

  ~FilesAhead() { Stop(); }
  FilesAhead(const FilesAhead&) = delete;
  FilesAhead& operator=(const FilesAhead&) = delete;

  bool helping() const { return !helpers_.empty(); }

  // Waits until the helpers have finished the files they hold, and ends
  // them; the files left are done by this thread.
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    to_help_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
    helpers_.clear();
    kept_here_.reset();
  }

  // File `i`, the next to be saved, when it has been rewritten ahead and it
  // still reads as it did then; otherwise none, and file `i` is this
  // thread's. While file `i` is not ready, this thread rewrites files ahead
  // itself with `rewriter`, rather than wait.
  Ahead* Take(std::size_t i, FileRewriter& rewriter) {
    std::unique_lock lock(mutex_);
    if (next_ <= i) {
      next_ = i + 1;
      return nullptr;
    }
    for (;;) {
      const Ahead::State state = Slot(i).state;
      if (state == Ahead::State::kDone || state == Ahead::State::kLeftToSaver) break;
      if (!stopping_ && MayTakeMore()) {
        DoNext(lock, rewriter);
        continue;
      }
      done_.wait(lock);
    }
    Ahead& ahead = Slot(i);
    if (ahead.state != Ahead::State::kDone) return nullptr;
    const std::string source = FoldedPath(jobs_[i].source);
    for (std::size_t k = ahead.saved_before; k < i; ++k) {
      const Placed& placed = saved_[k].placed;
      if (!placed.written_known || placed.written == ahead.file ||
          (placed.replaced_known && placed.replaced == ahead.file) || saved_[k].folded_name == source)
        return nullptr;
    }
    return &ahead;
  }

  // File `i` is saved under `output` (`saved.placed` tells the files):
  // what it holds goes, and the helpers may go on.
  void NoteSaved(std::size_t i, const std::string& output, Saved saved) {
    saved.folded_name = FoldedPath(output);
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      saved_.push_back(saved);
      room_ -= Slot(i).room;
      Slot(i) = Ahead();  // open for the file kMostFilesAhead on
      // Helpers that wait are woken once the files ahead are down to half of
      // what they may be, not for every file saved: a wake-up costs this
      // thread, whose saving is what a run waits for, and then brings a few
      // files rather than one.
      wake = idle_helpers_ > 0 && MayTakeMore() && next_ - saved_.size() <= kMostFilesAhead / 2 &&
             room_ <= kRoomAhead / 2;
    }
    if (wake) to_help_.notify_all();
  }

 private:
  // The place of file `i` while it is ahead: at most kMostFilesAhead files
  // from the next one to be saved on are.
  Ahead& Slot(std::size_t i) { return ahead_[i % ahead_.size()]; }

  // Whether another file may be taken ahead now.
  bool MayTakeMore() const {
    return next_ < jobs_.size() && next_ < saved_.size() + kMostFilesAhead && room_ < kRoomAhead;
  }

  void Help(std::optional<unsigned> place) {
    std::optional<ThreadKeptOnProcessor> kept;
    if (place) kept.emplace(*place);
    std::optional<FileRewriter> rewriter;
    try {
      rewriter.emplace(rules_);
    } catch (const std::bad_alloc&) {
      return;  // no help from this one
    }
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_helpers_;
      to_help_.wait(lock, [&] { return stopping_ || next_ >= jobs_.size() || MayTakeMore(); });
      --idle_helpers_;
      if (stopping_ || next_ >= jobs_.size()) return;
      DoNext(lock, *rewriter);
    }
  }

  // Takes the next file and rewrites it ahead, with `lock` let go meanwhile.
  void DoNext(std::unique_lock<std::mutex>& lock, FileRewriter& rewriter) {
    const std::size_t i = next_++;
    Slot(i).state = Ahead::State::kTaken;
    Ahead work;
    work.saved_before = saved_.size();
    lock.unlock();
    work.state = Ahead::State::kLeftToSaver;
    // A file that cannot be read here, or whose copies would take more
    // room than it is given, is left to the saving thread, which meets what
    // went wrong again, or not, when it does the file itself.
    try {
      const FileJob& job = jobs_[i];
      work.source = FileBytes::ReadIfAtMost(job.source, kLargestAhead, &work.file);
      if (work.source) {
        work.lines.emplace(2 * work.source->view().size() + (std::size_t{64} << 10));
        RewriteCounting(rewriter, names_, job.source, work.source->view(), *work.lines, &work.tally);
        work.room = work.source->view().size() + work.lines->copied_room();
        if (work.lines->complete()) work.state = Ahead::State::kDone;
      }
    } catch (const std::bad_alloc&) {
      work.state = Ahead::State::kLeftToSaver;
    }
    if (work.state != Ahead::State::kDone) {
      work.source.reset();
      work.lines.reset();
    }
    lock.lock();
    room_ += work.room;
    Slot(i) = std::move(work);
    done_.notify_all();
  }

  const RewriteRules& rules_;
  const std::vector<FileJob>& jobs_;
  const RenameNames* names_;
  std::optional<ThreadKeptOnProcessor> kept_here_;  // this thread's, while helpers run
  std::vector<std::thread> helpers_;

  std::mutex mutex_;
  std::condition_variable to_help_;
  std::condition_variable done_;
  bool stopping_ = false;
  std::size_t next_ = 0;  // the next file to be taken
  std::vector<Ahead> ahead_;  // the files ahead, by Slot()
  std::vector<Saved> saved_;  // one for each file saved, in order
  std::size_t room_ = 0;      // what the files ahead hold
  std::size_t idle_helpers_ = 0;  // helpers waiting for files to take
};

// The source of a file this thread rewrites itself. While helpers run, one
// of them may hold it (on Windows an open file keeps others out): a read
// that does not succeed then is done again after they have stopped.
FileBytes ReadSource(const std::string& path, FilesAhead& ahead) {
  if (ahead.helping()) {
    std::optional<FileBytes> bytes = FileBytes::ReadIfOpens(path);
    if (bytes) return std::move(*bytes);
    ahead.Stop();
  }
  return FileBytes::Read(path);
}

// The output of a file, created in `*writer`, likewise.
void CreateOutput(OutputFolder& folder, const std::string& path, FilesAhead& ahead, std::optional<LineWriter>* writer) {
  OsFileError error = OsFileError::kNone;
  writer->emplace(folder, path, &error);
  if (!(*writer)->is_open() && ahead.helping()) {
    ahead.Stop();
    writer->emplace(folder, path, &error);
  }
  if (!(*writer)->is_open()) LineWriter::FailToCreate(path);
}

}  // namespace

std::vector<FileIdentity> ModifyFiles(const RewriteRules& rules, const std::vector<FileJob>& jobs, OutputFolder& folder,
                                      const std::function<void()>& before_each, RenameWatch* watch) {
  std::vector<FileIdentity> written;
  if (watch != nullptr) watch->tallies.assign(jobs.size(), FlagTally());
  const RenameNames* names = watch != nullptr ? &watch->names : nullptr;
  FlagTally unwatched;
  FilesAhead ahead(rules, jobs, names);
  FileRewriter rewriter(rules);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    before_each();
    const FileJob& job = jobs[i];
    // The steps of ModifyFile(), or the save of what a helper did.
    const Ahead* done = ahead.Take(i, rewriter);
    std::optional<FileBytes> source;
    if (done == nullptr) source.emplace(ReadSource(job.source, ahead));
    std::optional<LineWriter> writer;
    CreateOutput(folder, job.output, ahead, &writer);
    FlagTally& tally = watch != nullptr ? watch->tallies[i] : unwatched;
    if (done != nullptr) {
      done->lines->WriteTo(*writer);
      tally = done->tally;
    } else {
      RewriteCounting(rewriter, names, job.source, source->view(), *writer, &tally);
    }
    // The file written, from the open file itself: no look-up of its name,
    // unless the system does not tell it for the open file.
    Saved saved;
    writer->Close(&saved.placed);
    if (!saved.placed.written_known) saved.placed.written_known = folder.Identify(job.output, &saved.placed.written);
    if (saved.placed.written_known) written.push_back(saved.placed.written);
    ahead.NoteSaved(i, job.output, std::move(saved));
  }
  return written;
}

}  // namespace vandrel
