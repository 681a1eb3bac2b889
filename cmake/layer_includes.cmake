# Each layer's library exposes only its own folder. A folder in the build tree holds one link,
# named like the layer, to src/<layer>; the layer's library gives that folder PUBLIC, so
# `#include "<layer>/x.h"` resolves only in targets that link the layer (scripts/test-layers.sh
# checks the rest).
function(nw_layer_includes target layer)
  set(folder ${PROJECT_BINARY_DIR}/layer_includes/${layer})
  file(MAKE_DIRECTORY ${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${layer} ${folder}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${folder})
endfunction()
