// Every output of an extraction goes through here: where a path goes (its
// placement), the skip lines for outputs that may not be written, the
// directories along a path, the check that an output is not the archive
// itself, and the open. The driver, the conversion attempt and the image writers ask
// this module; none of them checks a name on its own.
//
// What a skip line names is decided in one place for extraction and the
// companions alike (report/skip_subject.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/run_status.h"
#include "host/host.h"
#include "host/scoped_file.h"
#include "output/directory_walk.h"
#include "output/output_files.h"
#include "output/output_placement.h"
#include "output/output_selection.h"
#include "report/open_or_stop.h"
#include "report/skip_reason.h"

namespace quarvel {

class OutputPolicy;

// Fills `piece` with the bytes of an entry from `position` on.
using ChunkReader = std::function<void(std::uint64_t position, MutableBytes piece)>;

// The outputs of one file entry: its raw file, or the images converters make
// from it. Names handed to it are in the archive's bytes, below the working
// directory.
class EntryOutput final : public OutputFiles, public WriteListener {
 public:
  EntryOutput(OutputPolicy& policy, std::size_t index, const OutputPlacement& placement);

  // The entry's own path, in the archive's bytes and in host form.
  std::string_view archive_path() const { return archive_path_; }
  const std::string& host_path() const { return host_path_; }

  // Creates the directories along the entry's path.
  void make_directories();

  // Writes the entry's own raw file.
  void write_own_file(std::initializer_list<Bytes> pieces);
  // A converter's output: its name is placed again, since what the converter
  // adds can pass a limit or change what Windows makes of the name.
  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override;
  void skip_output(const OutputName& name, std::string_view why) override;
  void skip_output_short_of_memory(const OutputName& name) override;
  void check_room_for(const std::vector<PlannedOutput>& outputs) override;
  std::string display_name(std::string_view name) const override;

  // Writes the entry's own raw file of `size` bytes from bytes that arrive a
  // chunk at a time: `first`, then the rest, read a piece of `buffer` at a
  // time by `read(position, piece)`. When `read` stops the run (the archive
  // could not deliver), nothing of the entry is left behind: the file and
  // the directories made for it go, as if the entry had been read whole and
  // failed before anything was made.
  void write_in_chunks(std::uint64_t size, Bytes first, MutableBytes buffer,
                       const ChunkReader& read);

  // Whether a shortage of memory, open files or disk space while the entry
  // is worked on is left to whoever runs the work (it can be done again
  // later): it goes on as it came, std::bad_alloc or the RunStopped of the
  // host's error, and what the entry made stays, rather than the output
  // being skipped or the entry removed.
  void defer_shortages(bool defer) { defer_shortages_ = defer; }
  bool defers_shortages() const { return defer_shortages_; }

  // Removes the files this entry wrote, keeping the directories made for
  // them: its work is to be done again, and meanwhile the room they took is
  // free (and no empty file stands in their place, should the run end).
  void remove_files();
  // The run stopped under this entry's work: `stop` goes on, and nothing of
  // the entry is left, unless it is a shortage the entry defers (what it
  // made stays, to be done again).
  [[noreturn]] void fail(const RunStopped& stop);
  // Removes what this entry wrote and the directories made for it: an entry
  // that failed, or one after the entry where the run stopped, is left
  // absent, never partial. A directory that still holds what a later entry
  // put in it stays listed, to be removed by abandoning this entry again once
  // that entry is gone.
  void abandon();

  // Counts the bytes written for this entry, and in the run's total.
  void written(std::size_t bytes, const std::string& host_path) override;
  // Its work is to be done again (what it wrote is removed, or replaced when
  // it writes it again): the bytes it wrote so far leave the run's total, so that
  // the total counts them once.
  void uncount_written();

  // Every output of the entry is selected, whatever its path: a pattern named
  // the image they all come from.
  void select_every_output() { every_output_selected_ = true; }

  // The host paths of the files written whole so far, in the order written.
  const std::vector<std::string>& completed() const { return completed_; }

  // The memory its paths take while it waits to be done.
  std::size_t held_bytes() const;

  // The name by which `host_path`, one of this entry's outputs, is created:
  // inside the entry's directory held open, or its whole path.
  DirectoryHandle base_for(const std::string& host_path, std::string& name) const;
  // How many of the directories along `host_path` this entry made.
  std::size_t directories_made_above(const std::string& host_path) const;

 private:
  // What a skip line names for the output at `placement` whose converter
  // added `converter_suffix` to the entry's prefix (nothing for the entry's
  // own file).
  std::string subject(std::string_view converter_suffix, const OutputPlacement& placement) const;
  bool selects(std::string_view host_path) const;
  // The skip line for that output, unless the selection leaves it out.
  void skip_if_selected(std::string_view converter_suffix, const OutputPlacement& placement,
                        std::string_view why);
  // Writes one output at `placement` unless `skip` (or the selection) leaves
  // it out.
  void write_placed(std::string_view converter_suffix, const OutputPlacement& placement,
                    std::optional<SkipReason> skip, std::initializer_list<Bytes> pieces);

