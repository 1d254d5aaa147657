/*
 * Statically lints a game's scenarios. It loads the boot or listed scenarios through the file
 * factory, follows every scenario that a tag parameter names in plain text, and checks each loaded
 * scenario's tags against the tag reference. CGameLint holds the shared state: the loaded
 * scenarios under the keys load() resolved, the names known to be missing, the queue of scenarios
 * still to scan, and the macro files whose order gives the bits of every macro mask. run() must
 * load the starts before discover(), and discover() must finish before the checks, since macroMask
 * and the macro-order flow read macroFiles_. Findings are sorted and made unique before they are
 * returned.
 */
#include "lint_game.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "config/ini.h"
#include "file/file.h"
#include "file/host_path.h"
#include "file/process_state.h"
#include "image/image_loaders.h"
#include "image/jpg.h"
#include "image/png.h"
#include "image/psd_loader.h"
#include "lint_tag_reference.h"
#include "script/scenario.h"
#include "script/scenario_store.h"
#include "script/script_block.h"
#include "sound/sound_loaders.h"

namespace velmora::tool {

bool TLintFinding::operator<(const TLintFinding& other) const {
  // Ordering by file, then line, kind and message is what run() sorts by and what its uniqueness
  // test compares, so a finding reported twice by repeated checks appears once.
  return std::tie(file, line, kind, message) <
         std::tie(other.file, other.line, other.kind, other.message);
}

namespace {

constexpr const char* kDefaultMacroFile = "macro.iet";
constexpr const char* kDefaultBoot = "main.iet";
// Video layers try the name as written, then these endings.
constexpr const char* kVideoSuffixes[] = {"", ".mja", ".ogv"};

// The BOOT key of system.ini's [WINDOWS] section, as the engine starts the game.
std::string bootScenario(CFileFactory& files) {
  std::shared_ptr<CFile> file = files.create();
  // A nonzero open() result is taken as failure, so an absent or unreadable system.ini falls back
  // to main.iet.
  if (!file || file->open("system.ini")) return kDefaultBoot;
  const int32_t size = file->getSize();
  // A negative size gives an empty text; the read count is clamped at zero and shrinks the buffer
  // to the bytes actually read.
  std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (!text.empty())
    text.resize(static_cast<std::size_t>(std::max(0, file->read(text.data(), size))));
  file->close();
  CIni ini(programCharset());
  ini.parse(text);
  // main.iet is also the result when the section or the key is absent.
  return ini.valueOr("WINDOWS", "BOOT", kDefaultBoot);
}

// Scenarios write labels with their '*' as in the label line; the table has none.
const int32_t* findLabel(const CScenario& scenario, const std::string& label) {
  auto found = scenario.labels.find(label);
  // For "*start", "*start" is looked up first, then "start".
  if (found == scenario.labels.end() && !label.empty() && label.front() == '*')
    found = scenario.labels.find(label.substr(1));
  return found == scenario.labels.end() ? nullptr : &found->second;
}

// A value starting with '$' is treated as an expression and an empty one as absent, so callers
// check neither.
bool isStatic(const std::string& value) { return !value.empty() && value.front() != '$'; }

// A scenario position a tag names statically: its file (or the current one) and label.
struct TTarget {
  std::string file;
  std::string label;  // empty: the start of the file
};

class CGameLint final {
 public:
  CGameLint(CFileFactory& files, const CTagReference& reference)
      : files_(files), reference_(reference) {
    // Share the lists of endings a name written without one is tried with.
    std::shared_ptr<CFileFactory> unowned(&files, [](CFileFactory*) {});
    CImageLoaders images(unowned);
    images.addLoader(std::make_shared<CPng>());
    images.addLoader(std::make_shared<CJpg>());
    images.addLoader(std::make_shared<CPsdLoader>());
    // The extensions come from the three loaders added above, in their order; checkAsset tries
    // each one after a dot.
    images.getExtensions(imageExtensions_);
    // The sound chain's order: Ogg Vorbis, then WAVE.
    for (const std::shared_ptr<ISoundLoader>& loader :
         std::initializer_list<std::shared_ptr<ISoundLoader>>{std::make_shared<CVorbisLoader>(),
                                                              std::make_shared<CWaveLoader>()}) {
      for (const std::string& extension : loader->getExtensions())
        soundExtensions_.push_back(extension);
    }
  }

