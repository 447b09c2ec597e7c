// What a converter made of one image record, said in one value: nothing it
// takes (declined: the entry is written raw unless another converter takes
// it), the image to write under its name, or the output given up for a
// reason (the record is the converter's, so it is not written raw instead).
// The converter writes and prints nothing; its caller decides what the value
// means for the run.
#pragma once

#include <optional>
#include <utility>

#include "codecs/picture/image_buffer.h"
#include "output/output_name.h"
#include "report/skip_reason.h"

namespace quarvel {

struct ImageConversion {
  enum class Result { declined, converted, skipped };

  static ImageConversion declined() { return {}; }
  static ImageConversion converted(OutputName name, ImageBuffer image) {
    ImageConversion made;
    made.result = Result::converted;
    made.name = std::move(name);
    made.image.emplace(std::move(image));
    return made;
  }
  static ImageConversion skipped(OutputName name, SkipReason reason) {
    ImageConversion made;
    made.result = Result::skipped;
    made.name = std::move(name);
    made.skip_reason = reason;
    return made;
  }

  Result result = Result::declined;
  OutputName name;                        // converted and skipped
  std::optional<ImageBuffer> image;       // converted
  std::optional<SkipReason> skip_reason;  // skipped
};

}  // namespace quarvel
