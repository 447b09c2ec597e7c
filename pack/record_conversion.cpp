#include "pack/record_conversion.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

#include "base/checked_size.h"
#include "codecs/picture/bmp_reader.h"

namespace quarvel {
namespace {

constexpr std::size_t kPaletteEntries = 256;

// An image's pixel type is always one that records hold.
std::uint32_t bytes_per_pixel(std::uint8_t pixel_type) {
  return bytes_per_pixel_of(pixel_type).value();
}

// Includes the fill bytes: a 24-bit row 3 pixels wide holds 9 bytes and takes 12.
std::size_t stride_of(std::uint32_t width, std::uint8_t pixel_type) {
  return static_cast<std::size_t>(padded_stride(width, bytes_per_pixel(pixel_type)).value());
}

// A blank image of the type, its rows ready to be filled.
RecordImage blank(const PictureFile& picture, std::uint8_t pixel_type) {
  RecordImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.pixel_type = pixel_type;
  // Later loops write pixel bytes only, so the fill bytes keep these zeros.
  image.pixels.assign(stride_of(picture.width, pixel_type) * picture.height, 0);
  if (pixel_type == kPixelType8Bit) image.palette.assign(kPaletteEntries * 4, 0);
  return image;
}

// Where the picture's pixel (x, y), y counted from the top, lies in a record.
std::size_t record_offset(const RecordImage& image, std::uint32_t x, std::uint32_t y) {
  // In an image 4 rows high, y 0 lies in stored row 3 and y 3 in row 0. y must be below the
  // height, or the unsigned subtraction wraps.
  return (image.height - 1 - y) * stride_of(image.width, image.pixel_type) +
         std::size_t{x} * bytes_per_pixel(image.pixel_type);
}

const std::uint8_t* rgba_at(const PictureFile& picture, std::uint32_t x, std::uint32_t y) {
  return picture.rgba.data() + (std::size_t{y} * picture.width + x) * 4;
}

// Looks at the fourth byte of each pixel; a picture without pixels counts as opaque.
bool fully_opaque(const PictureFile& picture) {
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) {
    if (picture.rgba[i] != 255) return false;
  }
  return true;
}

RecordConversion refused(std::string why) {
  return {std::nullopt, std::move(why)};
}

// The one alpha value every pixel of a 32-bit image has, or nothing.
std::optional<std::uint8_t> uniform_alpha(const RecordImage& image) {
  // An empty image has no first pixel to read, so it is answered before the access below.
  if (image.width == 0 || image.height == 0) return 255;
  const std::uint8_t first = image.pixels[3];
  const std::size_t stride = stride_of(image.width, image.pixel_type);
  for (std::uint32_t r = 0; r < image.height; ++r) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (image.pixels[r * stride + std::size_t{x} * 4 + 3] != first) return std::nullopt;
    }
  }
  return first;
}

// Swaps red and blue on the way into the record. An override, when given, replaces the alpha of
// every pixel; without one the picture's own alpha is stored. Neither matters for a 24-bit image,
// which has no fourth byte to write.
RecordImage true_colour(const PictureFile& picture, std::uint8_t pixel_type,
                        std::optional<std::uint8_t> alpha_override) {
  RecordImage image = blank(picture, pixel_type);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* in = rgba_at(picture, x, y);
      std::uint8_t* out = image.pixels.data() + record_offset(image, x, y);
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      if (pixel_type == kPixelType32Bit) out[3] = alpha_override.value_or(in[3]);
    }
  }
  return image;
}

