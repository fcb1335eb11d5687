#include "driver/json_run.h"

#include "config/config.h"
#include "driver/application.h"
#include "driver/model_set.h"
#include "views/json.h"

namespace vexo {

void RunJsonDocument(RunContext& rc, PagedWriter& w) {
  RequireDocumentOutput(rc, w, "--json");
  Application app = ReadApplication(rc);
  const Configuration& cfg = rc.config;
  const std::string& base = app.base;
  WriteJsonDocument(app,
                    JsonRunFacts{VEXO_VERSION, cfg.DialectName, cfg.Path, base.empty() ? "./" : base, app.encoding},
                    [&w](std::string_view piece) { w.Emit(piece); });
}

}  // namespace vexo