  // With fromBoot on, the boot scenario is the only start and the listed scenarios are only loaded
  // and checked; with it off, each listed scenario that loads is a start. load() rewrites each
  // name to its stored key, so starts hold keys.
  std::vector<TLintFinding> run(const TLintOptions& options) {
    std::vector<std::string> starts;
    if (options.fromBoot) {
      std::string boot = options.boot;
      if (load(boot) == nullptr) {
        report(boot, 0, "missing-scenario", "the boot scenario " + options.boot + " is missing");
      } else {
        starts.push_back(boot);
      }
    }
    for (std::string name : options.scenarios) {
      if (load(name) == nullptr) {
        report(name, 0, "missing-scenario", "no such scenario file");
      } else if (!options.fromBoot) {
        starts.push_back(name);
      }
    }
    std::string macro = kDefaultMacroFile;
    // macro.iet is loaded whether or not any scenario names it, so its labels count as macros and
    // its own tags are checked.
    load(macro);
    discover();
    for (const auto& [name, scenario] : scenarios_) checkScenario(name, scenario);
    checkMacroOrder(starts);
    std::sort(findings_.begin(), findings_.end());
    // Two findings neither less than the other match in all four fields; the sort before makes
    // such duplicates adjacent.
    findings_.erase(std::unique(findings_.begin(), findings_.end(),
                                [](const TLintFinding& a, const TLintFinding& b) {
                                  return !(a < b) && !(b < a);
                                }),
                    findings_.end());
    return std::move(findings_);
  }

 private:
  void report(const std::string& file, int line, const char* kind, std::string message) {
    findings_.push_back({file, line, kind, std::move(message)});
  }

  // Loads a scenario as the engine does (the name, else the name with ".iet"); `name`
  // becomes the key it is kept under. Parse errors are reported once, at the first load.
  const CScenario* load(std::string& name) {
    // Stored keys are tried first, so "a" finds a scenario kept as "a" or as "a.iet".
    for (const std::string& key : {name, name + ".iet"}) {
      if (scenarios_.count(key) != 0) {
        name = key;
        return &scenarios_[key];
      }
    }
    if (const auto alias = aliases_.find(name); alias != aliases_.end()) {
      name = alias->second;
      return &scenarios_[name];
    }
    // A name that failed once is not read again.
    if (missing_.count(name) != 0) return nullptr;
    const std::string asked = name;
    std::string buffer;
    // A nonzero result is taken as failure; the name as asked is remembered as missing.
    if (readScenarioFile(files_, name, buffer)) {
      missing_.insert(asked);
      return nullptr;
    }
    // A loose file named in another case is the same file: lint it once.
    const std::string host = hostPath(name, programCharset());
    std::error_code error;
    // Only a name found as a loose file on disk takes part in this check; any other is parsed
    // under its own key.
    if (std::filesystem::is_regular_file(host, error)) {
      const auto [known, added] = hostFiles_.try_emplace(host, name);
      if (!added) {
        // The asked name becomes an alias of the key the first spelling was stored under, and the
        // scenario already parsed is returned without parsing it again.
        aliases_[asked] = known->second;
        name = known->second;
        return &scenarios_[name];
      }
    }
    CParsedScenario parsed = parseScenario(buffer, &files_);
    for (const std::string& error : parsed.errors) {
      // The parser writes "(LINE): text".
      const int line = std::atoi(error.c_str() + (error.empty() ? 0 : 1));
      const std::size_t text = error.find("): ");
      report(name, line, "parse", text == std::string::npos ? error : error.substr(text + 3));
    }
    // Queued so that discover() scans this scenario's tags.
    pending_.push_back(name);
    // The pointer stays valid later, since std::map nodes do not move when others are inserted.
    return &(scenarios_[name] = std::move(parsed.scenario));
  }

