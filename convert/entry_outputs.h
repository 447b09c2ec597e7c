// The files extraction writes for one file entry: told from the record
// headers alone (what the lister shows), or by running the conversion attempt
// on the entry's bytes (what the packer compares a tree with).
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "codecs/picture/image_file_type.h"
#include "convert/extraction_preview.h"
#include "output/output_name.h"

namespace quarvel {

enum class OutputKind { raw, graphics, composition };

struct ImageShape {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint8_t pixel_type = 0;
  std::uint8_t compression = 0;
};

struct PlannedOutput {
  OutputKind kind = OutputKind::raw;
  // Where it lands relative to the working directory; nothing when
  // extraction skips it (`skip_reason` says why, `skip_subject` what the skip
  // line names; `suffix` is what the converter added to the entry's path
  // less its extension).
  std::optional<std::string> host_path;
  std::string skip_reason;
  std::string skip_subject;
  std::string suffix;
  ImageShape shape;                 // images only
  std::uint64_t record_offset = 0;  // the image record's first byte in the entry
  std::uint64_t record_size = 0;    // bytes of the record (a whole entry for a single image)
};

// Up to `count` bytes of the entry from `offset` on (fewer where it ends).
using EntryReader =
    std::function<std::vector<std::uint8_t>(std::uint64_t offset, std::size_t count)>;

// The outputs in the order extraction writes them, with images as files of
// type `images`, as far as the headers tell: an image whose planes would not
// decode is taken to convert.
std::vector<PlannedOutput> outputs_by_headers(const PreviewedEntry& entry, const EntryReader& read,
                                              ImageFileType images = ImageFileType::bmp);

// The name an image's files share, which selects them all: the path less
// what the converter added ("gfx/icons" for "gfx/icons+001.bmp"). Nothing for
// a raw output or one extraction skips.
std::optional<std::string> image_name(const PlannedOutput& output);

// Every character a converter adds to the entry's path without its extension
// ("+001", "+x4y8", ".bmp", ".png"), and the host form of that stem, when
// its host path tells it (the extension is ASCII): every image output of
// the entry, and every image's name, is the stem followed by such
// characters only. A pattern that no such path can match selects none of
// them, and their headers need not be read.
inline constexpr std::string_view kConverterNameCharacters = "+0123456789xy.bmpng";
std::optional<std::string_view> converted_name_stem(std::string_view archive_path,
                                                    std::string_view host_path);

// Where extraction writes a name a converter made, relative to the working
// directory; nothing when it skips it (a suffix can pass a limit the entry's
// own path kept).
std::optional<std::string> place_converter_output(const OutputName& name);

// A reader over bytes in memory.
EntryReader reader_of(Bytes entry);

// A reader of the entry `record` of `archive`, which reads only what is
// asked for (record headers, never whole entries). Both must outlive it.
EntryReader reader_of(const ArchiveFile& archive, const ArchiveEntry& record);

struct ConvertedOutput {
  std::optional<std::string> host_path;  // nothing for an output extraction skips
  // The file's bytes: a converted image's own, or a view of the entry's
  // bytes for the raw write (no copy of a large entry).
  std::vector<std::uint8_t> image;
  Bytes bytes;
};

// An image whose pixels did not fit in memory. Extraction skips it with a
// line; a caller that compares what extraction writes with files it finds
// cannot, or the image's file would look like one the archive lacks.
struct ImageShortOfMemory : std::bad_alloc {
  explicit ImageShortOfMemory(std::optional<std::string> path) : host_path(std::move(path)) {}
  const char* what() const noexcept override { return "not enough memory for an image"; }
  std::optional<std::string> host_path;  // where extraction would write it
};

// What extraction writes for the entry whose bytes are `bytes`, running the
// same conversion attempt (images as files of type `images`), in memory; the
// outputs view `bytes`, which must outlive them. Throws ImageShortOfMemory
// for an image that does not fit in memory.
std::vector<ConvertedOutput> outputs_by_conversion(const PreviewedEntry& entry, Bytes bytes,
                                                   ImageFileType images = ImageFileType::bmp);

}  // namespace quarvel