// Where a pixel is fully transparent both in the original and in the new
// image, the original's colour stays: editors do not keep the colour of
// pixels nobody sees (some write black), and saving them unchanged is no
// edit.
void keep_hidden_colours(RecordImage& image, const RecordImage& original) {
  if (image.width != original.width || image.height != original.height) return;
  const std::size_t stride = stride_of(image.width, image.pixel_type);
  for (std::uint32_t r = 0; r < image.height; ++r) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::size_t at = r * stride + std::size_t{x} * 4;
      if (image.pixels[at + 3] == 0 && original.pixels[at + 3] == 0) {
        std::copy_n(original.pixels.begin() + static_cast<std::ptrdiff_t>(at), 3,
                    image.pixels.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
  }
}

// Packs red, green and blue from high to low, so 1, 2, 3 becomes 0x010203. Alpha is dropped, so
// callers that care about it must check it first.
std::uint32_t colour_key(const std::uint8_t* rgba) {
  return std::uint32_t{rgba[0]} << 16 | std::uint32_t{rgba[1]} << 8 | rgba[2];
}

// Gives the same key as a picture's pixel of that colour, though the palette stores blue first.
// The reserved byte is ignored, so entries differing only there count as one colour.
std::uint32_t entry_key(const std::vector<std::uint8_t>& palette, std::size_t entry) {
  const std::uint8_t* e = palette.data() + entry * 4;
  return std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
}

// A palette file as it is: its indices, and its entries in their places over
// `base` (whose entries past the file's own count are kept). The fourth
// bytes are the file's where its colour table holds any that is not 0;
// otherwise (editors write 0, a PNG has none) they are the base's.
RecordImage indexed_as_is(const PictureFile& picture, const std::vector<std::uint8_t>& base) {
  RecordImage image = blank(picture, kPixelType8Bit);
  image.palette = base;
  const std::vector<std::uint8_t>& fourth = picture.palette_fourth_bytes;
  const bool own_fourth_bytes = holds_palette_fourth_bytes(picture);
  for (std::size_t i = 0; i < picture.palette.size() && i < kPaletteEntries; ++i) {
    image.palette[i * 4] = picture.palette[i][2];
    image.palette[i * 4 + 1] = picture.palette[i][1];
    image.palette[i * 4 + 2] = picture.palette[i][0];
    if (own_fourth_bytes && i < fourth.size()) image.palette[i * 4 + 3] = fourth[i];
  }
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      image.pixels[record_offset(image, x, y)] =
          picture.indices[std::size_t{y} * picture.width + x];
    }
  }
  return image;
}

// A true-colour picture of at most 256 colours as indices into the
// original's palette: a pixel keeps its original index where that entry
// still has its colour, takes the first entry of its colour otherwise, and
// colours no entry has go, in order of first appearance, into entries no
// pixel uses. Nothing when they do not fit (only when reusing every
// original index spends entries on repeated colours).
std::optional<RecordImage> indexed_over(const PictureFile& picture, const RecordImage& original,
                                        bool keep_original_indices) {
  RecordImage image = blank(picture, kPixelType8Bit);
  image.palette = original.palette;
  std::unordered_map<std::uint32_t, std::uint8_t> first_entry;
  for (std::size_t e = 0; e < kPaletteEntries; ++e) {
    // emplace leaves an existing key alone, so a colour repeated in the palette maps to its lowest
    // entry.
    first_entry.emplace(entry_key(original.palette, e), static_cast<std::uint8_t>(e));
  }
  // Positions correspond only between images of equal size; otherwise an old index says nothing
  // about the pixel.
  const bool same_size = original.width == picture.width && original.height == picture.height;
  std::array<bool, kPaletteEntries> used{};
  std::vector<std::uint32_t> new_colours;
  std::unordered_map<std::uint32_t, std::size_t> new_colour_slot;
  // -1 marks a pixel whose colour the original palette lacks; its entry is known only after the
  // whole picture has been seen.
  std::vector<std::int32_t> chosen(std::size_t{picture.width} * picture.height, -1);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint32_t key = colour_key(rgba_at(picture, x, y));
      std::int32_t entry = -1;
      if (keep_original_indices && same_size) {
        const std::uint8_t was = original.pixels[record_offset(original, x, y)];
        if (entry_key(original.palette, was) == key) entry = was;
      }
      if (entry < 0) {
        if (auto found = first_entry.find(key); found != first_entry.end()) entry = found->second;
      }
      if (entry >= 0) {
        // A used entry must keep its colour, so it is barred from receiving a new one below.
        used[static_cast<std::size_t>(entry)] = true;
      } else if (new_colour_slot.emplace(key, new_colours.size()).second) {
        // The map took the list's size before this push, so a colour's slot is its index here: the
        // first new colour gets 0, the next 1, and repeats add nothing.
        new_colours.push_back(key);
      }
      chosen[std::size_t{y} * picture.width + x] = entry;
    }
  }
  // New colours are appended after the last entry the original shows, then
  // take other entries it never shows, and only then those of colours the
  // edit dropped.
  std::array<bool, kPaletteEntries> shown{};
  for (std::uint32_t y = 0; y < original.height; ++y) {
    for (std::uint32_t x = 0; x < original.width; ++x) {
      shown[original.pixels[record_offset(original, x, y)]] = true;
    }
  }
  // Stays 0 when the original has no pixels; entry 0 is then passed over by the first pass below
  // but reached by the second.
  std::size_t last_shown = 0;
  for (std::size_t e = 0; e < kPaletteEntries; ++e) {
    if (shown[e]) last_shown = e;
  }
  std::vector<std::uint8_t> slot_of_new;
  // Adds free entries in rising order until each new colour has one. The search through those
  // already taken matters because the passes overlap, and one entry must not serve two colours.
  auto take_free = [&](std::size_t from, bool shown_before) {
    for (std::size_t e = from; e < kPaletteEntries && slot_of_new.size() < new_colours.size();
         ++e) {
      if (!used[e] && shown[e] == shown_before &&
          std::find(slot_of_new.begin(), slot_of_new.end(), e) == slot_of_new.end()) {
        slot_of_new.push_back(static_cast<std::uint8_t>(e));
      }
    }
  };
  // If the original shows entries 0 to 9 and 200, and the picture uses no others, three new
  // colours take 201 to 203. Only when 201 to 255 run out does the second pass go back to 10.
  take_free(last_shown + 1, false);
  take_free(0, false);
  take_free(0, true);
  if (slot_of_new.size() < new_colours.size()) return std::nullopt;
  for (std::size_t i = 0; i < new_colours.size(); ++i) {
    // Blue, green, red and a reserved zero, as the colour is packed.
    store_u32(image.palette, std::size_t{slot_of_new[i]} * 4, new_colours[i]);
  }
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::int32_t entry = chosen[std::size_t{y} * picture.width + x];
      // Each pixel marked -1 registered its colour in the first loop, so this lookup finds a slot
      // and never inserts one.
      image.pixels[record_offset(image, x, y)] =
          entry >= 0 ? static_cast<std::uint8_t>(entry)
                     : slot_of_new[new_colour_slot[colour_key(rgba_at(picture, x, y))]];
    }
  }
  return image;
}