  OutputPolicy& policy_;
  std::size_t index_;
  bool every_output_selected_ = false;
  std::string archive_path_;
  std::string host_path_;
  // Why the entry's own raw file may not be written, when a converter's name
  // made from its path may.
  std::optional<SkipReason> raw_skip_;
  // Directories that did not exist before this entry, outermost first, and
  // the plain files it opened for writing.
  std::vector<std::string> made_directories_;
  std::vector<std::string> written_files_;
  std::vector<std::string> completed_;
  bool defer_shortages_ = false;
  // Bytes in the run's total from this entry's work.
  std::uint64_t bytes_written_ = 0;
  std::uint64_t expected_bytes_ = 0;  // what its outputs take in all, once known
  EntryDirectory directory_;
};

class OutputPolicy final : public WriteListener {
 public:
  // `archive_name` is the archive's host path for messages, `archive` the
  // file that no output may replace.
  OutputPolicy(FileSystem& files, std::string archive_name, const FileIdentity& archive);

  // Where entry `index`, whose directory levels and name join to
  // `joined_path`, goes; nothing (after its skip line) when it may not be
  // written there.
  std::optional<OutputPlacement> place_entry(std::size_t index, std::string_view joined_path);

  // Whether the selection takes `host_path`, noting the patterns it matched
  // (the deciding thread only).
  bool note_selected(std::string_view host_path);

  // Starts the outputs of an entry placed by `place_entry`. The first path
  // made relative is reported, once per run.
  EntryOutput begin_entry(std::size_t index, std::string_view joined_path,
                          const OutputPlacement& placement);

  // A skip line naming the entry itself ("ARCHIVE: entry N"), whose name
  // could not be read.
  void skip_entry(std::size_t index, SkipReason reason);
  // A skip line naming `subject`.
  void skip(const std::string& subject, std::string_view why);

  // 0 while every output was written; the failure status once one was skipped.
  int status() const { return status_.load(); }
  // Bytes written to output files so far, for the progress line.
  std::uint64_t bytes_written() const { return bytes_written_.load(); }
  // Told, on the writing thread, of the bytes written so far and the file
  // being written, after each piece.
  // Told of every piece written: the run's bytes so far, the output's
  // path, and its entry's bytes so far of those it takes in all (0 when
  // not known).
  using WriteProgress =
      std::function<void(std::uint64_t, const std::string&, std::uint64_t, std::uint64_t)>;
  void set_write_progress(WriteProgress progress) { write_progress_ = std::move(progress); }
  void written(std::size_t bytes, const std::string& host_path) override {
    written(bytes, host_path, 0, 0);
  }
  void written(std::size_t bytes, const std::string& host_path, std::uint64_t entry_bytes,
               std::uint64_t entry_size);

  // Outputs that `selection` (which outlives the policy) does not select
  // are neither written nor named in a skip line; an entry without a path of
  // its own is then never selected.
  void set_selection(OutputSelection* selection) { selection_ = selection; }
  bool selects(std::string_view host_path) const {
    return selection_ == nullptr || selection_->selects(host_path);
  }
  bool selects_everything() const { return selection_ == nullptr || selection_->everything(); }

  // Whether the skip line naming `subject`, for the output at `host_path`,
  // is shown: always without patterns; with them, only when the line names
  // that path (an entry named by its number, "ARCHIVE: entry N ...", has no
  // path a pattern could select) and `selected(host_path)` says they take it.
  template <typename Selected>
  bool skip_line_shown(std::string_view subject, std::string_view host_path, Selected selected) {
    if (selects_everything()) return true;
    return subject == host_path && selected(host_path);
  }

  // Told of each directory the policy is about to make (not one known to
  // exist), while set: the pipeline waits there for entries in flight whose
  // outputs could take that name.
  void set_directory_guard(DirectoryGuard* guard) { directory_guard_ = guard; }

 private:
  friend class EntryOutput;

  // Opens an output of `entry`, unless it is the archive; a plain file
  // opened is added to `written`, the files its entry removes when it fails.
  std::optional<OpenedOutput> open(const EntryOutput& entry, const std::string& host_path,
                                   std::vector<std::string>& written);
  // Opens, checks and writes one file; false when it turned out to be the
  // archive, which the caller then names in a skip line.
  bool write(EntryOutput& entry, const std::string& host_path, std::initializer_list<Bytes> pieces,
             std::vector<std::string>& written);
  // False when it turned out to be the archive (after its skip line).
  bool write_in_chunks(EntryOutput& entry, std::uint64_t size, Bytes first, MutableBytes buffer,
                       const ChunkReader& read, std::vector<std::string>& written);
  // Stops the run ("Could not write PATH (No space left on device)") when
  // `bytes` more cannot fit on the file system of the first of `host_paths`,
  // counting what the files already standing there give back when they are
  // replaced. `opened`, the first path's file just created for writing (in
  // place of what stood there), is closed and removed first.
  void ensure_room(const std::vector<std::string>& host_paths, std::uint64_t bytes,
                   ScopedFile* opened);

  FileSystem& files_;
  std::string archive_name_;
  FileIdentity archive_;
  DirectoryWalk directories_;
  // Written by whichever thread skips an output.
  std::atomic<int> status_{0};
  bool warned_absolute_ = false;
  // The entries' placements, on the deciding thread.
  OutputPlacer placer_;
  DirectoryGuard* directory_guard_ = nullptr;
  OutputSelection* selection_ = nullptr;
  // Added to by whichever thread writes.
  std::atomic<std::uint64_t> bytes_written_{0};
  WriteProgress write_progress_;
};

}  // namespace quarvel
