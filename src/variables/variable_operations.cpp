// The var operations on variables, arrays and strings.

#include <string>

#include "file/encoding.h"
#include "variables/text_codecs.h"
#include "variables/tokenizer.h"
#include "variables/var_operations.h"

namespace velmora {

namespace {

// Arrays larger than this are refused by implode: a script-set size must not make the
// engine build gigabytes of delimiters.
constexpr int32_t kMaxImplodeElements = 1 << 20;
// A joined text longer than this is refused: a long delimiter repeated for every element
// would otherwise ask for gigabytes.
constexpr std::size_t kMaxImplodeBytes = std::size_t{64} << 20;

// Any other word, including an empty or absent parameter, gives -1, which the caller treats as
// "not given" for from and as an error for to.
int encodingCode(const std::string& word) {
  if (word == "sjis") return kCodeSjis;
  if (word == "euc") return kCodeEucJp;
  if (word == "jis") return kCodeJis;
  if (word == "utf8") return kCodeUtf8;
  return -1;
}

// With "local", only the innermost frame's own map is checked, so a main-map variable of that name
// counts as absent. Without it, find looks in the innermost frame first and then the main map.
bool varExist(CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
  bool found;
  if (args.flag("local")) {
    CVelmoraVariables* frame = vars.topFrame();
    found = frame && frame->findHere(args.get("target"));
  } else {
    found = vars.find(args.get("target")) != nullptr;
  }
  vars.setInt(args.get("name"), found ? 1 : 0);
  return false;
}

// The raw draw is 0..65535, and it is written unchanged unless both min and max are present. For
// example, min=1, max=6 gives range 6, and a draw of 40000 gives 40000 % 6 = 4, so the result is
// 5.
bool random(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  int64_t r = static_cast<int64_t>(context.random() % 65536u);
  if (args.has("min") && args.has("max")) {
    int64_t low = args.getInt("min");
    int64_t range = static_cast<int64_t>(args.getInt("max")) - low + 1;
    if (range == 0) return false;  // no defined result: write nothing
    r = low + r % range;
  }
  // The cast through uint32_t wraps any result outside the int32_t range instead of rejecting it.
  vars.setInt(args.get("name"), static_cast<int32_t>(static_cast<uint32_t>(r)));
  return false;
}

// Mode "" or "0" counts bytes, and "1" counts characters in the engine charset. Any other mode
// writes nothing.
bool length(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  const std::string& mode = args.get("mode");
  const std::string& source = args.get("source");
  if (mode.empty() || mode == "0") {
    vars.setInt(args.get("name"), static_cast<int32_t>(source.size()));
  } else if (mode == "1") {
    vars.setInt(args.get("name"), static_cast<int32_t>(countCharacters(source, context.charset)));
  }
  return false;
}

// The result is a byte offset. An empty search string is found at 0.
bool findText(CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
  std::size_t at = args.get("source").find(args.get("string"));
  vars.setInt(args.get("name"), at == std::string::npos ? -1 : static_cast<int32_t>(at));
  return false;
}

// Both values are byte counts, and position + length may equal the size. With source "abcdef",
// position 2 and length 3 give "cde", while position 4 and length 3 give 7 > 6, which is an error
// and writes nothing.
bool substr(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  int64_t position = args.getInt("position");
  int64_t count = args.getInt("length");
  const std::string& source = args.get("source");
  if (position < 0 || count < 0) {
    context.error("positionパラメータまたはlengthパラメータに負の値が設定されています。");
    return true;
  }
  if (position + count > static_cast<int64_t>(source.size())) {
    context.error(
        "positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
    return true;
  }
  vars.setString(args.get("name"), std::string_view(source).substr(position, count));
  return false;
}

// Reads source.size and then source.0 to source.(n-1). Missing elements join as "", and a size of
// 0 or less writes "".
bool implode(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  if (!args.has("source")) return false;
  const std::string& source = args.get("source");
  const std::string delimiter = args.getOr("delimiter", ",");
  int32_t n = vars.getInt(source + ".size");
  if (n > kMaxImplodeElements) return false;
  std::string joined;
  for (int32_t i = 0; i < n; ++i) {
    const std::string element = vars.getString(source + "." + std::to_string(i));
    const std::size_t added = (i > 0 ? delimiter.size() : 0) + element.size();
    // Comparing against the remaining room avoids overflow in the sum. joined never exceeds the
    // limit, so the subtraction cannot wrap.
    if (added > kMaxImplodeBytes - joined.size()) {
      context.error("連結した文字列が長すぎるため、代入しません。");
      return true;
    }
    if (i > 0) joined += delimiter;
    joined += element;
  }
  vars.setString(args.get("name"), joined);
  return false;
}

// Writes name.size and name.0 upward. Elements beyond the new size from an earlier array stay in
// place. With the default "," and "\", the source a,b\,c gives size 2 with "a" and "b,c".
bool explode(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  if (!args.has("source")) return false;
  auto pieces = tokenize(args.get("source"), args.getOr("delimiter", ","),
                         args.getOr("escape", "\\"), context.charset);
  const std::string& name = args.get("name");
  vars.setInt(name + ".size", static_cast<int32_t>(pieces.size()));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    vars.setString(name + "." + std::to_string(i), pieces[i]);
  }
  return false;
}

// The "to" parameter is checked for presence before "source", and for validity only after "from"
// has been resolved.
bool convertEncoding(CVelmoraVariables& vars, const VarArgs& args, VarContext& context) {
  if (!args.has("to")) {
    context.error("変換先文字コード(to)の指定がありません。");
    return true;
  }
  if (!args.has("source")) {
    context.error("変換元(source)の指定がありません。");
    return true;
  }
  const std::string& source = args.get("source");
  int from = encodingCode(args.get("from"));
  // When "from" is absent or not a known word, the source encoding is taken from detectCode on the
  // text itself.
  if (from < 0) from = detectCode(source, 8192);
  int to = encodingCode(args.get("to"));
  if (to < 0) {
    context.error("変換先文字コード(to)の指定が不正です。");
    return true;
  }
  vars.setString(args.get("name"), convertCode(source, from, to));
  return false;
}

// An operation that writes name := f(source).
template <std::string (*F)(std::string_view)>
bool transform(CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
  // The function is a template argument, so each registration below is a distinct plain function
  // with no captured state.
  vars.setString(args.get("name"), F(args.get("source")));
  return false;
}

// Keys shorter than 20 bytes store an empty string. Otherwise the 20-byte digest is stored as 28
// Base64 characters.
bool hmacSha1Base64(CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
  const std::string& key = args.get("key");
  std::string result;
  if (key.size() >= 20) result = base64Encode(hmacSha1(args.get("message"), key));
  vars.setString(args.get("name"), result);
  return false;
}

}  // namespace

// add replaces any earlier entry of the same name, so a later registration of a name overrides
// this one.
void addVariableOperations(CVarOperations& operations) {
  operations.add("var_exist", varExist);
  // An empty name reaches the store's remove(""), which clears every main-map variable except the
  // "s." ones.
  operations.add("delete", [](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
    vars.remove(args.get("name"));
    return false;
  });
  // Only the size is reset to 0. Existing name.N elements remain in the store.
  operations.add("array", [](CVelmoraVariables& vars, const VarArgs& args, VarContext&) {
    vars.setInt(args.get("name") + ".size", 0);
    return false;
  });
  operations.add("random", random);
  operations.add("length", length);
  operations.add("find", findText);
  operations.add("substr", substr);
  operations.add("implode", implode);
  operations.add("explode", explode);
  operations.add("convert_encoding", convertEncoding);
  operations.add("to_utf8", transform<sjisToUtf8>);
  operations.add("to_sjis", transform<utf8ToSjis>);
  operations.add("character_reference_to_utf8", transform<characterReferencesToUtf8>);
  operations.add("url_encode", transform<urlEncode>);
  operations.add("url_decode", transform<urlDecode>);
  operations.add("base64_encode", transform<base64Encode>);
  operations.add("hmac_sha1_base64", hmacSha1Base64);
}

}  // namespace velmora
