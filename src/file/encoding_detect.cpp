// detectCode: byte-order marks, NUL patterns, escape sequences, and for 8-bit text a
// score of each Japanese code against a table of common characters.

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "file/encoding.h"
#include "file/utf8_decode.h"

namespace velmora {

namespace {

constexpr int64_t kMalformedCost = 395578;
constexpr size_t kExamined = 256;

// Common Japanese characters, most frequent first: particles and inflection kana,
// punctuation, katakana, then everyday kanji. Weights fall with the rank.
constexpr const char* kCommonCharacters =
    "のにはをたがでてとしいかなるれらもっうこすまりあくきけどおんよだそせちわつえやみじめ"
    "ばねひろほびごげずぶべぐむふへぎざぜぞづぱぴぷぺぽょゃゅぁぃぅぇぉゆぬ"
    "、。「」ー…！？『』（）・　〜"
    "ンストルイクリラタシアドレカコマプロフッテジメバデブナキサグミオニュャョィェォウエセソ"
    "チツノハヒヘホムモヤユヨワヲゴザズゼゾダギゲボベビポパピペヴ"
    "日一人年大十二本中長出三時行見月分後前生五間上東四今金九入学高円子外八六下来気小七山"
    "話女北午百書先名川千水半男西電校語土木聞食車何南万毎白天母火右読友左休父雨私彼自言思"
    "手事目方者会当同合法国部的地場家心意所物動体身声顔知感僕俺君様明使作力理道新開考持通"
    "問題最全好続次少多強色夜朝屋待違変頭口足指眼笑泣走立座帰戻起終始死殺愛恋夢世界空海風"
    "光花音姿姉妹兄弟達誰度向頼味面記憶部分相手入由気持急早遅近遠昔信答返葉教室授業放課休"
    "店買売町駅道路家族結婚約束仕事社員長先輩後輩同級医者病院薬情報番号電話連絡必要可能無"
    "関係実際本当特別普通簡単大丈夫心配安全危険正直嘘真剣勝負戦闘魔法剣力王姫神様悪魔天使"
    "少年少女彼女自分一緒今日明日昨日毎日今朝今夜時間場所理由意味方法問題世界";

struct FrequencyTables {
  std::vector<uint16_t> sjis;  // by two-byte code (lead << 8 | trail)
  std::vector<uint16_t> euc;   // by two-byte code
  std::vector<uint16_t> utf8;  // by code point (every listed character is in the BMP)
};

// Any other character of JIS rows 1-8 and 13 (symbols, kana, full-width letters) and of
// the level 1 kanji rows 16-47. Half-width katakana get no weight: each EUC-JP pair reads
// as two of them in Shift_JIS, so weighting them would turn EUC-JP text into Shift_JIS.
constexpr uint16_t kSymbolWeight = 200;
constexpr uint16_t kLevel1KanjiWeight = 300;

// The two-byte code of a converted character; 0 for anything else.
uint16_t codeOf(const std::string& bytes) {
  if (bytes.size() == 2) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                 static_cast<unsigned char>(bytes[1]));
  }
  return 0;
}

// The ranked characters with their weights, then the JIS rows at low weights; an earlier
// entry of the same character wins.
std::vector<std::pair<char16_t, uint16_t>> weightedCharacters() {
  std::vector<std::pair<char16_t, uint16_t>> list;
  const std::u16string ranked = utf8ToUtf16(kCommonCharacters);
  for (size_t rank = 0; rank < ranked.size(); ++rank) {
    list.emplace_back(ranked[rank], static_cast<uint16_t>(1000 + 60000 / (rank + 4)));
  }
  const auto addRows = [&list](int first, int last, uint16_t weight) {
    std::string rows;  // EUC-JP form: row and cell + 0xA0
    for (int row = first; row <= last; ++row) {
      for (int cell = 0xA1; cell <= 0xFE; ++cell) {
        rows.push_back(static_cast<char>(row + 0xA0));
        rows.push_back(static_cast<char>(cell));
      }
    }
    for (char16_t c : utf8ToUtf16(convertCode(rows, kCodeEucJp, kCodeUtf8))) {
      if (c != 0xFFFD) list.emplace_back(c, weight);
    }
  };
  addRows(1, 8, kSymbolWeight);
  addRows(13, 13, kSymbolWeight);
  addRows(16, 47, kLevel1KanjiWeight);
  return list;
}