  // Loads every scenario a loaded one names statically, and notes the macro files.
  void discover() {
    // macro.iet always takes bit 0, ahead of any macroadd file.
    macroFiles_.push_back(kDefaultMacroFile);
    while (!pending_.empty()) {
      // Breadth-first: load() queues each scenario only when it first parses it, so the loop ends
      // once no new file is found.
      const std::string name = pending_.front();
      pending_.pop_front();
      const std::vector<CScriptBlock> tags = scenarios_[name].tags;
      for (const CScriptBlock& tag : tags) {
        const TTagEntry* entry = reference_.find(tag.name);
        if (entry == nullptr) continue;
        for (const TTagParam& param : entry->params) {
          if (param.kind != EParamKind::kScenario) continue;
          const auto value = tag.params.find(param.name);
          // Only parameters the reference types as scenarios, with a plain value, lead to more
          // files.
          if (value == tag.params.end() || !isStatic(value->second)) continue;
          std::string file = value->second;
          // Each macroadd file gets the next bit once, in the order it is first met; files past
          // the 64th get no bit in macroMask or macroBit.
          if (load(file) != nullptr && tag.name == "macroadd" &&
              std::find(macroFiles_.begin(), macroFiles_.end(), file) == macroFiles_.end()) {
            macroFiles_.push_back(file);
          }
        }
      }
    }
    std::string macro = kDefaultMacroFile;
    // Entry 0 becomes the key macro.iet is actually stored under, which an alias may have changed.
    if (load(macro) != nullptr) macroFiles_[0] = macro;
  }

  bool isMacro(const std::string& name) const { return macroMask(name) != 0; }
  // The macro files (bits in the order of macroFiles_) that define `name`.
  uint64_t macroMask(const std::string& name) const {
    uint64_t mask = 0;
    for (std::size_t i = 0; i < macroFiles_.size() && i < 64; ++i) {
      const auto found = scenarios_.find(macroFiles_[i]);
      if (found != scenarios_.end() && found->second.labels.count(name) != 0) mask |= 1ull << i;
    }
    return mask;
  }
  uint64_t macroBit(std::string file) {
    // A file that does not load, is not a macro file, or sits at index 64 or beyond gives 0, so
    // adding or removing it changes no state.
    if (load(file) == nullptr) return 0;
    const auto found = std::find(macroFiles_.begin(), macroFiles_.end(), file);
    const std::size_t index = static_cast<std::size_t>(found - macroFiles_.begin());
    return found == macroFiles_.end() || index >= 64 ? 0 : 1ull << index;
  }

  // The position a tag's scenario-file and label parameters name; none when a part of it
  // is an expression, or the tag names no position.
  std::optional<TTarget> targetOf(const CScriptBlock& tag, const TTagEntry& entry,
                                  const std::string& current) const {
    // The file defaults to the current scenario and the label to its start.
    TTarget target{current, {}};
    bool named = false;
    for (const TTagParam& param : entry.params) {
      if (param.kind != EParamKind::kScenario && param.kind != EParamKind::kLabel) continue;
      const auto value = tag.params.find(param.name);
      if (value == tag.params.end()) continue;
      // One expression anywhere makes the whole position unknown.
      if (!isStatic(value->second)) return std::nullopt;
      (param.kind == EParamKind::kScenario ? target.file : target.label) = value->second;
      named = true;
    }
    if (!named) return std::nullopt;
    return target;
  }

