#include "rewrite/modify_file.h"

#include "platform/file_system.h"
#include "rewrite/line_rewriter.h"

namespace vandrel {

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

void ModifyFile(const RewriteRules& rules, const FileJob& job) {
  // The same steps as loading a LineList, rewriting its lines and saving it,
  // without holding a second copy of the file: the source is read whole and
  // closed before the output is created, and the lines go out as views into
  // the source's bytes unless the rewriting changed them.
  const FileBytes source = FileBytes::Read(job.source);
  LineWriter output(job.output);
  LineRewriter& rewriter = *rules.rewriter_;
  rewriter.StartFile(job.source);
  rewriter.RewriteAll(source.view(), output);
  output.Close();
}

}  // namespace vandrel
