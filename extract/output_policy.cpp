#include "extract/output_policy.h"

#include "extract/skip_subject.h"
#include "support/host_errors.h"
#include "support/host_names.h"
#include "support/messages.h"
#include "support/open_or_exit.h"
#include "support/path_names.h"
#include "support/run_status.h"
#include "support/scoped_file.h"

namespace quarvel {

EntryOutput::EntryOutput(OutputPolicy& policy, std::size_t index, const OutputPlacement& placement)
    : policy_(policy),
      index_(index),
      archive_path_(placement.archive_path),
      host_path_(placement.host_path),
      raw_skip_(placement.raw_skip) {}

void EntryOutput::make_directories() {
  try {
    policy_.make_directories(host_path_, made_directories_);
  } catch (const RunStopped&) {
    abandon();
    throw;
  }
}

void EntryOutput::write_in_chunks(Bytes first, const std::function<Bytes()>& next) {
  if (raw_skip_) return policy_.skip(host_path_, skip_phrase(*raw_skip_));
  try {
    policy_.write_in_chunks(host_path_, first, next, written_files_);
  } catch (const RunStopped&) {
    // The archive failed under the copy, or the host refused the file: had
    // the entry been read whole, nothing would be left of it either.
    abandon();
    throw;
  }
}

void EntryOutput::abandon() {
  for (const std::string& file : written_files_) policy_.files_.remove(file);
  for (auto directory = made_directories_.rbegin(); directory != made_directories_.rend();
       ++directory) {
    policy_.files_.remove(*directory);
  }
  written_files_.clear();
  made_directories_.clear();
}

void EntryOutput::write_file(std::string_view name, std::initializer_list<Bytes> pieces) {
  // The entry's own path was placed already; a converter's name is placed
  // again, since what it adds can pass a limit or change what Windows makes
  // of the name.
  const bool own_path = name == archive_path_;
  OutputPlacement placement = own_path ? OutputPlacement{} : place_output(name);
  if (own_path) placement.host_path = host_path_;
  const std::optional<SkipReason> skip = placement.skip ? placement.skip
                                         : own_path     ? raw_skip_
                                                        : placement.raw_skip;
  if (skip) {
    policy_.skip(subject(name, placement), skip_phrase(*skip));
    return;
  }
  const std::string& host_path = placement.host_path;
  bool written = false;
  try {
    written = policy_.write(host_path, pieces, written_files_);
  } catch (const RunStopped&) {
    // An entry that failed leaves no file behind, also none of the images
    // it had made already.
    abandon();
    throw;
  }
  if (!written) policy_.skip(host_path, skip_phrase(SkipReason::is_the_archive));
}

void EntryOutput::skip_output(std::string_view name, std::string_view why) {
  policy_.skip(subject(name, place_output(name)), why);
}

std::string EntryOutput::display_name(std::string_view name) const {
  return archive_path_to_host(name);
}

std::string EntryOutput::subject(std::string_view name, const OutputPlacement& placement) const {
  // Converters name their outputs after the entry's path less its extension.
  std::string_view suffix;
  if (name != archive_path_) {
    const std::string prefix = get_file_prefix(archive_path_);
    suffix = name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size()) : name;
  }
  return skip_subject(policy_.archive_name_, index_, placement.host_path, placement.skip, suffix);
}

OutputPolicy::OutputPolicy(FileSystem& files, std::string archive_name, const FileIdentity& archive)
    : files_(files), archive_name_(std::move(archive_name)), archive_(archive) {}

std::optional<OutputPlacement> OutputPolicy::place_entry(std::size_t index,
                                                         std::string_view joined_path) {
  OutputPlacement placement = place_output(joined_path);
  if (!placement.skip) return placement;
  skip(skip_subject(archive_name_, index, placement.host_path, placement.skip),
       skip_phrase(*placement.skip));
  return std::nullopt;
}

EntryOutput OutputPolicy::begin_entry(std::size_t index, std::string_view joined_path,
                                      const OutputPlacement& placement) {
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
  skip(skip_subject(archive_name_, index, {}, reason), skip_phrase(reason));
}

void OutputPolicy::skip(const std::string& subject, std::string_view why) {
  const std::string reason(why);
  report("%s: %s, skipped\n", subject.c_str(), reason.c_str());
  status_ = kStatusFailure;
}

void OutputPolicy::make_directories(const std::string& host_path,
                                    std::vector<std::string>& created) {
  // In host form "/" is the only separator.
  const std::size_t last_separator = host_path.rfind('/');
  if (last_separator == std::string::npos) return;
  // Walk down through the directories known to exist, then make the rest
  // outermost first. Every step looks at its own component only, so an
  // entry costs its path's length plus one request per new directory.
  DirectoryCache::Node node = DirectoryCache::kRoot;
  bool known = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= last_separator; ++i) {
    if (host_path[i] != '/') continue;
    const std::string_view component(host_path.data() + start, i - start);
    start = i + 1;
    // An empty or "." component names the directory it stands in ("a//b" and
    // "a/./b" are "a/b"): asking for it again could only answer "exists", and
    // a path of many separators would cost a request per separator, each as
    // long as the path.
    if (component.empty() || component == ".") continue;
    if (known && directories_.find(node, component, node)) continue;
    known = false;
    if (directory_guard_) directory_guard_(host_path.substr(0, i));
    const std::string directory = host_path.substr(0, i);
    const int error = files_.make_directory(directory, kNewDirectoryMode);
    if (error == 0) created.push_back(directory);
    // A file standing where a directory must go also answers "exists"; the
    // open of the file below it then fails and says so, so remembering it
    // changes nothing. Any other refusal is the entry's end, and the run's:
    // its cause is said here, where it is known.
    if (error != 0 && error != host::error_exists()) {
      stop_on_host_error(FileAction::create_directory, directory, error);
    }
    node = directories_.add(node, component);
  }
}

std::optional<OpenedOutput> OutputPolicy::open(const std::string& host_path,
                                               std::vector<std::string>& written) {
  std::optional<OpenedOutput> opened = open_for_overwrite_unless(files_, host_path, archive_);
  // Only a plain file is ever removed again: never a device or a pipe that
  // an output's name led to.
  if (opened && opened->regular) written.push_back(host_path);
  return opened;
}

bool OutputPolicy::write(const std::string& host_path, std::initializer_list<Bytes> pieces,
                         std::vector<std::string>& written) {
  const std::optional<OpenedOutput> opened = open(host_path, written);
  if (!opened) return false;
  ScopedFile file(files_, opened->handle);
  write_pieces_and_close(files_, file, host_path, opened->regular, pieces, this);
  return true;
}

void OutputPolicy::write_in_chunks(const std::string& host_path, Bytes first,
                                   const std::function<Bytes()>& next,
                                   std::vector<std::string>& written) {
  const std::optional<OpenedOutput> opened = open(host_path, written);
  if (!opened) return skip(host_path, skip_phrase(SkipReason::is_the_archive));
  ScopedFile file(files_, opened->handle);
  OutputWriter writer(files_, file, host_path, opened->regular, this);
  writer.write(first);
  for (;;) {
    const Bytes chunk = next();
    if (chunk.empty()) break;
    writer.write(chunk);
  }
  writer.close();
}

void OutputPolicy::written(std::size_t bytes, const std::string& host_path) {
  const std::uint64_t total = bytes_written_ += bytes;
  if (write_progress_) write_progress_(total, host_path);
}

}  // namespace quarvel
