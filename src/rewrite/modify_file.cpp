#include "rewrite/modify_file.h"

#include "platform/file_system.h"
#include "text_files/line_list.h"
#include "rewrite/file_rewriter.h"
#include "rewrite/line_sink.h"

namespace vandrel {

void ModifyFile(const RewriteRules& rules, const FileJob& job) {
  // The same steps as loading a LineList, rewriting its lines and saving it,
  // without holding a second copy of the file: the source is read whole and
  // closed before the output is created, and the lines go out as views into
  // the source's bytes unless the rewriting changed them.
  const FileBytes source = FileBytes::Read(job.source);
  LineWriter output(job.output);
  FileRewriter rewriter(rules);
  rewriter.Rewrite(job.source, source.view(), output);
  output.Close();
}

}  // namespace vandrel
