/*
 * Walks the scanned tree and maps each file that is the archive being written, one of its
 * temporaries or the original to the phrase for leaving it out. The constructor resolves the
 * identities of both archives and their directories once; the recursive search then examines only
 * files in directories matching one of those. An identity the host cannot give stays empty and
 * matches nothing, so an output that does not exist yet excludes no file by identity.
 */
#include "pack/own_files.h"

#include "host/host.h"
#include "pack/replacing_output.h"
#include "report/messages.h"

namespace quarvel {
namespace {

constexpr const char* kIsOutput = "is the archive being written, left out";
constexpr const char* kIsTemporary = "is a temporary file of the archive being written, left out";
constexpr const char* kIsOriginal = "is the original archive, left out";

// The directory a user's path lies in, and its last component.
std::pair<std::string, std::string> split_path(const std::string& path) {
  std::size_t separator = path.find_last_of('/');
  if (host::converts_cygwin_paths()) separator = path.find_last_of("/\\");
  // A bare "out" gives {".", "out"}, "a/out" gives {"a", "out"}, and "/out" keeps its slash as
  // {"/", "out"} rather than an empty directory.
  if (separator == std::string::npos) return {".", path};
  return {separator == 0 ? path.substr(0, 1) : path.substr(0, separator),
          path.substr(separator + 1)};
}

class OwnArchiveSearch {
 public:
  OwnArchiveSearch(FileSystem& files, const std::string& root, const OwnArchives& archives)
      : files_(files), root_(root) {
    const auto [output_directory, output_name] = split_path(archives.output);
    output_name_ = output_name;
    output_ = identity_of(archives.output);
    output_directory_ = identity_of(output_directory);
    if (archives.original) {
      original_ = identity_of(*archives.original);
      original_directory_ = identity_of(split_path(*archives.original).first);
    }
  }

  void search(const TreeDirectory& directory) {
    const std::optional<FileIdentity> here = identity_of(tree_path(root_, directory.path));
    // Two empty optionals compare equal, so without testing `here` an unresolvable directory would
    // match an original that was never given.
    const bool beside_output = here && here == output_directory_;
    if (beside_output || (here && here == original_directory_)) {
      for (const std::string& file : directory.files) {
        const std::string relative = directory.path.empty() ? file : directory.path + "/" + file;
        if (const char* why = why_own(relative, file, beside_output)) found[relative] = why;
      }
    }
    for (const TreeDirectory& child : directory.directories) search(child);
  }

  std::map<std::string, std::string> found;

 private:
  std::optional<FileIdentity> identity_of(const std::string& path) const {
    const HostResult<FileIdentity> known = files_.identity_of(path);
    if (!known.ok()) return std::nullopt;
    return known.value;
  }

  const char* why_own(const std::string& relative, const std::string& name,
                      bool beside_output) const {
    const std::optional<FileIdentity> identity = identity_of(tree_path(root_, relative));
    // The output is tested first: when both archives are the same file, it is reported as the one
    // being written.
    if (identity && identity == output_) return kIsOutput;
    if (identity && identity == original_) return kIsOriginal;
    // The name counts only beside the output; elsewhere "out.part" may be an ordinary file.
    if (beside_output && is_temporary_name(output_name_, name)) return kIsTemporary;
    return nullptr;
  }

  FileSystem& files_;
  const std::string& root_;
  std::string output_name_;
  std::optional<FileIdentity> output_;
  std::optional<FileIdentity> output_directory_;
  std::optional<FileIdentity> original_;
  std::optional<FileIdentity> original_directory_;
};

}  // namespace

std::map<std::string, std::string> own_archives_in_tree(FileSystem& files, const std::string& root,
                                                        const TreeDirectory& tree,
                                                        const OwnArchives& archives) {
  OwnArchiveSearch search(files, root, archives);
  search.search(tree);
  // A member is not moved implicitly on return; without std::move the map would be copied.
  return std::move(search.found);
}

void report_left_out(const std::string& root, const std::map<std::string, std::string>& own) {
  for (const auto& [relative, why] : own) {
    report("%s: %s\n", tree_path(root, relative).c_str(), why.c_str());
  }
}

}  // namespace quarvel
