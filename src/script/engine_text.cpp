/*
 * Converts UTF-8 engine messages into the given charset: Shift_JIS and EUC-JP are converted, and
 * any other value returns the bytes unchanged.
 */
#include "script/engine_text.h"

#include "file/encoding.h"
#include "file/process_state.h"

namespace velmora {

std::string engineText(std::string_view utf8, int charset) {
  switch (charset) {
    case kCharsetSjis:
      return utf8ToSjis(utf8);
    case kCharsetEucJp:
      return convertCode(utf8, kCodeUtf8, kCodeEucJp);
    default:
      return std::string(utf8);
  }
}

}  // namespace velmora
