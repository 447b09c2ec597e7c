/*
 * Works out the files one entry yields, in two ways that share the placement of names. The first
 * reads only headers through an `EntryReader` and builds planned outputs, following a single
 * image, an image set or a raw file. The second runs the conversion attempt against
 * `RecordedOutput`, which keeps in memory what would be written. Both add the raw file last when a
 * set converts only in part, so their results can be compared in order.
 */
#include "convert/entry_outputs.h"

#include <algorithm>

#include "codecs/engine/graphics_format.h"
#include "convert/composition_converter.h"
#include "convert/conversion_attempt.h"
#include "convert/graphics_converter.h"
#include "names/path_names.h"
#include "output/output_files.h"
#include "output/output_placement.h"
#include "report/skip_reason.h"
#include "report/skip_subject.h"

namespace quarvel {
namespace {

std::optional<GraphicsHeader> convertible_header(const std::vector<std::uint8_t>& header_bytes,
                                                 std::uint64_t record_size, ImageFileType images) {
  std::optional<GraphicsHeader> header = parse_graphics_header(header_bytes);
  if (!header || !graphics_header_convertible(*header, record_size, images)) return std::nullopt;
  return header;
}

// A planned output at `placement`, or its skip line's subject and phrase.
void place_planned(PlannedOutput& output, const PreviewedEntry& entry,
                   const OutputPlacement& placement, std::optional<SkipReason> skip) {
  if (!skip) {
    output.host_path = placement.host_path;
    return;
  }
  output.skip_reason = skip_phrase(*skip);
  output.skip_subject = skip_subject(entry.archive_name, entry.index, placement.host_path,
                                     placement.skip, output.suffix);
}

PlannedOutput image_output(OutputKind kind, const PreviewedEntry& entry, const OutputName& base,
                           const GraphicsHeader& header, std::uint64_t offset, std::uint64_t size,
                           ImageFileType images) {
  PlannedOutput output;
  output.kind = kind;
  const OutputName name = graphics_output_name(base, header.offset_x, header.offset_y, images);
  // Set before `place_planned`, which reads the suffix to build the subject of a skip line.
  output.suffix = name.suffix;
  const OutputPlacement placement = place_output(name.joined());
  // Either kind of skip leaves an image without a path, because the converted file is the only
  // thing written under this name; `placement.skip` gives the reason when both are set.
  place_planned(output, entry, placement, placement.skip ? placement.skip : placement.raw_skip);
  output.shape = {header.width, header.height, header.pixel_type, header.compression};
  output.record_offset = offset;
  output.record_size = size;
  return output;
}

// The outputs a conversion writes, kept in memory and placed as extraction
// places them; those it skips are kept without a path, and print nothing.
class RecordedOutput final : public OutputFiles {
 public:
  explicit RecordedOutput(const PreviewedEntry& entry) : entry_(entry) {}
  RecordedOutput(const RecordedOutput&) = delete;
  RecordedOutput& operator=(const RecordedOutput&) = delete;

  void write_file(const OutputName& name, std::initializer_list<Bytes> pieces) override {
    ConvertedOutput output;
    output.host_path = place_converter_output(name);
    // The pieces are joined into one buffer owned by the output; `bytes` stays empty until
    // `outputs_by_conversion` points it there.
    for (Bytes piece : pieces) output.image.insert(output.image.end(), piece.begin(), piece.end());
    // A later write under the same name replaces the earlier one, as on disk.
    if (output.host_path) {
      std::erase_if(outputs,
                    [&](const ConvertedOutput& o) { return o.host_path == output.host_path; });
    }
    outputs.push_back(std::move(output));
  }
  void skip_output(const OutputName&, std::string_view) override { outputs.emplace_back(); }
  void skip_output_short_of_memory(const OutputName& name) override {
    // Leaves the whole conversion at once, so the outputs recorded so far are lost to the caller,
    // who gets only the path of this image.
    throw ImageShortOfMemory(place_converter_output(name));
  }
  // The raw write of the whole entry, after the converters declined it.
  void write_raw(Bytes bytes) {
    if (entry_.raw_skip) {
      outputs.emplace_back();
      return;
    }
    std::erase_if(outputs,
                  [&](const ConvertedOutput& o) { return o.host_path == entry_.host_path; });
    // `image` stays empty and `bytes` views the caller's entry, so nothing is copied.
    outputs.push_back({entry_.host_path, {}, bytes});
  }
  void report_failed_member(std::string_view, std::uint32_t) override {}

  std::vector<ConvertedOutput> outputs;

