// The files extraction writes for one previewed file entry: told from the
// record headers alone (what the lister shows), or by running the conversion
// attempt on the entry's bytes (what the packer compares a tree with).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/planned_outputs.h"
#include "pack/extraction_preview.h"
#include "support/bytes.h"

namespace quarvel {

// The outputs in the order extraction writes them, as far as the headers
// tell: an image whose planes would not decode is taken to convert.
std::vector<PlannedOutput> outputs_by_headers(const PreviewedEntry& entry, const EntryReader& read);

struct ConvertedOutput {
  std::optional<std::string> host_path;  // nothing for an output extraction skips
  // The file's bytes: a converted image's own, or a view of the entry's
  // bytes for the raw write (no copy of a large entry).
  std::vector<std::uint8_t> image;
  Bytes bytes;
};

// What extraction writes for the entry whose bytes are `bytes`, running the
// same conversion attempt, in memory; the outputs view `bytes`, which must
// outlive them.
std::vector<ConvertedOutput> outputs_by_conversion(const PreviewedEntry& entry, Bytes bytes);

}  // namespace quarvel