  // Each candidate is opened through the factory, loose or in a pack; the first that opens ends
  // the search and is closed.
  bool exists(const std::string& name, const std::vector<std::string>& suffixes) {
    std::shared_ptr<CFile> file = files_.create();
    if (!file) return false;
    for (const std::string& suffix : suffixes) {
      if (!file->open(name + suffix)) {
        file->close();
        return true;
      }
    }
    return false;
  }

  void checkAsset(const std::string& file, const CScriptBlock& tag, const TTagParam& param,
                  const std::string& value) {
    // The name as written is always tried first, e.g. "bg", then "bg.e" for each image extension
    // e.
    std::vector<std::string> suffixes{""};
    const char* kind = nullptr;
    switch (param.kind) {
      case EParamKind::kImage:
        kind = "missing-image";
        for (const std::string& extension : imageExtensions_) suffixes.push_back("." + extension);
        break;
      case EParamKind::kSound:
        kind = "missing-sound";
        for (const std::string& extension : soundExtensions_) suffixes.push_back("." + extension);
        break;
      case EParamKind::kVideo:
        kind = "missing-video";
        // The video list holds its own "" for the name as written.
        suffixes.assign(std::begin(kVideoSuffixes), std::end(kVideoSuffixes));
        break;
      case EParamKind::kFont:
        // A face without an ending is an installed family, which lint cannot see.
        if (value.find('.') == std::string::npos) return;
        kind = "missing-font";
        // A font file with an ending is only tried as written.
        break;
      default:
        return;
    }
    if (exists(value, suffixes)) return;
    report(file, tag.line, kind,
           "[" + tag.name + " " + param.name + "=" + value + "]: no such file loose or in a pack");
  }

  void checkScenario(const std::string& file, const CScenario& scenario) {
    for (const CScriptBlock& tag : scenario.tags) {
      if (tag.name.empty() || tag.name.front() == '\v') continue;
      const TTagEntry* entry = reference_.find(tag.name);
      if (entry == nullptr) {
        // A tag missing from the reference is accepted when any macro file defines a label of that
        // name.
        if (!isMacro(tag.name)) {
          report(file, tag.line, "unknown-tag", "[" + tag.name + "] is neither a tag nor a macro");
        }
        continue;
      }
      for (const auto& [key, value] : tag.params) {
        // anyParams accepts every parameter name; names starting with '\v' are also passed over.
        if (entry->anyParams || key.front() == '\v' || entry->findParam(key) != nullptr) continue;
        report(file, tag.line, "unknown-parameter", "[" + tag.name + "] takes no parameter " + key);
      }
      for (const TTagParam& param : entry->params) {
        const auto value = tag.params.find(param.name);
        if (value == tag.params.end() || !isStatic(value->second)) continue;
        // Loading here reuses missing_, so a missing file is not read twice, but each naming tag
        // is reported.
        if (param.kind == EParamKind::kScenario) {
          std::string name = value->second;
          if (load(name) == nullptr) {
            report(file, tag.line, "missing-scenario",
                   "[" + tag.name + " " + param.name + "=" + value->second +
                       "]: no such scenario file");
          }
        } else if (param.kind == EParamKind::kLabel) {
          checkLabel(file, tag, *entry, value->second);
        } else {
          checkAsset(file, tag, param, value->second);
        }
      }
    }
  }

  void checkLabel(const std::string& file, const CScriptBlock& tag, const TTagEntry& entry,
                  const std::string& label) {
    // The label is looked up in the file the same tag names, else in the current scenario; a
    // position with an expression part is not checked.
    const std::optional<TTarget> target = targetOf(tag, entry, file);
    if (!target) return;
    std::string name = target->file;
    const CScenario* scenario = load(name);
    // A missing file is reported by the scenario-parameter branch of checkScenario, not again
    // here.
    if (scenario == nullptr || findLabel(*scenario, label) != nullptr) return;
    report(file, tag.line, "missing-label",
           "[" + tag.name + "]: no label " + label + " in " + name);
  }