void note(std::vector<uint16_t>& table, size_t index, uint16_t weight) {
  if (index != 0 && index < table.size() && table[index] == 0) table[index] = weight;
}

// One Unicode list feeds the three tables: each character is converted once to each code.
const FrequencyTables& frequencyTables() {
  static std::once_flag once;
  static std::unique_ptr<FrequencyTables> tables;
  std::call_once(once, [] {
    auto built = std::make_unique<FrequencyTables>();
    built->sjis.assign(0x10000, 0);
    built->euc.assign(0x10000, 0);
    built->utf8.assign(0x10000, 0);
    for (const auto& [c, weight] : weightedCharacters()) {
      const std::u16string one(1, c);
      note(built->utf8, c, weight);
      note(built->sjis, codeOf(utf16ToSjis(one)), weight);
      note(built->euc, codeOf(convertCode(utf16ToUtf8(one), kCodeUtf8, kCodeEucJp)), weight);
    }
    tables = std::move(built);
  });
  return *tables;
}

unsigned char byteAt(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// Each scorer walks the bytes as its code would; `cut` says the examined bytes stop
// inside the text, so a character split by that end is not counted as malformed.
int64_t scoreSjis(std::string_view text, bool cut, const std::vector<uint16_t>& table) {
  int64_t score = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byteAt(text, i);
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xA1 && b <= 0xDF) {
      ++i;
    } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      if (i + 1 >= text.size()) {
        if (!cut) score -= kMalformedCost;
        break;
      }
      const unsigned char t = byteAt(text, i + 1);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
        score += table[b << 8 | t];
        i += 2;
      } else {
        score -= kMalformedCost;
        ++i;
      }
    } else {
      score -= kMalformedCost;
      ++i;
    }
  }
  return score;
}

int64_t scoreEuc(std::string_view text, bool cut, const std::vector<uint16_t>& table) {
  const auto inRange = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
  int64_t score = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byteAt(text, i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t length = b == 0x8F ? 3 : 2;
    if (b != 0x8E && b != 0x8F && !inRange(b)) {
      score -= kMalformedCost;
      ++i;
      continue;
    }
    if (i + length > text.size()) {
      if (!cut) score -= kMalformedCost;
      break;
    }
    const unsigned char t = byteAt(text, i + 1);
    bool valid = b == 0x8E ? (t >= 0xA1 && t <= 0xDF) : inRange(t);
    if (length == 3) valid = valid && inRange(byteAt(text, i + 2));
    if (!valid) {
      score -= kMalformedCost;
      ++i;
      continue;
    }
    if (length == 2 && b != 0x8E) score += table[b << 8 | t];
    i += length;
  }
  return score;
}

int64_t scoreUtf8(std::string_view text, bool cut, const std::vector<uint16_t>& table) {
  int64_t score = 0;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = byteAt(text, i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const Utf8Sequence seq = decodeUtf8At(text, i);
    if (seq.status == Utf8Sequence::kTruncated) {
      if (!cut) score -= kMalformedCost;
      break;
    }
    if (seq.status == Utf8Sequence::kMalformed) {
      score -= kMalformedCost;
      ++i;
      continue;
    }
    const char32_t cp = seq.codePoint;
    const size_t length = seq.length;
    if (cp < table.size()) score += table[cp];
    i += length;
  }
  return score;
}

