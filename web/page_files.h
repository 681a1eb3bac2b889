// The page's files, built into the program (generated from web/page at build time).
#pragma once

#include <string_view>

namespace nw::web {

struct PageFile {
  std::string_view path;  // "/index.html", "/app.js", ...
  std::string_view contentType;
  std::string_view body;
};

// Nothing for a path the page does not have.
const PageFile* FindPageFile(std::string_view path);

}  // namespace nw::web
