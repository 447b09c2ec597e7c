/*
 * Turns the contents of archive entries into files on the host. The policy places an entry's path
 * and hands out an EntryOutput, which makes the directories, decides whether each output is
 * skipped or unselected, and passes the rest back to the policy to be opened, checked for room and
 * written. The entry keeps lists of the directories it made and the files it opened, so that
 * abandon() can undo them when a RunStopped passes through. Byte counts take the way back: each
 * piece written is counted by the entry first, then in the run's total.
 */
#include "output/output_policy.h"

#include <new>

#include "base/chunked_copy.h"
#include "base/run_status.h"
#include "host/scoped_file.h"
#include "names/host_names.h"
#include "report/host_errors.h"
#include "report/messages.h"
#include "report/open_or_stop.h"
#include "report/skip_subject.h"

namespace quarvel {

// The paths are copied into strings because the placement's archive path is only a view into the
// path that was asked about, and the entry may wait longer than that lives.
EntryOutput::EntryOutput(OutputPolicy& policy, std::size_t index, const OutputPlacement& placement)
    : policy_(policy),
      index_(index),
      archive_path_(placement.archive_path),
      host_path_(placement.host_path),
      raw_skip_(placement.raw_skip) {}

void EntryOutput::make_directories() {
  try {
    directory_ = policy_.directories_.make(host_path_, made_directories_, policy_.directory_guard_);
  } catch (const RunStopped&) {
    abandon();
    throw;
  }
}

void EntryOutput::write_in_chunks(std::uint64_t size, Bytes first, MutableBytes buffer,
                                  const ChunkReader& read) {
  // The selection is asked before the raw skip, so an output nobody selected gets no skip line and
  // leaves the status alone.
  if (!selects(host_path_)) return;
  if (raw_skip_) return policy_.skip(host_path_, skip_phrase(*raw_skip_));
  // Set before the copy starts, since written() passes it on with every piece as the size to be
  // reached.
  expected_bytes_ = size;
  try {
    // The path joins written_files_ as soon as the file is open but completed_ only once it is
    // closed, so a copy that stops halfway is known to abandon() and never listed as whole.
    if (policy_.write_in_chunks(*this, size, first, buffer, read, written_files_)) {
      completed_.push_back(host_path_);
    }
  } catch (const RunStopped& stop) {
    // The archive failed under the copy, or the host refused the file: had
    // the entry been read whole, nothing would be left of it either.
    fail(stop);
  }
}

bool EntryOutput::selects(std::string_view host_path) const {
  return every_output_selected_ || policy_.selects(host_path);
}

// With shortages deferred, a full disk leaves files and directories in place for another try; an
// error that is no shortage still removes them. Without deferring, every error does.
void EntryOutput::fail(const RunStopped& stop) {
  if (!defer_shortages_ || host::shortage_of(stop.error) == host::Shortage::none) abandon();
  throw stop;
}

// The list is not cleared, so abandon() still covers these paths. Work done again adds its files a
// second time, and removing a name twice is harmless here because the result is ignored.
void EntryOutput::remove_files() {
  for (const std::string& file : written_files_) policy_.files_.remove_name(file);
}

// The entry's own count is raised first, so the policy gets the sum including this piece: after
// pieces of 10 and 20 bytes the second call passes 30.
void EntryOutput::written(std::size_t bytes, const std::string& host_path) {
  bytes_written_ += bytes;
  policy_.written(bytes, host_path, bytes_written_, expected_bytes_);
}

// The subtraction must come before the reset. With 500 bytes in the run's total and 120 from this
// entry, the total falls to 380 and the entry starts again from 0.
void EntryOutput::uncount_written() {
  policy_.bytes_written_ -= bytes_written_;
  bytes_written_ = 0;
}

// Capacity rather than size is summed, since that is what the strings keep allocated.
std::size_t EntryOutput::held_bytes() const {
  std::size_t bytes = archive_path_.capacity() + host_path_.capacity();
  for (const std::string& directory : made_directories_) bytes += directory.capacity();
  return bytes;
}

// Files go first, then directories from the innermost out, because a directory can only be removed
// once empty. Those that cannot be removed are put at the front of `kept`, which restores the
// outermost-first order: if `a/b` and `a` both stay, the list is again `a`, `a/b`. A second call
// then deals with these directories alone.
void EntryOutput::abandon() {
  for (const std::string& file : written_files_) policy_.files_.remove(file);
  std::vector<std::string> kept;
  for (auto directory = made_directories_.rbegin(); directory != made_directories_.rend();
       ++directory) {
    if (policy_.files_.remove(*directory) != 0) kept.insert(kept.begin(), *directory);
  }
  written_files_.clear();
  made_directories_ = std::move(kept);
  completed_.clear();
}

void EntryOutput::write_own_file(std::initializer_list<Bytes> pieces) {
  // The entry's own path was placed already.
  OutputPlacement placement;
  // Only the host path is filled in. The placement's own skip stays empty, and raw_skip_ is handed
  // over separately as the reason that applies.
  placement.host_path = host_path_;
  write_placed({}, placement, raw_skip_, pieces);
}

void EntryOutput::write_file(const OutputName& name, std::initializer_list<Bytes> pieces) {
  // Placed without the policy's placer_, which remembers the directory of the last entry and
  // belongs to the deciding thread. A raw skip counts here as well, because the file would be
  // written under exactly this name.
  const OutputPlacement placement = place_output(name.joined());
  write_placed(name.suffix, placement, placement.skip ? placement.skip : placement.raw_skip,
               pieces);
}

void EntryOutput::write_placed(std::string_view converter_suffix, const OutputPlacement& placement,
                               std::optional<SkipReason> skip,
                               std::initializer_list<Bytes> pieces) {
  if (skip) {
    skip_if_selected(converter_suffix, placement, skip_phrase(*skip));
    return;
  }
  const std::string& host_path = placement.host_path;
  if (!selects(host_path)) return;
  bool written = false;
  try {
    written = policy_.write(*this, host_path, pieces, written_files_);
  } catch (const RunStopped& stop) {
    // An entry that failed leaves no file behind, also none of the images
    // it had made already.
    fail(stop);
  }
  // False means the name led to the archive itself. The selection was already asked above, so the
  // skip line is written directly.
  if (written) {
    completed_.push_back(host_path);
  } else {
    policy_.skip(host_path, skip_phrase(SkipReason::is_the_archive));
  }
}

// The prefix includes the separator. For an entry `gfx/a.pic` it is 4 long, so `gfx/a.bmp` is
// created as `a.bmp` in the open directory, while `gfx/x/a.bmp` has a further separator and is
// created by its whole path, as is a path too short to leave a name.
DirectoryHandle EntryOutput::base_for(const std::string& host_path, std::string& name) const {
  const std::size_t prefix = directory_.prefix_length;
  // Converters name their outputs in the entry's directory; any other name
  // is reached by its whole path.
  if (!directory_.open || host_path.size() <= prefix ||
      host_path.compare(0, prefix, host_path_, 0, prefix) != 0 ||
      host_path.find('/', prefix) != std::string::npos) {
    name = host_path;
    return kNoDirectory;
  }
  name.assign(host_path, prefix);
  return directory_.open->handle();
}

std::size_t EntryOutput::directories_made_above(const std::string& host_path) const {
  std::size_t levels = 0;
  for (const std::string& directory : made_directories_) {
    // The separator is checked so that a made directory `gfx` is not counted for `gfx2/a.bmp`. The
    // size test comes first and keeps the index within the string. With `a` and `a/b` made,
    // `a/b/c.bmp` gives 2.
    if (host_path.size() > directory.size() && host_path.starts_with(directory) &&
        host_path[directory.size()] == '/') {
      ++levels;
    }
  }
  return levels;
}

void EntryOutput::skip_output(const OutputName& name, std::string_view why) {
  skip_if_selected(name.suffix, place_output(name.joined()), why);
}

void EntryOutput::skip_if_selected(std::string_view converter_suffix,
                                   const OutputPlacement& placement, std::string_view why) {
  const std::string shown = subject(converter_suffix, placement);
  // Selection is only tested here, not noted: marking patterns as matched is left to the deciding
  // thread.
  const bool shown_line =
      every_output_selected_ ||
      policy_.skip_line_shown(shown, placement.host_path,
                              [this](std::string_view host_path) { return selects(host_path); });
  if (shown_line) policy_.skip(shown, why);
}

void EntryOutput::skip_output_short_of_memory(const OutputName& name) {
  // Thrown before the base class is asked, so an output that may still be made on a later try is
  // not reported as skipped.
  if (defer_shortages_) throw std::bad_alloc();
  OutputFiles::skip_output_short_of_memory(name);
}

void EntryOutput::check_room_for(const std::vector<PlannedOutput>& outputs) {
  std::vector<std::string> host_paths;
  std::uint64_t bytes = 0;
  for (const PlannedOutput& output : outputs) {
    // A name that may not be written takes no room.
    const OutputPlacement placement = place_output(output.name.joined());
    if (placement.skip || placement.raw_skip) continue;
    host_paths.push_back(placement.host_path);
    bytes += output.bytes;
  }
  // ensure_room() takes the first path for the file system to ask about, so it must not get an
  // empty list.
  if (host_paths.empty()) return;
  expected_bytes_ = bytes;
  try {
    // Nothing is open yet, hence the null file: whatever stands at any of the paths counts as room
    // to be given back.
    policy_.ensure_room(host_paths, bytes, nullptr);
  } catch (const RunStopped& stop) {
    fail(stop);
  }
}

std::string EntryOutput::display_name(std::string_view name) const {
  return archive_path_to_host(name);
}

std::string EntryOutput::subject(std::string_view converter_suffix,
                                 const OutputPlacement& placement) const {
  return skip_subject(policy_.archive_name_, index_, placement.host_path, placement.skip,
                      converter_suffix);
}

OutputPolicy::OutputPolicy(FileSystem& files, std::string archive_name, const FileIdentity& archive)
    : files_(files),
      archive_name_(std::move(archive_name)),
      archive_(archive),
      directories_(files, DirectoryWalk::open_limit_for(host::open_file_limit())) {}

// The returned placement views `joined_path`, which must outlive it. For a skipped entry the
// pattern is noted while deciding on the skip line, so a pattern that matched only such an entry
// does not count as unmatched.
std::optional<OutputPlacement> OutputPolicy::place_entry(std::size_t index,
                                                         std::string_view joined_path) {
  OutputPlacement placement = placer_.place(joined_path);
  if (!placement.skip) return placement;
  const std::string subject =
      skip_subject(archive_name_, index, placement.host_path, placement.skip);
  if (skip_line_shown(subject, placement.host_path,
                      [this](std::string_view host_path) { return note_selected(host_path); })) {
    skip(subject, skip_phrase(*placement.skip));
  }
  return std::nullopt;
}

bool OutputPolicy::note_selected(std::string_view host_path) {
  return selection_ == nullptr || selection_->note(host_path);
}

EntryOutput OutputPolicy::begin_entry(std::size_t index, std::string_view joined_path,
                                      const OutputPlacement& placement) {
  // The message shows the path as the archive has it beside the relative one, for example
  // `/gfx/a.pic` and `gfx/a.pic`.
  if (placement.reduced_absolute && !warned_absolute_) {
    warned_absolute_ = true;
    report(
        "%s: absolute path, extracted below the working directory as %s"
        " (further absolute paths likewise)\n",
        archive_path_to_host(joined_path).c_str(), placement.host_path.c_str());
  }
  return EntryOutput(*this, index, placement);
}

void OutputPolicy::skip_entry(std::size_t index, SkipReason reason) {
  const std::string subject = skip_subject(archive_name_, index, {}, reason);
  // The predicate always refuses, so with patterns set the entry is passed over silently and the
  // status stays as it was.
  if (skip_line_shown(subject, {}, [](std::string_view) { return false; })) {
    skip(subject, skip_phrase(reason));
  }
}

void OutputPolicy::skip(const std::string& subject, std::string_view why) {
  // A string_view need not end in a null byte, which %s relies on, so the reason is copied.
  const std::string reason(why);
  report("%s: %s, skipped\n", subject.c_str(), reason.c_str());
  status_ = kStatusFailure;
}

std::optional<OpenedOutput> OutputPolicy::open(const EntryOutput& entry,
                                               const std::string& host_path,
                                               std::vector<std::string>& written) {
  std::string name;
  const DirectoryHandle base = entry.base_for(host_path, name);
  std::optional<OpenedOutput> opened = replace_output_unless(
      files_, host_path, archive_, entry.directories_made_above(host_path), base, name);
  // A file made here, in place of whatever stood at the name: the entry's
  // to remove should it fail.
  if (opened && opened->regular) written.push_back(host_path);
  return opened;
}

void OutputPolicy::ensure_room(const std::vector<std::string>& host_paths, std::uint64_t bytes,
                               ScopedFile* opened) {
  // The run goes on when the check does not apply to this size or the free space is unknown; a
  // write that then fails is left to report the error itself.
  if (!room_checked_for(bytes)) return;
  const std::string& first = host_paths.front();
  const std::size_t separator = first.rfind('/');
  const std::optional<std::uint64_t> free =
      files_.free_space(separator == std::string::npos ? "." : first.substr(0, separator));
  if (!free || bytes <= *free) return;
  // Files that stand at the paths give their room back when replaced (one
  // just opened replaced its own already).
  std::uint64_t replaced = 0;
  for (const std::string& path : host_paths) {
    if (opened != nullptr && path == first) continue;
    replaced += files_.room_held_by(path);
  }
  // The first test also keeps the unsigned subtraction from wrapping. With 100 bytes to write, 60
  // free and 50 given back, 50 more are needed and fit; with only 30 given back, 70 do not.
  if (replaced >= bytes || bytes - replaced <= *free) return;
  if (opened != nullptr) {
    // Closed before it is removed, since Windows does not normally delete a file that is still
    // open.
    opened->close();
    files_.remove(first);
  }
  stop_on_host_error(FileAction::write, first, host::error_no_space());
}

bool OutputPolicy::write(EntryOutput& entry, const std::string& host_path,
                         std::initializer_list<Bytes> pieces, std::vector<std::string>& written) {
  std::optional<OpenedOutput> opened = open(entry, host_path, written);
  if (!opened) return false;
  ScopedFile file(files_, opened->handle);
  std::uint64_t bytes = 0;
  for (const Bytes& piece : pieces) bytes += piece.size();
  // The size is tested here too, which saves building the path list for outputs that need no
  // check. Only a plain file takes room on the disk.
  if (room_checked_for(bytes) && opened->regular) ensure_room({host_path}, bytes, &file);
  write_pieces_and_close(files_, file, host_path, *opened, pieces, &entry);
  return true;
}

bool OutputPolicy::write_in_chunks(EntryOutput& entry, std::uint64_t size, Bytes first,
                                   MutableBytes buffer, const ChunkReader& read,
                                   std::vector<std::string>& written) {
  const std::string& host_path = entry.host_path();
  std::optional<OpenedOutput> opened = open(entry, host_path, written);
  if (!opened) {
    // The skip line is written here, whereas write() leaves it to its caller.
    skip(host_path, skip_phrase(SkipReason::is_the_archive));
    return false;
  }
  ScopedFile file(files_, opened->handle);
  if (room_checked_for(size) && opened->regular) ensure_room({host_path}, size, &file);
  OutputWriter writer(files_, file, host_path, opened->regular, std::move(opened->guard), &entry);
  writer.write(first);
  // Reading goes on where `first` ended: with 300 of 1000 bytes already there, the first position
  // read is 300.
  copy_in_chunks(first.size(), size, buffer, read, [&](Bytes piece) { writer.write(piece); });
  writer.close();
  return true;
}

void OutputPolicy::written(std::size_t bytes, const std::string& host_path,
                           std::uint64_t entry_bytes, std::uint64_t entry_size) {
  // The atomic addition returns the new total, so each thread reports a sum that includes its own
  // piece even while others are adding.
  const std::uint64_t total = bytes_written_ += bytes;
  if (write_progress_) write_progress_(total, host_path, entry_bytes, entry_size);
}

}  // namespace quarvel
