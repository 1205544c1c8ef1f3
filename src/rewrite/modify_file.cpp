#include "rewrite/modify_file.h"

#include "platform/file_system.h"
#include "rewrite/line_rewriter.h"

namespace vandrel {

std::string OutputName(std::string_view prefix, std::string_view file_name, bool rename) {
  std::string name = rename ? std::string(prefix) + std::string(file_name) : std::string(file_name);
  return JoinPath(kOutputFolder, name);
}

void RewriteLines(std::vector<std::string>& lines, std::string_view prefix, std::string_view file_name,
                  const std::vector<std::string>& rename_list) {
  LineRewriter rewriter(prefix, file_name, rename_list);
  for (std::string& line : lines) {
    std::string_view rewritten = rewriter.Rewrite(line);
    if (rewritten.data() != line.data() || rewritten.size() != line.size()) line.assign(rewritten);
  }
}

RewriteRules::RewriteRules(std::string_view prefix, const LineList& rename_list)
    : prefix_(prefix),
      rename_list_(rename_list.lines()),
      rewriter_(std::make_unique<LineRewriter>(prefix, std::string_view(), rename_list_)) {}

RewriteRules::~RewriteRules() = default;

std::unique_ptr<LineRewriter> RewriteRules::NewRewriter() const {
  return std::make_unique<LineRewriter>(prefix_, std::string_view(), rename_list_);
}

void ModifyFile(std::string_view prefix, const std::string& file_name, bool rename, const LineList& rename_list) {
  RewriteRules rules(prefix, rename_list);
  ModifyFile(rules, file_name, rename);
}

void ModifyFile(RewriteRules& rules, const std::string& file_name, bool rename) {
  // The same steps as loading a LineList, rewriting its lines and saving it,
  // without holding a second copy of the file: the source is read whole and
  // closed before the output is created, and the lines go out as views into
  // the source's bytes unless the rewriting changed them.
  const FileBytes source = FileBytes::Read(file_name);
  LineWriter output(OutputName(rules.prefix_, file_name, rename));
  LineRewriter& rewriter = *rules.rewriter_;
  rewriter.StartFile(file_name);
  rewriter.RewriteAll(source.view(), output);
  output.Close();
}

}  // namespace vandrel