// Counts colours regardless of alpha, which is enough because the caller has already refused
// pictures that are not opaque.
std::size_t colour_count(const PictureFile& picture) {
  std::unordered_set<std::uint32_t> colours;
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    colours.insert(colour_key(picture.rgba.data() + i));
  }
  return colours.size();
}

// The colour the image shows at the picture's pixel (x, y), packed as
// colour_key packs it.
std::uint32_t shown_key(const RecordImage& image, std::uint32_t x, std::uint32_t y) {
  return entry_key(image.palette, image.pixels[record_offset(image, x, y)]);
}

// Whether an 8-bit image made of the picture gives some pixel that still
// shows the original's colour another index than the original's (an editor
// that rebuilt the palette moves them).
bool moves_unchanged_pixels(const RecordImage& image, const PictureFile& picture,
                            const RecordImage& original) {
  if (image.width != original.width || image.height != original.height) return false;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::size_t at = record_offset(image, x, y);
      if (image.pixels[at] != original.pixels[at] &&
          colour_key(rgba_at(picture, x, y)) == shown_key(original, x, y)) {
        return true;
      }
    }
  }
  return false;
}

RecordConversion to_8bit(const PictureFile& picture, const RecordImage& original) {
  if (!fully_opaque(picture)) {
    return refused(
        "has transparency, and the 8-bit image it replaces has none: make every pixel opaque, or "
        "save it without an alpha channel");
  }
  if (!picture.palette.empty()) {
    // The file's palette as it stands, unless that moves pixels whose colour
    // did not change: then the picture is mapped onto the original's
    // palette by its colours, as a true-colour file is.
    RecordImage as_is = indexed_as_is(picture, original.palette);
    if (moves_unchanged_pixels(as_is, picture, original)) {
      if (std::optional<RecordImage> mapped = indexed_over(picture, original, true)) {
        return {std::move(mapped), {}};
      }
    }
    return {std::move(as_is), {}};
  }
  const std::size_t colours = colour_count(picture);
  if (colours > kPaletteEntries) {
    return refused("has " + std::to_string(colours) +
                   " colours, and the 8-bit image it replaces holds at most 256: reduce it to 256 "
                   "colours or fewer (a palette image) and save it again");
  }
  std::optional<RecordImage> image = indexed_over(picture, original, true);
  if (!image) image = indexed_over(picture, original, false);
  return {std::move(image), {}};
}

}  // namespace

bool holds_palette_fourth_bytes(const PictureFile& picture) {
  const std::vector<std::uint8_t>& fourth = picture.palette_fourth_bytes;
  return std::any_of(fourth.begin(), fourth.end(), [](std::uint8_t b) { return b != 0; });
}

