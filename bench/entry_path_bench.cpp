// What the run does with an entry's path before any byte of it is written:
// joining the open levels and the name, its placement (containment, the host
// form, the limits) and the directory walk, for short paths and for paths of about 4 KB, beside a
// copy of the same path bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "archive/directory_stack.h"
#include "base/limits.h"
#include "bench/run_benchmarks.h"
#include "output/output_policy.h"

namespace quarvel {
namespace {

// A file system on which every directory can be made and nothing else is
// asked for: the benchmark measures the program's side of the walk.
class DirectoriesOnly final : public FileSystem {
 public:
  HostResult<FileHandle> open_for_reading(const std::string&) override { return {-1, 1}; }
  HostResult<FileHandle> open_for_writing(const std::string&, FileMode) override { return {-1, 1}; }
  HostResult<FileHandle> create_new(const std::string&, FileMode) override { return {-1, 1}; }
  HostResult<FileStatus> status(FileHandle) override { return {{}, 1}; }
  int truncate(FileHandle) override { return 1; }
  HostResult<std::size_t> read_at(FileHandle, std::uint64_t, std::span<std::uint8_t>) override {
    return {0, 1};
  }
  HostResult<std::size_t> write_all(FileHandle, std::span<const std::uint8_t>) override {
    return {0, 1};
  }
  int close(FileHandle) override { return 0; }
  int make_directory(const std::string&, FileMode) override { return 0; }
  int remove(const std::string&) override { return 1; }
  int remove_name(const std::string&) override { return 1; }
};

struct Tree {
  std::vector<std::string> levels;  // pushed before the entries
  std::vector<std::string> names;   // the entries, all inside the last level
};

// 64 entries below `depth` levels of `level_bytes` each; a few Shift-JIS
// bytes in every name, as real archives have.
Tree make_tree(std::size_t depth, std::size_t level_bytes) {
  Tree tree;
  for (std::size_t i = 0; i < depth; ++i) {
    tree.levels.push_back(std::string(level_bytes - 3, 'd') + "\x83\x41" + std::to_string(i % 10));
  }
  for (int i = 0; i < 64; ++i) tree.names.push_back("file\x83\x42" + std::to_string(i) + ".dat");
  return tree;
}

void path_work(benchmark::State& state, std::size_t depth, std::size_t level_bytes) {
  const Tree tree = make_tree(depth, level_bytes);
  DirectoriesOnly files;
  OutputPolicy output(files, "bench.qvx", FileIdentity{1, 1});
  DirectoryStack stack(kMaxOutputPathBytes);
  for (const std::string& level : tree.levels) stack.push(level);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t index = 0; index < tree.names.size(); ++index) {
      const std::string joined = stack.join_path(tree.names[index]);
      const std::optional<OutputPlacement> placement = output.place_entry(index, joined);
      if (!placement) {
        state.SkipWithError("a benchmark path was refused");
        return;
      }
      EntryOutput target = output.begin_entry(index, joined, *placement);
      target.make_directories();
      benchmark::DoNotOptimize(target.host_path().data());
      bytes += joined.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree.names.size()));
}

// The baseline: the entry's path bytes copied once.
void path_copy(benchmark::State& state, std::size_t depth, std::size_t level_bytes) {
  const Tree tree = make_tree(depth, level_bytes);
  DirectoryStack stack(kMaxOutputPathBytes);
  for (const std::string& level : tree.levels) stack.push(level);
  std::vector<std::string> paths;
  for (const std::string& name : tree.names) paths.push_back(stack.join_path(name));
  std::string copy;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& path : paths) {
      copy.assign(path);
      benchmark::DoNotOptimize(copy.data());
      bytes += path.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void register_all() {
  struct Shape {
    const char* name;
    std::size_t depth;
    std::size_t level_bytes;
  };
  const Shape shapes[] = {{"short", 3, 12}, {"long", 16, 250}};
  for (const Shape& shape : shapes) {
    benchmark::RegisterBenchmark((std::string("copy/") + shape.name).c_str(), path_copy,
                                 shape.depth, shape.level_bytes);
    benchmark::RegisterBenchmark((std::string("path_work/") + shape.name).c_str(), path_work,
                                 shape.depth, shape.level_bytes);
  }
}

}  // namespace
}  // namespace quarvel

int main(int argc, char** argv) {
  return quarvel::run_benchmarks(argc, argv, quarvel::register_all);
}
