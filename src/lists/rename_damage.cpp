#include "lists/rename_damage.h"

#include <algorithm>
#include <cstdint>

#include "lists/text_bytes.h"
#include "base/ascii.h"
#include "product/fixed_names.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_changes.h"
#include "rewrite/line_sink.h"
#include "rewrite/pattern_scanner.h"
#include "rewrite/pattern_trie.h"
#include "rewrite/rewrite_rules.h"

namespace vandrel {

namespace {

// The word of `text` around the byte at `at`.
std::string_view WordAround(std::string_view text, std::size_t at) {
  std::size_t start = std::min(at, text.size());
  std::size_t end = start;
  while (start > 0 && IsWordByte(text[start - 1])) --start;
  while (end < text.size() && IsWordByte(text[end])) ++end;
  return text.substr(start, end - start);
}

// A ChangeWatcher of the rewriting that adds the replacements inside longer
// words of one file to a Damage.
class DamageWatcher final : public ChangeWatcher {
 public:
  DamageWatcher(const RenameNames& names, std::string_view file, std::string_view source, Damage* damage)
      : ChangeWatcher(names, source, Told::kLinesInsideWords), file_(file), damage_(damage) {}

 private:
  void OnChanged(const ChangedLine& line) override {
    for (const Replacement& replacement : line.replacements) {
      if (!replacement.inside_word) continue;
      if (damage_->count++ == 0)
        damage_->where = std::string(file_) + " line " + std::to_string(LineNumberAt(source(), line.source_at));
      const std::string_view before = WordAround(line.before, replacement.before_at);
      if (damage_->words.insert(LowerAscii(before)).second && damage_->shown.size() < Damage::kWordsShown)
        damage_->shown.push_back(std::string(before) + " becomes " +
                                 std::string(WordAround(line.after, replacement.after_at)));
    }
  }

  std::string_view file_;
  Damage* damage_;
};

}  // namespace

Damage DamageOfRenaming(const std::string& file, const std::vector<NamedSource>& sources, std::string_view prefix) {
  // Nothing to look at: the rules are not worth making.
  if (sources.empty()) return Damage();
  const std::vector<std::string> entries = {file};
  const RewriteRules rules(prefix, entries);
  const RenameNames names(prefix, entries);
  FileRewriter rewriter(rules);
  Damage damage;
  for (const auto& [name, bytes] : sources) {
    DamageWatcher watcher(names, name, bytes, &damage);
    DroppedLines dropped;
    rewriter.Rewrite(name, bytes, dropped, &watcher);
  }
  return damage;
}

std::vector<std::vector<std::size_t>> SourcesToLookAt(const std::vector<std::string>& files,
                                                      const std::vector<NamedSource>& sources,
                                                      std::string_view prefix) {
  std::vector<std::vector<std::size_t>> look(files.size());
  PatternTrie trie;
  std::vector<std::vector<std::size_t>> files_of;  // by pattern id: two files may share a name
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = LowerAscii(files[i].substr(0, files[i].find('.')));
    const bool word = !name.empty() && std::all_of(name.begin(), name.end(), IsWordByte);
    if (!word || name.starts_with(LowerAscii(prefix))) {
      for (std::size_t k = 0; k < sources.size(); ++k) look[i].push_back(k);
      continue;
    }
    const auto id = static_cast<std::size_t>(trie.Add(name));
    if (id >= files_of.size()) files_of.resize(id + 1);
    files_of[id].push_back(i);
  }
  if (files_of.empty()) return look;
  const PatternAutomaton automaton(std::move(trie));
  std::vector<std::size_t> last(files.size(), sources.size());  // the last source a file got
  for (std::size_t k = 0; k < sources.size(); ++k) {
    const std::string_view bytes = sources[k].second;
    automaton.WithKind([&](const auto& kind) {
      std::uint32_t state = 0;
      for (std::size_t at = 0; at < bytes.size(); ++at) {
        state = kind.Step(state, static_cast<unsigned char>(bytes[at]));
        if (!kind.IsOutput(state)) continue;
        automaton.ForEachPatternOf(kind.OutputIndex(state), [&](int id) {
          const std::size_t start = at + 1 - automaton.pattern_length(id);
          const bool touches = (start > 0 && IsWordByte(bytes[start - 1])) ||
                               (at + 1 < bytes.size() && IsWordByte(bytes[at + 1]));
          if (!touches) return;
          for (const std::size_t file : files_of[static_cast<std::size_t>(id)]) {
            if (last[file] == k) continue;
            last[file] = k;
            look[file].push_back(k);
          }
        });
      }
    });
  }
  return look;
}

}  // namespace vandrel
