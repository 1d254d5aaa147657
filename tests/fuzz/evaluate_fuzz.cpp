// Feeds arbitrary text to the expression evaluator, with a local frame and a few
// variables of each kind in place; the same bytes then go
// through the tokenizer and the text decoders of the var tag.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "variables/text_codecs.h"
#include "variables/tokenizer.h"
#include "variables/velmora_variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velmora::CVelmoraVariables vars;
  vars.addQuote('\'');
  vars.setCharset(size > 0 ? data[0] % 3 : 0);
  vars.setInt("f.i", 3);
  vars.setString("f.s", "05");
  vars.setString("g.x", "abc");
  vars.pushFrame();
  vars.topFrame()->setString("n", "4");
  vars.evaluate(text);
  vars.evaluate(text);  // temporaries and nodes are reused on the second run
  velmora::tokenize(text, ",", "\\", vars.charset());
  velmora::urlDecode(text);
  velmora::characterReferencesToUtf8(text);
  return 0;
}
