#include "driver/json_run.h"

#include "config/config.h"
#include "driver/model_set.h"
#include "views/json.h"

namespace vexo {

void RunJsonDocument(RunContext& rc) {
  RequireDocumentOutput(rc, "--json");
  Application app = ReadApplicationOfTheRun(rc);
  const Configuration& cfg = rc.config;
  const std::string& base = app.base;
  WriteJsonDocument(app,
                    JsonRunFacts{VEXO_VERSION, cfg.DialectName, cfg.Path, base.empty() ? "./" : base, app.encoding},
                    [&rc](std::string_view piece) { Emit(rc, piece); });
}

}  // namespace vexo
