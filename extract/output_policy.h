// Every output of an extraction goes through here: where a path goes (its
// placement), the skip lines for outputs that may not be written, the
// directories along a path, the check that an output is not the archive
// itself, and the open. The driver, the converters and the image writers ask
// this module; none of them checks a name on its own.
//
// What a skip line names is decided in one place for extraction and the
// companions alike (extract/skip_subject.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/directory_cache.h"
#include "extract/output_placement.h"
#include "support/host/host.h"
#include "support/open_or_exit.h"
#include "support/output_files.h"
#include "support/skip_reason.h"

namespace quarvel {

class OutputPolicy;

// The outputs of one file entry: its raw file, or the images converters make
// from it. Names handed to it are in the archive's bytes, below the working
// directory.
class EntryOutput final : public OutputFiles {
 public:
  EntryOutput(OutputPolicy& policy, std::size_t index, const OutputPlacement& placement);

  // The entry's own path, in the archive's bytes and in host form.
  std::string_view archive_path() const { return archive_path_; }
  const std::string& host_path() const { return host_path_; }

  // Creates the directories along the entry's path.
  void make_directories();

  void write_file(std::string_view name, std::initializer_list<Bytes> pieces) override;
  void skip_output(std::string_view name, std::string_view why) override;
  std::string display_name(std::string_view name) const override;

  // Writes the entry's own raw file from bytes that arrive a chunk at a time:
  // `first`, then whatever `next` hands out until it hands out nothing. When
  // `next` stops the run (the archive could not deliver), nothing of the
  // entry is left behind: the file and the directories made for it go, as
  // if the entry had been read whole and failed before anything was made.
  void write_in_chunks(Bytes first, const std::function<Bytes()>& next);

  // Removes what this entry wrote and the directories made for it: an entry
  // that failed, or one after the entry where the run stopped, is left
  // absent, never partial.
  void abandon();

 private:
  // What a skip line names for `name`, which `placement` may or may not allow.
  std::string subject(std::string_view name, const OutputPlacement& placement) const;

  OutputPolicy& policy_;
  std::size_t index_;
  std::string archive_path_;
  std::string host_path_;
  // Why the entry's own raw file may not be written, when a converter's name
  // made from its path may.
  std::optional<SkipReason> raw_skip_;
  // Directories that did not exist before this entry, outermost first, and
  // the plain files it opened for writing.
  std::vector<std::string> made_directories_;
  std::vector<std::string> written_files_;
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
  void set_write_progress(std::function<void(std::uint64_t, const std::string&)> progress) {
    write_progress_ = std::move(progress);
  }
  void written(std::size_t bytes, const std::string& host_path) override;

  // Called with each directory the policy is about to make (not one known to
  // exist): the pipeline waits there for entries in flight whose outputs
  // could take that name.
  void set_directory_guard(std::function<void(const std::string& directory)> guard) {
    directory_guard_ = std::move(guard);
  }

 private:
  friend class EntryOutput;

  // Makes the directories along `host_path`; those that did not exist are
  // added to `created`, outermost first.
  void make_directories(const std::string& host_path, std::vector<std::string>& created);
  // Opens an output, unless it is the archive; a plain file opened is added
  // to `written`, the files its entry removes when it fails.
  std::optional<OpenedOutput> open(const std::string& host_path, std::vector<std::string>& written);
  // Opens, checks and writes one file; false when it turned out to be the
  // archive (after its skip line).
  bool write(const std::string& host_path, std::initializer_list<Bytes> pieces,
             std::vector<std::string>& written);
  void write_in_chunks(const std::string& host_path, Bytes first,
                       const std::function<Bytes()>& next, std::vector<std::string>& written);

  FileSystem& files_;
  std::string archive_name_;
  FileIdentity archive_;
  DirectoryCache directories_;
  // Written by whichever thread skips an output.
  std::atomic<int> status_{0};
  bool warned_absolute_ = false;
  std::function<void(const std::string&)> directory_guard_;
  // Added to by whichever thread writes.
  std::atomic<std::uint64_t> bytes_written_{0};
  std::function<void(std::uint64_t, const std::string&)> write_progress_;
};

}  // namespace quarvel