  // The position a target names, when its file and label exist.
  std::optional<std::pair<std::string, int32_t>> resolve(const TTarget& target) {
    std::string name = target.file;
    const CScenario* scenario = load(name);
    if (scenario == nullptr) return std::nullopt;
    // An empty label means the file's first tag, index 0.
    if (target.label.empty()) return std::make_pair(name, 0);
    const int32_t* index = findLabel(*scenario, target.label);
    if (index == nullptr) return std::nullopt;
    // The label table maps a label to the index of the tag it starts at.
    return std::make_pair(name, *index);
  }

  // Follows the scenario from the boot file with the set of macro files added on every
  // path so far (set intersection where paths meet). Returns go back to the tag after every
  // call and macro use, since macro files are global: what a called routine adds stays.
  void checkMacroOrder(const std::vector<std::string>& starts) {
    using Node = std::pair<std::string, int32_t>;
    // A return site is the index after each call and after each tag not in the reference, which is
    // a macro use; an index past the last tag marks a file end.
    std::vector<Node> returnSites;
    for (const auto& [name, scenario] : scenarios_) {
      for (std::size_t i = 0; i < scenario.tags.size(); ++i) {
        const std::string& tagName = scenario.tags[i].name;
        if (tagName == "call" || (!tagName.empty() && reference_.find(tagName) == nullptr))
          returnSites.emplace_back(name, static_cast<int32_t>(i + 1));
      }
    }
    // For each reached position, the mask of macro files added on every path found so far.
    std::map<Node, uint64_t> states;
    std::deque<Node> work;
    // A new position takes the state; a known one takes the intersection and is queued again only
    // when bits drop, e.g. 0b11 met by 0b01 becomes 0b01 and is requeued, while another 0b01 stops
    // there. Masks only lose bits, so the work loop ends.
    const auto flow = [&](const Node& node, uint64_t state) {
      const auto [found, added] = states.try_emplace(node, state);
      if (!added) {
        const uint64_t met = found->second & state;
        if (met == found->second) return;
        found->second = met;
      }
      work.push_back(node);
    };
    // Each start begins at tag 0 with only macro.iet's bit, or with 0 when it did not load.
    for (const std::string& start : starts) flow({start, 0}, macroBit(kDefaultMacroFile));
    while (!work.empty()) {
      const Node node = work.front();
      work.pop_front();
      const uint64_t state = states[node];
      const CScenario& scenario = scenarios_[node.first];
      // A position past the last tag, or negative, is a file end and flows to every return site.
      if (node.second < 0 || static_cast<std::size_t>(node.second) >= scenario.tags.size()) {
        for (const Node& site : returnSites) flow(site, state);  // the end of a file returns
        continue;
      }
      const CScriptBlock& tag = scenario.tags[static_cast<std::size_t>(node.second)];
      const Node next{node.first, node.second + 1};
      const auto vindex = tag.params.find(kIndexParamName);
      const TTagEntry* entry = reference_.find(tag.name);
      uint64_t out = state;
      // The goto continues at the tag index its index parameter gives, in the same file, and never
      // falls through.
      if (tag.name == kGotoTagName) {
        if (vindex != tag.params.end()) flow({node.first, std::atoi(vindex->second.c_str())}, out);
        continue;
      }
      if (entry == nullptr) {
        bool called = false;
        // A macro use enters the body label in each macro file defining it, whether or not that
        // file is added on this path; the report after the loop judges that.
        for (std::size_t i = 0; i < macroFiles_.size() && i < 64; ++i) {
          if ((macroMask(tag.name) >> i & 1) == 0) continue;
          if (auto body = resolve({macroFiles_[i], tag.name})) {
            flow(*body, out);
            called = true;
          }
        }
        if (!called) flow(next, out);  // an unknown tag is skipped
        continue;                      // otherwise the macro's return comes back to `next`
      }
      // exit and stop end the path; return flows to every return site, since calls are not matched
      // to their returns.
      if (tag.name == "return" || tag.name == "exit" || tag.name == "stop") {
        if (tag.name == "return")
          for (const Node& site : returnSites) flow(site, state);
        continue;
      }
      // Only a plain file value changes the mask: macroadd sets the file's bit, macrodel clears
      // it, and every successor of this tag gets the new state.
      if ((tag.name == "macroadd" || tag.name == "macrodel") && tag.params.count("file") != 0 &&
          isStatic(tag.params.at("file"))) {
        const uint64_t bit = macroBit(tag.params.at("file"));
        out = tag.name == "macroadd" ? (out | bit) : (out & ~bit);
      }
      const std::optional<TTarget> target = targetOf(tag, *entry, node.first);
      // Only a tag with a label parameter moves control to the position it names.
      const bool hasLabel =
          std::any_of(entry->params.begin(), entry->params.end(),
                      [](const TTagParam& p) { return p.kind == EParamKind::kLabel; });
      std::optional<Node> position;
      if (target && hasLabel) position = resolve(*target);
      if (position) flow(*position, out);
      if (tag.name == "jump") continue;
      // A call whose target does not resolve falls through to the next tag.
      if (tag.name == "call" && position) continue;  // its return comes back to `next`
      // A tag with an index parameter also continues at that tag index, besides falling through.
      if (vindex != tag.params.end()) flow({node.first, std::atoi(vindex->second.c_str())}, out);
      flow(next, out);
    }
    // Reported only after the flow settles, so each reached macro use is judged by its final
    // state: defined 0b10 with state 0b01 is reported, with state 0b11 it is not.
    for (const auto& [node, state] : states) {
      const CScenario& scenario = scenarios_[node.first];
      if (node.second < 0 || static_cast<std::size_t>(node.second) >= scenario.tags.size())
        continue;
      const CScriptBlock& tag = scenario.tags[static_cast<std::size_t>(node.second)];
      if (tag.name.empty() || tag.name.front() == '\v' || reference_.find(tag.name) != nullptr)
        continue;
      const uint64_t defined = macroMask(tag.name);
      // A mask of 0 is a tag checkScenario already reports as unknown.
      if (defined == 0 || (defined & state) != 0) continue;
      report(node.first, tag.line, "macro-order",
             "[" + tag.name +
                 "] is used where the macro file defining it has not been added "
                 "on every path");
    }
  }