 private:
  const PreviewedEntry& entry_;
};

}  // namespace

std::optional<std::string> place_converter_output(const OutputName& name) {
  const OutputPlacement placement = place_output(name.joined());
  if (placement.skip || placement.raw_skip) return std::nullopt;
  return placement.host_path;
}

// Cuts the suffix off by length: "a/b+x4y8.bmp" with the suffix "+x4y8.bmp" is 12 characters less
// 9, which leaves "a/b".
std::optional<std::string> image_name(const PlannedOutput& output) {
  // What a converter adds is ASCII, the same in the host's form of the name.
  if (output.kind == OutputKind::raw || !output.host_path || output.suffix.empty() ||
      !output.host_path->ends_with(output.suffix)) {
    return std::nullopt;
  }
  return output.host_path->substr(0, output.host_path->size() - output.suffix.size());
}

// The result is a view into `host_path` and lives no longer than it. A path without an extension
// gives an empty one, which every host path ends with, so the whole host path comes back.
std::optional<std::string_view> converted_name_stem(std::string_view archive_path,
                                                    std::string_view host_path) {
  const std::string_view extension = archive_path.substr(file_prefix_length(archive_path));
  // Bytes outside ASCII may read otherwise on the host with or without it.
  const bool ascii = std::all_of(extension.begin(), extension.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii || !host_path.ends_with(extension)) return std::nullopt;
  return host_path.substr(0, host_path.size() - extension.size());
}

EntryReader reader_of(Bytes entry) {
  return [entry](std::uint64_t offset, std::size_t count) {
    // Tested first, so that the offset fits `size_t` and the subtraction below cannot wrap. With
    // 100 bytes, offset 90 and count 32, the reader returns the last 10.
    if (offset >= entry.size()) return std::vector<std::uint8_t>();
    const auto start = static_cast<std::size_t>(offset);
    const std::size_t take = std::min(count, entry.size() - start);
    return std::vector<std::uint8_t>(entry.begin() + static_cast<std::ptrdiff_t>(start),
                                     entry.begin() + static_cast<std::ptrdiff_t>(start + take));
  };
}

EntryReader reader_of(const ArchiveFile& archive, const ArchiveEntry& record) {
  // Both are captured by reference, so the reader must not be kept beyond either of them.
  return [&archive, &record](std::uint64_t offset, std::size_t count) {
    const std::uint64_t size = record.data_size;
    if (offset >= size) return std::vector<std::uint8_t>();
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset)));
    // The offset counts from the entry's start and is moved to the archive's here; the sum is made
    // in 64 bits.
    archive.read_exactly(std::uint64_t{record.data_offset} + offset, bytes);
    return bytes;
  };
}

std::vector<PlannedOutput> outputs_by_headers(const PreviewedEntry& entry, const EntryReader& read,
                                              ImageFileType images) {
  const std::uint64_t size = entry.record.data_size;
  const std::string prefix = get_file_prefix(entry.archive_path);
  PlannedOutput raw;
  OutputPlacement own;
  own.host_path = entry.host_path;
  place_planned(raw, entry, own, entry.raw_skip);
  raw.record_size = size;

  const std::vector<std::uint8_t> head = read(0, kGraphicsHeaderSize);
  if (std::optional<GraphicsHeader> header = convertible_header(head, size, images)) {
    return {image_output(OutputKind::graphics, entry, prefix, *header, 0, size, images)};
  }
  // Needs 32 bytes of `head`, so a shorter entry is planned as raw, as is an image record whose
  // header cannot be converted.
  if (!is_composition(head)) return {raw};

  // An image set, member by member as the converter walks it; a member that
  // would fail makes extraction write the entry raw as well.
  std::vector<PlannedOutput> outputs;
  bool all_convert = true;
  CompositionWalk walk(head, size);
  // The read takes its position before `next` moves it on, so each header comes from the member
  // about to be returned.
  while (const std::optional<CompositionMember> member =
             walk.next(read(walk.next_offset(), kGraphicsHeaderSize))) {
    // The converter gives each member every byte to the end of the set.
    if (member->size && member->header &&
        graphics_header_convertible(*member->header, size - member->offset, images)) {
      outputs.push_back(image_output(OutputKind::composition, entry,
                                     composition_member_base(prefix, member->index),
                                     *member->header, member->offset, *member->size, images));
    } else {
      all_convert = false;
    }
  }
  // Comes after the images, as in extraction. A set that counts no members gives an empty list,
  // without even the raw file.
  if (!all_convert) outputs.push_back(raw);
  return outputs;
}

std::vector<ConvertedOutput> outputs_by_conversion(const PreviewedEntry& entry, Bytes bytes,
                                                   ImageFileType images) {
  RecordedOutput recorded(entry);
  // A declined entry and a set converted in part both need the raw file; in the second case the
  // images already recorded stay in front of it.
  if (attempt_conversion(recorded, entry.archive_path, bytes, images) !=
      ConversionResult::converted) {
    recorded.write_raw(bytes);
  }
  // The images' views are made once they no longer move.
  for (ConvertedOutput& output : recorded.outputs) {
    // A raw output already views the entry and is left alone; a skipped one gets an empty view.
    if (output.bytes.empty()) output.bytes = output.image;
  }
  // Moving the outer vector hands over its storage without moving the elements, so the views into
  // their images stay valid.
  return std::move(recorded.outputs);
}

}  // namespace quarvel