std::optional<RecordImage> record_image_of_bmp(Bytes bmp) {
  ImageRead read;
  std::array<std::uint32_t, kPaletteEntries> palette{};
  std::uint32_t palette_count = 0;
  if (!decode_bmp(bmp, 0, read, &palette_count, palette.data()).ok()) return std::nullopt;
  RecordImage image;
  image.width = read.width;
  image.height = read.height;
  const std::optional<PixelType> type = pixel_type_with(read.bytes_per_pixel);
  if (!type) return std::nullopt;
  image.pixel_type = type->value;
  // Copied out because the decoder's buffer belongs to the local read result and ends with it.
  image.pixels.assign(read.pixels.get(), read.pixels.get() + read.length);
  if (image.pixel_type == kPixelType8Bit) {
    image.palette.assign(kPaletteEntries * 4, 0);
    // Entries past the file's count stay zero, so the palette has its full 256 entries either way.
    for (std::size_t e = 0; e < palette_count && e < kPaletteEntries; ++e) {
      store_u32(image.palette, e * 4, palette[e]);
    }
  }
  return image;
}

RecordConversion convert_for_record(const PictureFile& picture, const RecordImage& original) {
  switch (original.pixel_type) {
    case kPixelType32Bit: {
      const std::optional<std::uint8_t> alpha = uniform_alpha(original);
      if (picture.has_alpha) {
        // An editor that read the image as opaque and was then given an
        // alpha channel makes every pixel opaque.
        if (!alpha && fully_opaque(picture)) {
          return refused(
              "opaque everywhere, and the image it replaces has transparency: the editor did not "
              "read the transparency; edit the file quarvel --png extracts instead");
        }
        RecordImage image = true_colour(picture, kPixelType32Bit, std::nullopt);
        keep_hidden_colours(image, original);
        return {std::move(image), {}};
      }
      if (!alpha) {
        return refused(
            "the image it replaces has transparency that this file does not hold: edit the file "
            "quarvel --png extracts instead, which keeps it");
      }
      return {true_colour(picture, kPixelType32Bit, alpha), {}};
    }
    case kPixelType24Bit:
      if (!fully_opaque(picture)) {
        return refused(
            "has transparency, and the 24-bit image it replaces has none: make every pixel "
            "opaque, or save it without an alpha channel");
      }
      return {true_colour(picture, kPixelType24Bit, std::nullopt), {}};
    default:
      return to_8bit(picture, original);
  }
}

RecordConversion convert_for_new_record(const PictureFile& picture) {
  // Alpha that is 255 throughout does not cost a palette file its 8-bit form. A palette file with
  // real transparency does become 32-bit, since 8-bit records hold no alpha.
  if (picture.has_alpha && !(picture.palette.size() > 0 && fully_opaque(picture))) {
    return {true_colour(picture, kPixelType32Bit, std::nullopt), {}};
  }
  if (!picture.palette.empty()) {
    // With no original to inherit from, entries the file does not define are zero.
    return {indexed_as_is(picture, std::vector<std::uint8_t>(kPaletteEntries * 4, 0)), {}};
  }
  return {true_colour(picture, kPixelType24Bit, std::nullopt), {}};
}

bool shows_as(const PictureFile& picture, const RecordImage& image) {
  if (picture.width != image.width || picture.height != image.height) return false;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* in = rgba_at(picture, x, y);
      const std::uint8_t* at = image.pixels.data() + record_offset(image, x, y);
      // Palette entries and true-colour pixels both start with blue, green, red, so one pointer
      // serves the comparison for every type.
      const std::uint8_t* colour =
          image.pixel_type == kPixelType8Bit ? image.palette.data() + std::size_t{*at} * 4 : at;
      // Types without alpha count as 255, so a single transparent pixel in the picture makes the
      // two differ.
      const std::uint8_t alpha = image.pixel_type == kPixelType32Bit ? at[3] : 255;
      if (in[0] != colour[2] || in[1] != colour[1] || in[2] != colour[0] || in[3] != alpha) {
        return false;
      }
    }
  }
  return true;
}

bool same_record_image(const RecordImage& a, const RecordImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixel_type != b.pixel_type) return false;
  // Reserved bytes count here too. Images that are not 8-bit carry empty palettes, which compare
  // equal.
  if (a.palette != b.palette) return false;
  const std::size_t stride = stride_of(a.width, a.pixel_type);
  // The row without its fill: at 24 bits and 5 pixels wide, 15 of each 16 stored bytes are
  // compared. Whole buffers could differ in the fill alone and report a change nobody can see.
  const std::size_t row = std::size_t{a.width} * bytes_per_pixel(a.pixel_type);
  for (std::uint32_t r = 0; r < a.height; ++r) {
    const auto start = static_cast<std::ptrdiff_t>(r * stride);
    if (!std::equal(a.pixels.begin() + start,
                    a.pixels.begin() + start + static_cast<std::ptrdiff_t>(row),
                    b.pixels.begin() + start)) {
      return false;
    }
  }
  return true;
}

}  // namespace quarvel