  CFileFactory& files_;
  const CTagReference& reference_;
  std::vector<std::string> imageExtensions_;
  std::vector<std::string> soundExtensions_;
  // Keyed as load() resolved each name, e.g. "a.iet" for an asked "a".
  std::map<std::string, CScenario> scenarios_;
  // Names exactly as they were asked when reading failed.
  std::set<std::string> missing_;
  std::map<std::string, std::string> hostFiles_;  // host path -> key of a loose scenario
  std::map<std::string, std::string> aliases_;    // other names of the same loose file
  // Scenarios parsed but not yet scanned by discover().
  std::deque<std::string> pending_;
  // Index i gives a macro file bit 1 << i in every mask; only the first 64 count.
  std::vector<std::string> macroFiles_;
  std::vector<TLintFinding> findings_;
};

}  // namespace

std::vector<std::string> looseScenarioFiles() {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(".", error), end;
  // The first iteration error ends the walk, keeping the names collected so far.
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string extension = it->path().extension().string();
    // The ending is lowered, so "A.IET" matches too.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".iet") continue;
    std::string name = it->path().lexically_relative(".").generic_string();
    // "sub/A.iet" becomes "sub\A.iet".
    std::replace(name.begin(), name.end(), '/', '\\');
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TLintFinding> lintGame(CFileFactory& files, const CTagReference& reference,
                                   const TLintOptions& options) {
  TLintOptions resolved = options;
  // An empty boot is read from system.ini before linting starts.
  if (resolved.boot.empty()) resolved.boot = bootScenario(files);
  CGameLint lint(files, reference);
  return lint.run(resolved);
}

}  // namespace velmora::tool