// The charset name written earliest in the text; 3 when there is none.
int codeFromCharsetName(std::string_view text) {
  struct Name {
    std::string_view name;
    int code;
  };
  static constexpr std::array<Name, 10> kNames = {{{"UTF-8", kCodeUtf8},
                                                   {"Shift_JIS", kCodeSjis},
                                                   {"shift_jis", kCodeSjis},
                                                   {"sjis", kCodeSjis},
                                                   {"Shift-JIS", kCodeSjis},
                                                   {"shift-jis", kCodeSjis},
                                                   {"SJIS", kCodeSjis},
                                                   {"EUC", kCodeEucJp},
                                                   {"euc", kCodeEucJp},
                                                   {"Euc", kCodeEucJp}}};
  size_t best = std::string_view::npos;
  int code = kCodeSjis;
  for (const Name& entry : kNames) {
    const size_t at = text.find(entry.name);
    if (at < best) best = at, code = entry.code;
  }
  return code;
}

}  // namespace

int detectCode(std::string_view text, std::size_t limit) {
  if (text.empty() || limit == 0) return kCodeNone;
  text = text.substr(0, limit);
  const size_t n = text.size();

  if (text.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) return kCodeUtf32BE;
  if (text.starts_with(std::string_view("\xFF\xFE\x00\x00", 4))) return kCodeUtf32LE;
  if (text.starts_with("\xEF\xBB\xBF")) return kCodeUtf8;
  if (text.starts_with("\xFE\xFF")) return kCodeUtf16BE;
  if (text.starts_with("\xFF\xFE")) return kCodeUtf16LE;

  const size_t nulPair = text.find(std::string_view("\0\0", 2));
  if (nulPair != std::string_view::npos) {
    if (nulPair % 4 == 0) return kCodeUtf32BE;
    if (nulPair % 4 == 2) return kCodeUtf32LE;
  }

  if (text.find("\x1B$B") != std::string_view::npos ||
      text.find("\x1B(I") != std::string_view::npos ||
      text.find("\x1B$(D") != std::string_view::npos) {
    return kCodeJis;
  }

  size_t first = n;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char b = byteAt(text, i);
    if (b == 0 || b == 0x0F || b == 0x1B || b >= 0x80) {
      first = i;
      break;
    }
  }
  if (first == n) return kCodeAscii;

  const size_t start = first & ~static_cast<size_t>(3);
  const std::string_view examined = text.substr(start, kExamined);
  size_t evenNuls = 0;
  size_t oddNuls = 0;
  bool high = false;
  for (size_t i = 0; i < examined.size(); ++i) {
    const unsigned char b = byteAt(examined, i);
    if (b == 0) ++(i % 2 == 0 ? evenNuls : oddNuls);
    if (b >= 0x80) high = true;
  }
  if (evenNuls + oddNuls > 0) return oddNuls > evenNuls ? kCodeUtf16LE : kCodeUtf16BE;

  if (high) {
    const bool cut = start + examined.size() < n;
    const FrequencyTables& tables = frequencyTables();
    const int64_t sjis = scoreSjis(examined, cut, tables.sjis);
    const int64_t euc = scoreEuc(examined, cut, tables.euc);
    const int64_t utf8 = scoreUtf8(examined, cut, tables.utf8);
    if (!(sjis == euc && euc == utf8)) {
      // Ties go to EUC-JP before Shift_JIS, and to either before UTF-8.
      if (euc >= sjis && euc >= utf8) return kCodeEucJp;
      if (sjis >= utf8) return kCodeSjis;
      return kCodeUtf8;
    }
    const bool lineFeed = text.find('\n') != std::string_view::npos;
    if (!lineFeed) {
      if (text.find('\r') != std::string_view::npos) return kCodeSjis;
      return codeFromCharsetName(text);
    }
    if (text.find("\r\n") == std::string_view::npos &&
        text.find("\n\r") == std::string_view::npos) {
      return kCodeEucJp;
    }
    return kCodeSjis;
  }

  return text.find('\x0F') != std::string_view::npos ? kCodeJis : kCodeAscii;
}

}  // namespace velmora
