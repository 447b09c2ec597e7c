#include "extract/output_policy.h"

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
      host_path_(placement.host_path) {}

void EntryOutput::make_directories() {
  try {
    directory_ = policy_.directories_.make(host_path_, made_directories_, policy_.directory_guard_);
  } catch (const RunStopped&) {
    abandon();
    throw;
  }
}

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

void EntryOutput::write_in_chunks(Bytes first, const std::function<Bytes()>& next) {
  try {
    policy_.write_in_chunks(*this, first, next, written_files_);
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
  // again, since what it adds can pass a limit.
  const bool own_path = name == archive_path_;
  const OutputPlacement placement = own_path ? OutputPlacement{} : place_output(name);
  if (placement.skip) {
    policy_.skip(subject(name, placement), skip_phrase(*placement.skip));
    return;
  }
  const std::string& host_path = own_path ? host_path_ : placement.host_path;
  bool written = false;
  try {
    written = policy_.write(*this, host_path, pieces, written_files_);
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
  const bool nameable =
      !placement.skip ||
      (*placement.skip != SkipReason::leaves_working_directory && names_its_path(*placement.skip));
  if (nameable) return placement.host_path;
  std::string text = policy_.entry_subject(index_);
  if (name != archive_path_) {
    // Converters name their outputs after the entry's path less its extension.
    const std::string prefix = get_file_prefix(archive_path_);
    const std::string_view suffix =
        name.substr(0, prefix.size()) == prefix ? name.substr(prefix.size()) : name;
    text += " as " + archive_path_to_host(suffix);
  }
  return text;
}

OutputPolicy::OutputPolicy(FileSystem& files, std::string archive_name, const FileIdentity& archive)
    : files_(files),
      archive_name_(std::move(archive_name)),
      archive_(archive),
      directories_(files, DirectoryWalk::open_limit_for(host::open_file_limit())) {}

std::optional<OutputPlacement> OutputPolicy::place_entry(std::size_t index,
                                                         std::string_view joined_path) {
  OutputPlacement placement = place_output(joined_path);
  if (!placement.skip) return placement;
  if (names_its_path(*placement.skip)) {
    skip(placement.host_path, skip_phrase(*placement.skip));
  } else {
    skip_entry(index, *placement.skip);
  }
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
  skip(entry_subject(index), skip_phrase(reason));
}

void OutputPolicy::skip(const std::string& subject, std::string_view why) {
  const std::string reason(why);
  report("%s: %s, skipped\n", subject.c_str(), reason.c_str());
  status_ = kStatusFailure;
}

std::string OutputPolicy::entry_subject(std::size_t index) const {
  return archive_name_ + ": entry " + std::to_string(index);
}

std::optional<OpenedOutput> OutputPolicy::open(const EntryOutput& entry,
                                               const std::string& host_path,
                                               std::vector<std::string>& written) {
  std::string name;
  const DirectoryHandle base = entry.base_for(host_path, name);
  std::optional<OpenedOutput> opened =
      open_for_overwrite_unless(files_, host_path, archive_, base, name);
  // Only a plain file is ever removed again: never a device or a pipe that
  // an output's name led to.
  if (opened && opened->regular) written.push_back(host_path);
  return opened;
}

bool OutputPolicy::write(const EntryOutput& entry, const std::string& host_path,
                         std::initializer_list<Bytes> pieces, std::vector<std::string>& written) {
  const std::optional<OpenedOutput> opened = open(entry, host_path, written);
  if (!opened) return false;
  ScopedFile file(files_, opened->handle);
  write_pieces_and_close(files_, file, host_path, opened->regular, pieces);
  for (const Bytes& piece : pieces) bytes_written_ += piece.size();
  return true;
}

void OutputPolicy::write_in_chunks(const EntryOutput& entry, Bytes first,
                                   const std::function<Bytes()>& next,
                                   std::vector<std::string>& written) {
  const std::string& host_path = entry.host_path();
  const std::optional<OpenedOutput> opened = open(entry, host_path, written);
  if (!opened) return skip(host_path, skip_phrase(SkipReason::is_the_archive));
  ScopedFile file(files_, opened->handle);
  OutputWriter writer(files_, file, host_path, opened->regular);
  writer.write(first);
  bytes_written_ += first.size();
  for (;;) {
    const Bytes chunk = next();
    if (chunk.empty()) break;
    writer.write(chunk);
    bytes_written_ += chunk.size();
  }
  writer.close();
}

}  // namespace quarvel
