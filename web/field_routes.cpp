// The module configuration's fields, as the page builds its form from them.
#include "report/result_json.h"
#include "text/text_catalogue.h"
#include "web_app.h"

namespace nw::web {
namespace {

// The same document for every caller and the program's whole run.
std::string FieldsDocument() {
  Json document = FieldsJson([](ModuleField field) {
    const TextId label = FieldLabel(field);
    return FieldLabelTexts{Text(label, Language::kEnglish),
                           Text(label, Language::kSimplifiedChinese)};
  });
  document["outcome"] = "ok";
  return JsonLine(document);
}

}  // namespace

void WebApp::AddFieldRoutes() {
  Add("GET", "/api/v1/fields", Needs::kViewer,
      [document = FieldsDocument()](const Request&, const Caller&, const Reply& reply) {
        reply(JsonResponse(200, document));
      });
}

}  // namespace nw::web
